// CheckIban on arbitrary bytes: it must agree with the rule written out with the text operations.
#include <string>

#include "fuzz/iban/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string I(reinterpret_cast<const char*>(Data), Size);
  const bool Valid = NVX_IBAN::CheckIban(I);
  const std::string& Message = NVX_IBAN::IbanCheckMessage;
  if (Valid && !Message.empty()) fuzz_iban::Fail("g\xFCltig mit Grund");
  if (Message.empty() && Valid != fuzz_iban::LiteralIbanTest(I))
    fuzz_iban::Fail(
        "Pr\xFC"
        "fziffern");
  if (!Message.empty() && Message != "Land ist falsch" && Message != "L\xE4nge ist falsch")
    fuzz_iban::Fail("unbekannter Grund");
  return 0;
}
