#pragma once
// The one way the data-access components swallow an error on purpose: the step runs, and an error
// of the system (fw::Exception, the silent abort excepted) is dropped. Why names the reason at the
// place of the call, so that each swallowed error says why losing it is right. Errors of any other
// kind (memory, a broken invariant of the standard library) still reach the caller.
#include <utility>

#include "framework/core/Exceptions.h"

namespace NVXQuery {

// Runs Step; true when it ran without an error, false when an error was swallowed.
template <class TStep>
bool IgnoreError([[maybe_unused]] const char* Why, TStep&& Step) {
  try {
    std::forward<TStep>(Step)();
    return true;
  } catch (const fw::EAbort&) {
    throw;
  } catch (const fw::Exception&) {
    return false;
  }
}

}  // namespace NVXQuery
