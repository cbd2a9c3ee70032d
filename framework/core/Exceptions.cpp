/*
 * Keeps the text inside the exception; what() points into Message, so it lives no longer.
 */
#include "framework/core/Exceptions.h"

#include <utility>

namespace fw {

Exception::Exception(std::string Msg) : Message(std::move(Msg)) {}

const char* Exception::what() const noexcept { return Message.c_str(); }

void Abort() { throw EAbort("Operation abgebrochen"); }

}  // namespace fw
