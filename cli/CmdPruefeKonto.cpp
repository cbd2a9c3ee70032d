// sepatool pruefe-konto BLZ KONTO: the check digits of a German account number at its bank code.
#include "cli/Commands.h"
#include "framework/core/Text.h"
#include "iban/NVX_Konto.h"

namespace sepatool {

int RunPruefeKonto(const TArgs& Args) {
  const TParsedArgs P = ParseArgs(Args, {"datenbank"});
  // Blanks around the values are not part of them; everything else is taken as given.
  if (P.Positional.size() != 2) throw EUsage("genau zwei Argumente erwartet: BLZ KONTO");
  WriteNote(UseBankDataOf(P, ParseNativeArgs(Args, {"datenbank"})));
  const NVX_Konto::TAccountCheck R = NVX_Konto::CheckAccount(fw::Trim(P.Positional[0]), fw::Trim(P.Positional[1]));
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
