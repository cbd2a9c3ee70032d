#pragma once
// The bank's answers applied to the payment database: every entry of a report read by
// ReadBankReport is matched to the records of BELEGE it speaks about, through the journal of the
// payment runs (the message, block and end-to-end ids as written) or, for files the journal does
// not know, through the record's reference (MandatsID). Each matched record gets the status, the
// reason with its German text, the date of the answer and, after a close match of the payee check,
// the name the payee's bank holds:
//
//   BELEGE.Status        text 30    "abgelehnt", "Empf\xE4nger passt fast" ... (StatusText)
//   BELEGE.Grund         text 255   "AM04 Deckung unzureichend": the code and its German text
//   BELEGE.Rueckmeldung  date-time  when the bank accepted, rejected or booked
//   BELEGE.Name_Bank     text 140   the name the payee's bank holds (close match)
//
// The columns are created on first use. A payment rejected before execution is open again
// (Gebucht false); a returned direct debit stays executed. With the names taken over, the record's
// Name becomes the bank's, and the change history (NVX_CHANGE_LOG, created when missing) keeps
// the old one. One report is one transaction: an error leaves the database as it was; reading it a
// second time changes nothing.
#include <functional>
#include <string>
#include <vector>

#include "sepa/nvx_SEPA_Report.h"

namespace nvx_SEPA {

constexpr const char* kColumnStatus = "Status";
constexpr const char* kColumnGrund = "Grund";
constexpr const char* kColumnRueckmeldung = "Rueckmeldung";
constexpr const char* kColumnNameBank = "Name_Bank";

// A record whose payee the bank found under a slightly different name (RVMC).
struct TNameQuestion {
  long long Id = 0;
  std::string Name;      // the record's Name
  std::string BankName;  // the name the payee's bank holds
};

struct TAnswerOptions {
  std::string ConnectionString;  // the payment database
  // Asked before anything is written, once per record after "RVMC" whose Name differs from the
  // bank's: true replaces the Name. Empty: no name is replaced.
  std::function<bool(const TNameQuestion&)> TakeName;
};

struct TAnswerResult {
  // German lines in the order of the report: one per record changed, one per entry that matches
  // no record, one per entry that speaks about an earlier file of a record sent again since.
  std::vector<std::string> Lines;
  int Changed = 0;    // records changed
  int Unmatched = 0;  // entries without a record
};

// Applies Report (read from the file named FileName, Windows-1252) to the database. Raises a
// German fw::Exception when the database cannot take it; nothing is changed then.
TAnswerResult ApplyBankReport(const TBankReport& Report, const std::string& FileName, const TAnswerOptions& Options);

// Whether the text of a Status column names a failed payment (rejected, returned, no match).
bool IsFailedStatusText(const std::string& Status);

}  // namespace nvx_SEPA
