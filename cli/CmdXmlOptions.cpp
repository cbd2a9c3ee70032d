// The options of `sepatool xml` that choose how the writer spells a document.
#include "cli/Commands.h"
#include "sepa/nvx_SEPA.h"

namespace sepatool {

void ApplyWriterOptions(const TParsedArgs& P, nvx_SEPA::TNVX_SEPA& S) {
  const std::string Set = P.Get("zeichensatz", "sepa");
  if (Set == "dk") {
    if (S.Format != nvx_SEPA::TSepaFormat::Pain2019) throw EUsage("--zeichensatz dk gilt nur f\xFCr das Format 2019");
    S.Zeichensatz = SepaLetters::TCharacterSet::Dk;
  } else if (Set == "sepa") {
    S.Zeichensatz = SepaLetters::TCharacterSet::Sepa;
  } else {
    throw EUsage("unbekannter Zeichensatz: " + Set + " (sepa oder dk)");
  }
}

}  // namespace sepatool
