// SplitText on arbitrary text and separator: at most 20 pieces, which joined with the separator give
// the text again; a blank-only text gives none.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "framework/core/SplitText.h"
#include "fuzz/iban/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzedDataProvider In(Data, Size);
  const std::string Sep = In.ConsumeRandomLengthString(3);
  const std::string Text = In.ConsumeRemainingBytesAsString();
  fw::TStringDynArray Parts = {"alt"};
  fw::SplitText(Text, Sep, Parts);
  if (Parts.size() > 20) fuzz_iban::Fail("mehr als 20 Teile");
  if (fw::Trim(Text).empty()) {
    if (!Parts.empty()) fuzz_iban::Fail("Teile aus leerem Text");
    return 0;
  }
  std::string Joined;
  for (size_t I = 0; I < Parts.size(); ++I) {
    if (I) Joined += Sep;
    Joined += Parts[I];
  }
  if (Joined != Text) fuzz_iban::Fail("Teile ergeben den Text nicht");
  for (size_t I = 0; I + 1 < Parts.size(); ++I)
    if (!Sep.empty() && Parts[I].find(Sep) != std::string::npos) fuzz_iban::Fail("Trenner in einem Teil");
  return 0;
}
