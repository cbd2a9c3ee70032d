#pragma once
// The reader of the bank's answers to a SEPA file: payment status reports and payee checks
// (pain.002.001.10) and returned direct debits in the account statement (camt.053.001.08) or the
// debit notification (camt.054.001.08). Files are outside input: they are read as a stream with no
// DTD, no external entity and no entity expansion, at most kMaxReportBytes, UTF-8 only; anything
// else is a German EReportError naming the line. Texts of the result are Windows-1252.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "sepa/nvx_SEPA_Status.h"

namespace nvx_SEPA {

// The message versions the reader takes, told apart by the document's namespace.
enum class TReportFormat {
  Pain002,  // urn:iso:std:iso:20022:tech:xsd:pain.002.001.10
  Camt053,  // urn:iso:std:iso:20022:tech:xsd:camt.053.001.08
  Camt054,  // urn:iso:std:iso:20022:tech:xsd:camt.054.001.08
};

// "pain.002.001.10", "camt.053.001.08" or "camt.054.001.08".
std::string FormatName(TReportFormat Format);

// What an entry of a status report speaks about: the whole original message (its group status),
// one payment-information block, or one payment. Returns are always single payments.
enum class TReportLevel { Nachricht, Block, Zahlung };

// One answer of the bank.
struct TReportEntry {
  TReportLevel Level = TReportLevel::Zahlung;
  // The identifiers of the original file: status reports name OrgnlMsgId, OrgnlPmtInfId (blocks and
  // payments) and OrgnlEndToEndId (payments); returns name what their references hold (EndToEndId,
  // MndtId and, when the bank sends them, MsgId and PmtInfId). Empty when absent.
  std::string MsgId, PmtInfId, EndToEndId, MndtId;
  std::string StatusCode;  // as sent ("RJCT", "RVMC"); empty for a return
  TReportStatus Status = TReportStatus::Angenommen;
  std::string Reason;       // Rsn/Cd, else Rsn/Prtry, of the first reason given; empty when none
  std::string AddtlInf;     // the additional information texts, joined by blanks
  std::string BankName;     // after "RVMC": the name the payee's bank holds (the additional text)
  fw::TDateTime Datum = 0;  // acceptance or booking date, else the report's creation time
  std::string Betrag;       // the amount as written ("12.50"); empty when the bank sent none
  std::string Waehrung;     // its currency ("EUR")
  int Line = 0;             // line of the entry's end in the file
};

struct TBankReport {
  TReportFormat Format = TReportFormat::Pain002;
  std::string MsgId;                  // the report's own message id
  fw::TDateTime Erstellt = 0;         // its creation time
  std::vector<TReportEntry> Entries;  // in file order; a block's entry precedes its payments
};

// A report that cannot be read. Line is the line of the file the error is in, 0 when none applies
// (the file's size or kind); Message names file and line.
class EReportError : public fw::Exception {
 public:
  EReportError(std::string Msg, int AtLine) : fw::Exception(std::move(Msg)), Line(AtLine) {}
  int Line;
};

// The largest report the reader takes: 200 MB.
constexpr size_t kMaxReportBytes = size_t{200} * 1024 * 1024;

// Reads the report in Bytes; Name (Windows-1252) names it in errors.
TBankReport ReadBankReport(std::string_view Bytes, const std::string& Name);
// Reads the file Path (the file system's bytes) in pieces; only a regular file is taken. A file
// that cannot be opened raises fw::EInOutError, everything else EReportError.
TBankReport ReadBankReportFile(const std::string& Path);

}  // namespace nvx_SEPA
