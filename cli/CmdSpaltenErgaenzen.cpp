// sepatool spalten-ergaenzen: adds to BELEGE the columns the payment run keeps per record (its kind
// and the run that wrote it last), for databases made before they existed.
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "framework/core/Text.h"
#include "sepa/PaymentRun.h"

namespace sepatool {

int RunSpaltenErgaenzen(const TArgs& Args) {
  const TParsedArgs P = ParseArgs(Args, {"datenbank", "verbindung"});
  const TParsedArgs Native = ParseNativeArgs(Args, {"datenbank", "verbindung"});
  if (!P.Positional.empty()) throw EUsage("unerwartetes Argument: " + P.Positional.front());
  const std::vector<std::string> Added = nvx_SEPA::AddPaymentColumns(DatabaseConnection(P, Native));
  if (Added.empty()) {
    WriteLine("BELEGE hat schon die Spalten Belegart und SEPA_Ausgabe.");
    return FinishOutput(0);
  }
  std::string Names;
  for (const std::string& N : Added) Names += (Names.empty() ? "" : ", ") + N;
  WriteLine("Angelegt in BELEGE: " + Names + ".");
  if (Added.front() == nvx_SEPA::kColumnBelegart)
    WriteLine(
        "Die Belegart ist noch leer: je Beleg U (\xDC"
        "berweisung) oder L (Lastschrift) eintragen; bis dahin schreibt sepatool xml --alle "
        "diese Belege nicht.");
  return FinishOutput(0);
}

}  // namespace sepatool
