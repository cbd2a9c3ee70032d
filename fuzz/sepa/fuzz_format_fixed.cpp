// FormatFixed (with its fast path) against the rule written out; FormatAmount and RoundDecimals
// take any double.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/Exceptions.h"
#include "fuzz/sepa/FuzzReference.h"
#include "sepa/nvx_SEPA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 9) return 0;
  double Value = 0;
  std::memcpy(&Value, Data, sizeof Value);
  const int Decimals = Data[8] % 8;
  if (nvx_SEPA::FormatFixed(Decimals, Value) != fuzz_sepa::FixedReference(Decimals, Value)) std::abort();
  // Values near amounts: the same with a value built from a small integer and a fraction.
  if (Size >= 13) {
    int32_t Cents = 0;
    std::memcpy(&Cents, Data + 9, sizeof Cents);
    const double Amount = Cents / 1000.0;
    for (int D = 0; D <= 3; ++D)
      if (nvx_SEPA::FormatFixed(D, Amount) != fuzz_sepa::FixedReference(D, Amount)) std::abort();
    (void)nvx_SEPA::FormatAmount(Amount);
  }
  (void)nvx_SEPA::FormatAmount(Value);
  try {
    (void)nvx_SEPA::RoundDecimals(static_cast<int>(static_cast<int8_t>(Data[8])) % 12, Value);
  } catch (const fw::EConvertError&) {
  }
  return 0;
}
