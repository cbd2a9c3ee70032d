// The options of `sepatool xml` that choose how the writer spells a document.
#include "cli/Commands.h"
#include "sepa/nvx_SEPA.h"

namespace sepatool {

// S.Format must be set before the call, because the dk and echtzeit checks read it. The options
// are applied in turn, so an EUsage from a later one leaves the earlier choices already stored in
// S.
void ApplyWriterOptions(const TParsedArgs& P, int Kind, nvx_SEPA::TNVX_SEPA& S) {
  const std::string Set = P.Get("zeichensatz", "sepa");
  if (Set == "dk") {
    if (S.Format != nvx_SEPA::TSepaFormat::Pain2019) throw EUsage("--zeichensatz dk gilt nur f\xFCr das Format 2019");
    S.Zeichensatz = SepaLetters::TCharacterSet::Dk;
  } else if (Set == "sepa") {
    S.Zeichensatz = SepaLetters::TCharacterSet::Sepa;
  } else {
    throw EUsage("unbekannter Zeichensatz: " + Set + " (sepa oder dk)");
  }

  const std::string Batch = P.Get("sammelbuchung", "nein");
  // Set before the value is checked; bank then falls into the same branch as nein, so after a
  // normal return the two batch flags are never both true.
  S.Sammelbuchung_Bank = Batch == "bank";
  if (Batch == "ja")
    S.Kontoauszug_Sammler = true;
  else if (Batch == "nein" || Batch == "bank")
    S.Kontoauszug_Sammler = false;
  else
    throw EUsage("unbekannte Sammelbuchung: " + Batch + " (ja, nein oder bank)");

  S.Echtzeit = P.Has("echtzeit");
  if (S.Echtzeit && Kind != nvx_SEPA::skUeberweisung)
    throw EUsage(
        "--echtzeit gilt nur f\xFCr \xDC"
        "berweisungen");
  if (S.Echtzeit && S.Format != nvx_SEPA::TSepaFormat::Pain2019)
    throw EUsage("--echtzeit gilt nur f\xFCr das Format 2019");
}

}  // namespace sepatool
