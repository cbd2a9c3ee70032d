// Feeds arbitrary bytes to ParseDateText; the only error it may raise is the conversion error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/NVXSqlText.h"
#include "framework/core/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view S(reinterpret_cast<const char*>(Data), Size);
  try {
    (void)NVXQuery::ParseDateText(S);
  } catch (const fw::EConvertError&) {
  }
  return 0;
}
