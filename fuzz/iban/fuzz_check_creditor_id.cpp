// CheckCreditorId on arbitrary bytes: it must agree with the rule written out with the text operations.
#include <string>

#include "fuzz/iban/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Id(reinterpret_cast<const char*>(Data), Size);
  if (NVX_IBAN::CheckCreditorId(Id) != fuzz_iban::LiteralCreditorTest(Id)) fuzz_iban::Fail("Gl\xE4ubiger-ID");
  return 0;
}
