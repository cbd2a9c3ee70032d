// Feeds arbitrary bytes to NormalizeDateText under every dialect state; it must never raise.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/NVXSqlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  // The first byte picks the provider kind and the date mode.
  NVXQuery::CurrentProviderKind = static_cast<NVXQuery::TProviderKind>(static_cast<int>(Data[0] % 4) - 1);
  NVXQuery::IsoDateMode = static_cast<int>((Data[0] / 4) % 3) - 1;
  std::string_view S(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::string R = NVXQuery::NormalizeDateText(S);
  if (!NVXQuery::DateConversionActive() && R != S) __builtin_trap();
  return 0;
}
