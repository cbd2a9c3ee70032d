// sepatool iban, pruefe-iban, pruefe-glaeubiger-id: one computation or check per call.
#include "cli/Commands.h"
#include "framework/core/Text.h"
#include "iban/NVX_IBAN.h"
#include "iban/NVX_Konto.h"
#include "iban/NVX_Registry.h"

namespace sepatool {

int RunIban(const TArgs& Args) {
  const TParsedArgs P = ParseArgs(Args, {"konto", "blz", "land", "datenbank"});
  if (!P.Positional.empty()) throw EUsage("unerwartetes Argument: " + P.Positional.front());
  if (!P.Has("konto")) throw EUsage("die Kontonummer fehlt (--konto KONTO)");
  if (!P.Has("blz")) throw EUsage("die Bankleitzahl fehlt (--blz BLZ)");
  UseBankDataOf(P, ParseNativeArgs(Args, {"konto", "blz", "land", "datenbank"}));
  std::string Messages, Iban;
  NVX_IBAN::ComputeIban(P.Get("land", "DE"), P.Get("konto"), P.Get("blz"), Messages, Iban);
  // The notes on a German account follow the computation's own messages.
  Messages = NVX_Konto::JoinNotes(Messages, NVX_Konto::AccountNotes(P.Get("konto"), P.Get("blz"), Iban));
  WriteLine(Iban);
  if (!Messages.empty()) WriteLine(Messages);
  // A rule file that could not be read leaves an IBAN without its replacements: no success either;
  // nor is a result whose length or check digits make it no IBAN (its note says why).
  const bool Failed =
      fw::StartsText("Fehler: ", Iban) || fw::StartsText("Fehler: ", Messages) || !NVX_IBAN::CheckIban(Iban);
  return FinishOutput(Failed ? 1 : 0);
}

int RunPruefeIban(const TArgs& Args) {
  // The IBAN is taken as given: blanks and small letters make it invalid.
  if (Args.size() != 1) throw EUsage("genau ein Argument erwartet: IBAN");
  if (NVX_IBAN::CheckIban(Args.front())) {
    // Countries of the table that the IBAN registry does not list pass on length and check digits.
    const bool Listed = NVX_Registry::RegistryRow(std::string_view(Args.front()).substr(0, 2)) != nullptr;
    WriteLine(Listed ? "g\xFCltig" : "g\xFCltig (Land nicht im IBAN-Register)");
    return FinishOutput(0);
  }
  const std::string& Reason = NVX_IBAN::IbanCheckMessage;
  WriteLine(Reason.empty() ? std::string("ung\xFCltig") : "ung\xFCltig: " + Reason);
  return FinishOutput(1);
}

int RunPruefeGlaeubigerId(const TArgs& Args) {
  if (Args.size() != 1) throw EUsage("genau ein Argument erwartet: ID");
  const std::string& Id = Args.front();
  const bool Ok = NVX_IBAN::CheckCreditorId(Id);
  WriteLine(Ok ? "g\xFCltig" : "ung\xFCltig");
  return FinishOutput(Ok ? 0 : 1);
}

}  // namespace sepatool
