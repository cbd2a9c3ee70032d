#pragma once
// The framework's exception kinds. Every error the system raises is an Exception with a German
// Message; EAbort is the silent abort that the window loop swallows without a message.
#include <exception>
#include <string>

namespace fw {

class Exception : public std::exception {
 public:
  std::string Message;
  explicit Exception(std::string Msg);
  const char* what() const noexcept override;
};

// A text or value could not be converted (number, date, variant).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file could not be read or written.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// The silent abort: stops an operation; whoever shows errors shows nothing for it.
class EAbort : public Exception {
 public:
  using Exception::Exception;
};

[[noreturn]] void Abort();

}  // namespace fw
