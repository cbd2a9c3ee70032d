#pragma once
// What the bank's answers mean in German: the status a payment has after a status report, a payee
// check or a return, and the texts of the ISO external reason codes that German banks send. All
// texts are Windows-1252.
#include <string>
#include <string_view>

namespace nvx_SEPA {

// The status of a payment after the bank's answer.
enum class TReportStatus {
  Angenommen,               // accepted (ACCP, ACSC, ACTC ...)
  Abgelehnt,                // rejected before execution (RJCT, CANC)
  Zurueckgegeben,           // a booked direct debit that came back (camt return information)
  EmpfaengerPasst,          // payee check: name and account match (RCVC)
  EmpfaengerPasstFast,      // payee check: close match, the bank names the holder (RVMC)
  EmpfaengerPasstNicht,     // payee check: no match (RVNM)
  EmpfaengerNichtPruefbar,  // payee check: not possible (RVNA)
  PruefungOffen,            // pending (PDNG, RCVD)
};

// "angenommen", "abgelehnt", "zur\xFC" "ckgegeben", "Empf\xE4nger passt", "Empf\xE4nger passt fast",
// "Empf\xE4nger passt nicht", "Empf\xE4nger nicht pr\xFC" "fbar" or "Pr\xFC" "fung offen".
std::string StatusText(TReportStatus Status);

// Whether a payment of this status went wrong (shown in red): rejected, returned, no match.
bool IsFailedStatus(TReportStatus Status);

// The status of an ISO payment status code of a status report (TxSts, PmtInfSts, GrpSts); false
// for a code the reader does not know and for "PART" (partly accepted: the details follow).
bool StatusOfCode(std::string_view Code, TReportStatus& Status);

// The German text of an ISO external status or return reason code ("AC04" -> "Konto
// aufgel\xF6st"); empty for a code the table does not hold. Codes are matched as written (upper
// case).
std::string ReasonText(std::string_view Code);

}  // namespace nvx_SEPA
