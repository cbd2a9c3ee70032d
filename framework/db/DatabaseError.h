#pragma once
// The data-set framework's error: every failure of a data set, field, parameter or filter raises
// EDatabaseError (a fw::Exception) with a German message. Conversion failures of field values raise
// fw::EConvertError instead.
#include <string>

#include "framework/core/Exceptions.h"

namespace fw {

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EDatabaseError with Message.
[[noreturn]] void DatabaseError(const std::string& Message);

}  // namespace fw
