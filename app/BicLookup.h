#pragma once
// "BIC Ermitteln" of the IBAN window: the BIC of a bank code from the table BLZ of the local
// database, as sepatool blz-import fills it from the Bundesbank's bank-code file (older tables with
// only BLZ and BIC answer as well).
#include <string>

namespace fw {
class TADODataSet;
}

namespace BicLookup {

inline constexpr const char* kNoBicFound = "Keine BIC zur Bankleitzahl gefunden";

struct TBicAnswer {
  std::string Bic;  // empty when none was found or the bank code is deleted
  // Empty, kNoBicFound, "Bankleitzahl aufgel\xF6st, Nachfolger: 12345678" for a deleted code, or
  // "Bankleitzahl wird gel\xF6scht, Nachfolger: 12345678" beside the BIC of a code announced for
  // deletion (each without the successor when the file names none).
  std::string Warning;
  // "Bankleitzahlendatei vom TT.MM.JJJJ ist veraltet" when the bank-code file imported into the
  // table is more than six months old today; empty when it is not, or its date is not known.
  std::string AgeNote;
};

// Opens DataSet on the row of BankCode (a parameter, never SQL text), reads it and closes it again.
// Errors of the database are raised.
TBicAnswer FindBic(fw::TADODataSet& DataSet, const std::string& BankCode);

// Warning and AgeNote of Answer as one text for the window.
std::string AnswerText(const TBicAnswer& Answer);

// True for the texts AnswerText gives (the caller clears them once a BIC is found).
bool IsBicWarning(const std::string& Text);

}  // namespace BicLookup
