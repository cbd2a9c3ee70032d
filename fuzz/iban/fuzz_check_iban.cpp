// CheckIban on arbitrary bytes: without a reason it must agree with the rule written out with the
// text operations (two digits from 02 to 98 as check digits, then mod 97).
#include <string>

#include "fuzz/iban/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string I(reinterpret_cast<const char*>(Data), Size);
  const bool Valid = NVX_IBAN::CheckIban(I);
  const std::string& Message = NVX_IBAN::IbanCheckMessage;
  if (Valid && !Message.empty()) fuzz_iban::Fail("g\xFCltig mit Grund");
  const bool CheckDigits = I.size() >= 4 && I[2] >= '0' && I[2] <= '9' && I[3] >= '0' && I[3] <= '9' &&
                           I.substr(2, 2) >= "02" && I.substr(2, 2) <= "98";
  if (Message.empty() && Valid != (CheckDigits && fuzz_iban::LiteralIbanTest(I)))
    fuzz_iban::Fail(
        "Pr\xFC"
        "fziffern");
  if (!Message.empty() && Message != "Land ist falsch" && Message != "L\xE4nge ist falsch" &&
      Message != "Aufbau ist falsch")
    fuzz_iban::Fail("unbekannter Grund");
  return 0;
}
