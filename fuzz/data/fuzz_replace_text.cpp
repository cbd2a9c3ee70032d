// Splits the input into text, old and new pattern and flags, and checks ReplaceText against the
// plain rules: without a match the text is unchanged, and so it is when a case-sensitive pattern
// is replaced by itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/NVXSqlText.h"
#include "framework/core/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 3) return 0;
  const int Flags = Data[0] & 3;
  const size_t OldLen = Data[1] % 8;
  const size_t NewLen = Data[2] % 8;
  std::string_view Rest(reinterpret_cast<const char*>(Data + 3), Size - 3);
  if (Rest.size() < OldLen + NewLen) return 0;
  const std::string_view Old = Rest.substr(0, OldLen);
  const std::string_view New = Rest.substr(OldLen, NewLen);
  const std::string_view S = Rest.substr(OldLen + NewLen);
  const std::string R = NVXQuery::ReplaceText(S, Old, New, Flags);
  const bool Ic = (Flags & NVXQuery::IgnoreCase) != 0;
  const std::string Hay = Ic ? fw::UpperCase(S) : std::string(S);
  const std::string Needle = Ic ? fw::UpperCase(Old) : std::string(Old);
  if (Old.empty() || Hay.find(Needle) == std::string::npos) {
    if (R != S) __builtin_trap();
  } else if (!Ic && Old == New && R != S) {
    __builtin_trap();
  }
  return 0;
}
