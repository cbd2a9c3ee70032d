// sepatool pruefe-konto BLZ KONTO: the check digits of a German account number at its bank code.
#include "cli/Commands.h"
#include "framework/core/Text.h"
#include "iban/NVX_Konto.h"

namespace sepatool {

int RunPruefeKonto(const TArgs& Args) {
  // Blanks around the values are not part of them; everything else is taken as given.
  if (Args.size() != 2) throw EUsage("genau zwei Argumente erwartet: BLZ KONTO");
  const NVX_Konto::TAccountCheck R = NVX_Konto::CheckAccount(fw::Trim(Args[0]), fw::Trim(Args[1]));
  switch (R) {
    case NVX_Konto::TAccountCheck::Valid:
      WriteLine("g\xFCltig");
      return FinishOutput(0);
    case NVX_Konto::TAccountCheck::UnknownMethod:
      WriteLine(
          "nicht pr\xFC"
          "fbar: " +
          NVX_Konto::CheckReason(R));
      break;
    default:
      WriteLine("ung\xFCltig: " + NVX_Konto::CheckReason(R));
  }
  return FinishOutput(1);
}

}  // namespace sepatool
