// FindLineContaining on arbitrary lines and keys must give what the search gives when it trims and
// upper-cases every line on each call.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/iban/FuzzSupport.h"
#include "iban/NVX_BIC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzedDataProvider In(Data, Size);
  const std::string Key = In.ConsumeRandomLengthString(24);
  std::vector<std::string> Lines;
  while (In.remaining_bytes() > 0 && Lines.size() < 200) Lines.push_back(In.ConsumeRandomLengthString(40));
  const NVX_BIC::TRuleList List(Lines);
  const std::string K = fw::UpperCase(fw::Trim(Key));
  int Expected = -1;
  for (size_t I = 0; I < Lines.size() && Expected < 0; ++I)
    if (fw::Pos(K, fw::UpperCase(fw::Trim(Lines[I]))) > 0) Expected = static_cast<int>(I);
  if (NVX_BIC::FindLineContaining(List, Key) != Expected) fuzz_iban::Fail("Zeilensuche");
  return 0;
}
