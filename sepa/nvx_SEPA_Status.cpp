// The German texts of the bank's statuses and of the ISO external reason codes.
#include "sepa/nvx_SEPA_Status.h"

#include <algorithm>
#include <iterator>

namespace nvx_SEPA {

namespace {

// Row type of the status table. FindCode and kByCode work on this type and on TReason alike,
// because both reach the key through a member called Code; renaming it in one struct breaks the
// shared lookup.
struct TCodeStatus {
  std::string_view Code;
  TReportStatus Status;
};

// The ISO payment status codes (ExternalPaymentTransactionStatus1Code and the group statuses) and
// the payee-check results German banks report in the same element, sorted by code.
constexpr TCodeStatus kStatusCodes[] = {
    {"ACCC", TReportStatus::Angenommen},
    {"ACCP", TReportStatus::Angenommen},
    {"ACFC", TReportStatus::Angenommen},
    {"ACIS", TReportStatus::Angenommen},
    {"ACPD", TReportStatus::Angenommen},
    {"ACSC", TReportStatus::Angenommen},
    {"ACSP", TReportStatus::Angenommen},
    {"ACTC", TReportStatus::Angenommen},
    {"ACWC", TReportStatus::Angenommen},
    {"ACWP", TReportStatus::Angenommen},
    {"CANC", TReportStatus::Abgelehnt},
    {"PDNG", TReportStatus::PruefungOffen},
    {"RCVC", TReportStatus::EmpfaengerPasst},
    {"RCVD", TReportStatus::PruefungOffen},
    {"RJCT", TReportStatus::Abgelehnt},
    {"RVMC", TReportStatus::EmpfaengerPasstFast},
    {"RVNA", TReportStatus::EmpfaengerNichtPruefbar},
    {"RVNM", TReportStatus::EmpfaengerPasstNicht},
};

// Text points to a string literal, so a row owns nothing and the table can be constexpr;
// ReasonText copies the text into a std::string for its caller.
struct TReason {
  std::string_view Code;
  const char* Text;
};

// The common ISO external status and return reason codes of SEPA transfers and direct debits,
// sorted by code.
constexpr TReason kReasons[] = {
    {"AC01", "IBAN fehlerhaft"},
    {"AC02", "Konto des Zahlungspflichtigen ung\xFCltig"},
    {"AC03", "Konto des Zahlungsempf\xE4ngers ung\xFCltig"},
    {"AC04", "Konto aufgel\xF6st"},
    {"AC06", "Konto gesperrt"},
    {"AC13", "Konto des Zahlungspflichtigen ist ein Verbraucherkonto (keine Firmenlastschrift m\xF6glich)"},
    {"AG01", "Vorgang f\xFCr dieses Konto nicht zul\xE4ssig"},
    {"AG02", "Ung\xFCltiger Vorgangs- oder Sequenzcode"},
    {"AM01", "Betrag ist null"},
    {"AM02",
     "Betrag \xFC"
     "ber dem zul\xE4ssigen H\xF6"
     "chstbetrag"},
    {"AM03", "W\xE4hrung nicht zul\xE4ssig"},
    {"AM04", "Deckung unzureichend"},
    {"AM05", "Doppelte Einreichung"},
    {"AM09", "Betrag falsch"},
    {"ARDT",
     "Zahlung wurde bereits zur\xFC"
     "ckgegeben"},
    {"BE01", "Name passt nicht zum Konto"},
    {"BE05", "Einreicher unbekannt"},
    {"CH03", "Ausf\xFChrungstermin zu weit in der Zukunft"},
    {"CH04", "Ausf\xFChrungstermin zu weit in der Vergangenheit"},
    {"CNOR", "Bank des Zahlungsempf\xE4ngers nicht erreichbar"},
    {"CURR", "W\xE4hrung falsch"},
    {"CUST", "Auf Wunsch des Kunden"},
    {"DNOR", "Bank des Zahlungspflichtigen nicht erreichbar"},
    {"DT01", "Datum ung\xFCltig"},
    {"DUPL", "Doppelte Zahlung"},
    {"ED05", "Verrechnung fehlgeschlagen"},
    {"FF01", "Dateiformat ung\xFCltig"},
    {"FF05", "Lastschriftart ung\xFCltig"},
    {"FOCR",
     "R\xFC"
     "ckgabe nach R\xFC"
     "ckruf"},
    {"FRAD", "Betrugsverdacht"},
    {"LEGL", "Rechtliche Gr\xFCnde"},
    {"MD01", "Kein Mandat"},
    {"MD02", "Mandatsdaten fehlen oder sind falsch"},
    {"MD06", "Erstattung auf Verlangen des Zahlungspflichtigen"},
    {"MD07", "Zahlungspflichtiger verstorben"},
    {"MS02", "Ohne Angabe von Gr\xFCnden (Kunde)"},
    {"MS03", "Ohne Angabe von Gr\xFCnden (Bank)"},
    {"NARR", "Grund im Zusatztext"},
    {"NOAS", "Keine Antwort des Kunden"},
    {"NOOR", "Urspr\xFCngliche Zahlung nicht erhalten"},
    {"RC01", "BIC fehlerhaft"},
    {"RR01", "Konto oder Kennung des Zahlungspflichtigen fehlt (aufsichtsrechtliche Vorgabe)"},
    {"RR02", "Name oder Anschrift des Zahlungspflichtigen fehlt (aufsichtsrechtliche Vorgabe)"},
    {"RR03", "Name oder Anschrift des Zahlungsempf\xE4ngers fehlt (aufsichtsrechtliche Vorgabe)"},
    {"RR04", "Aufsichtsrechtliche Gr\xFCnde"},
    {"SL01", "Besondere Dienstleistung der Bank des Zahlungspflichtigen (Lastschriftsperre)"},
    {"SL11", "Gl\xE4ubiger nicht auf der Positivliste des Zahlungspflichtigen"},
    {"SL12", "Gl\xE4ubiger auf der Sperrliste des Zahlungspflichtigen"},
    {"TECH", "Technische Gr\xFCnde"},
    {"TM01",
     "Annahmeschluss \xFC"
     "berschritten"},
};

// Generic over the row type, so one comparison serves both tables. It is strict, so two
// neighbouring rows with the same code would still count as sorted, and the lookup would then
// return the first of them.
constexpr auto kByCode = [](const auto& A, const auto& B) { return A.Code < B.Code; };
// The binary search in FindCode needs ascending codes. The check runs while compiling, so a row
// inserted in the wrong place stops the build instead of making some codes impossible to find.
static_assert(std::is_sorted(std::begin(kStatusCodes), std::end(kStatusCodes), kByCode));
static_assert(std::is_sorted(std::begin(kReasons), std::end(kReasons), kByCode));

// N is deduced from the array argument, so the search range follows the table when rows are added.
// The result points into the static table and stays valid for the whole run; nullptr means the
// code is not listed.
template <typename T, size_t N>
const T* FindCode(const T (&Table)[N], std::string_view Code) {
  const T* End = Table + N;
  // Yields the first row whose code is not less than the one sought. "AC05" in the reason table
  // lands on the "AC06" row, for instance, so a hit still has to be confirmed by comparing the
  // codes.
  const T* It = std::lower_bound(Table, End, Code, [](const T& E, std::string_view C) { return E.Code < C; });
  // End must be tested before the row is read: "ZZZZ" sorts behind the last row and leaves It at
  // End, which may not be dereferenced. An empty code lands on the first row and fails the
  // comparison.
  return It != End && It->Code == Code ? It : nullptr;
}

}  // namespace

std::string StatusText(TReportStatus Status) {
  switch (Status) {
    case TReportStatus::Angenommen:
      return "angenommen";
    case TReportStatus::Abgelehnt:
      return "abgelehnt";
    case TReportStatus::Zurueckgegeben:
      // The literal is split because a hex escape swallows as many hex digits as follow. In one
      // piece the "c" of "ckgegeben" would be read as part of \xFC; the "f" in the two texts below
      // needs the same split.
      return "zur\xFC"
             "ckgegeben";
    case TReportStatus::EmpfaengerPasst:
      return "Empf\xE4nger passt";
    case TReportStatus::EmpfaengerPasstFast:
      return "Empf\xE4nger passt fast";
    case TReportStatus::EmpfaengerPasstNicht:
      return "Empf\xE4nger passt nicht";
    case TReportStatus::EmpfaengerNichtPruefbar:
      return "Empf\xE4nger nicht pr\xFC"
             "fbar";
    case TReportStatus::PruefungOffen:
      return "Pr\xFC"
             "fung offen";
  }
  // Reached when the value is none of the enumerators, for example after a cast from a foreign
  // integer; the caller then gets an empty text.
  return {};
}

// A close match, a check that was not possible and a pending payment do not count as failed; a new
// status is not failed either until it is added here.
bool IsFailedStatus(TReportStatus Status) {
  return Status == TReportStatus::Abgelehnt || Status == TReportStatus::Zurueckgegeben ||
         Status == TReportStatus::EmpfaengerPasstNicht;
}

bool StatusOfCode(std::string_view Code, TReportStatus& Status) {
  const TCodeStatus* E = FindCode(kStatusCodes, Code);
  // Status keeps its old value for an unknown code, so the caller must look at the result before
  // using it. "PART" takes this way too, as the table has no row for it.
  if (E == nullptr) return false;
  Status = E->Status;
  return true;
}

std::string ReasonText(std::string_view Code) {
  const TReason* E = FindCode(kReasons, Code);
  // The lookup is case-sensitive: "ac04" sorts behind the upper-case codes, finds no row and gives
  // the empty string, just as an unlisted code does.
  return E != nullptr ? E->Text : std::string();
}

}  // namespace nvx_SEPA
