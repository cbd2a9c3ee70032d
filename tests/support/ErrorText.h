#pragma once
// The message of the framework exception a step raises, or "" when it raises none; the
// exception itself when its kind matters.
#include <functional>
#include <optional>
#include <string>

#include "framework/core/Exceptions.h"

namespace nvx_test {

inline std::string ErrorOf(const std::function<void()>& Step) {
  try {
    Step();
  } catch (const fw::Exception& E) {
    return E.Message;
  }
  return "";
}

// The exception of kind E that Step raises; none when it raises nothing. Another kind passes
// through, so that a test sees which kind was raised instead.
template <class E>
std::optional<E> RaisedOf(const std::function<void()>& Step) {
  try {
    Step();
  } catch (const E& Error) {
    return Error;
  }
  return std::nullopt;
}

}  // namespace nvx_test
