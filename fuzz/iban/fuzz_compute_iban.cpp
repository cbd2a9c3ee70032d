// ComputeIban on arbitrary country, account and bank-code bytes, with rule files present. An IBAN
// built without a warning must pass CheckIban.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/iban/FuzzSupport.h"
#include "iban/NVX_BIC.h"

// Country, account and bank code are drawn first, then the two switches; changing the order of
// these calls gives saved inputs another meaning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz_iban::UseRuleFolder();
  FuzzedDataProvider In(Data, Size);
  static const char* const kCountries[] = {"DE", "AT", "CH", "BG", "GB", "IT", "MT", "de", "\xD6sterreich", "Schweiz"};
  // The range includes both ends, so 9 is the last of the ten entries and must follow the table.
  std::string Country = In.ConsumeBool() ? std::string(kCountries[In.ConsumeIntegralInRange<size_t>(0, 9)])
                                         : In.ConsumeRandomLengthString(8);
  const std::string Account = In.ConsumeRandomLengthString(64);
  const std::string BankCode = In.ConsumeRandomLengthString(64);
  if (In.ConsumeBool()) NVX_BIC::FreeRuleLists();
  if (In.ConsumeBool()) NVX_IBAN::FreeCountryTable();

  // Both start non-empty, so the empty check below fires only if ComputeIban itself clears Iban.
  std::string Messages = "x", Iban = "y";
  NVX_IBAN::ComputeIban(Country, Account, BankCode, Messages, Iban);
  if (Iban.empty()) fuzz_iban::Fail("leere IBAN");
  // An error comes back as text in Iban, to which length and check digits do not apply.
  if (fw::StartsText("Fehler: ", Iban)) return 0;
  if (Iban.size() > 40) fuzz_iban::Fail("IBAN zu lang");
  if (fw::Pos("Achtung", Messages) == 0 && !NVX_IBAN::CheckIban(Iban)) fuzz_iban::Fail("berechnete IBAN ung\xFCltig");
  // Messages of blanks alone pass.
  if (!fw::Trim(Messages).empty() && fw::Trim(Messages) != Messages) fuzz_iban::Fail("Hinweise nicht getrimmt");
  return 0;
}
