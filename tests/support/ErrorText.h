#pragma once
// The message of the framework exception a step raises, or "" when it raises none.
#include <functional>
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

}  // namespace nvx_test
