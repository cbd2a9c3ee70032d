#pragma once
// The payment run: the one place where the SEPA window and sepatool turn rows of the table BELEGE
// into a SEPA document. It sets up the component for BELEGE, keeps each record's kind (column
// "Belegart": "U" transfer, "L" direct debit) and its sender (Name2, IBAN2, BIC2), collects the
// warnings, gives the document a message id that is unique in the database, records every
// document in a journal and marks the records of a file as executed, so that a run that is killed
// at any moment is completed or rolled back by the next one.
//
// The journal (created on first use, in the payment database):
//
//   SEPA_AUSGABEN          one row per document
//     Nr          identity   the counter behind the ids
//     Kennung     text 35    the run's id, unique: "yyyymmddhhnnss-Nr"; the message id of a 2019
//                            document; what BELEGE.SEPA_Ausgabe of its records holds
//     MsgId       text 35    the message id as written (a 2009 document keeps the record's ID)
//     Art         text 4     TRF, CORE or B2B
//     Format      text 4     2019 or 2009
//     Datei       text 255   the file (the file system's bytes as text; empty: standard output or
//                            the window)
//     Zeit        date-time  when the run began
//     Anzahl      integer    transactions
//     Summe       integer    their sum in cents, of the amounts as written
//     Markieren   Boolean    the run marks its records as executed
//     Status      text 20    "begonnen" (records claimed, no file yet), "Datei" (the file is
//                            complete beside its name, ids recorded), "markiert" (file in place,
//                            records marked), "geschrieben" (a document without marking),
//                            "zurueckgenommen" (no file; claims undone), "verworfen" (nothing
//                            written, e.g. refused for warnings in the window)
//     Prozess, Rechner, Systemstart   who runs it: process id, host name, boot id
//     Tempdatei   text 255   the temporary file while the file is written
//     Groesse     integer    the file's bytes
//     Pruefsumme  text 16    a check value of the file's first and last 64 KiB and its size
//
//   SEPA_AUSGABEN_BELEGE   one row per transaction of a document
//     Kennung     text 35    SEPA_AUSGABEN.Kennung
//     BelegID     integer    BELEGE.ID
//     PmtInfId    text 35    the id of its block as written
//     EndToEndId  text 35    its end-to-end id as written
//     MndtId      text 35    the mandate id as written (direct debits)
//     Betrag      integer    the amount as written, in cents
//
// BELEGE gets two columns (spalten-ergaenzen, or the window after asking; a marking run adds the
// second itself): "Belegart" and
// "SEPA_Ausgabe" (text 35: the Kennung of the marking run that wrote the record last; a run without
// marking leaves it alone). While that run is "begonnen" or "Datei" the record is claimed by it,
// and no other run takes it. A bank's answer names the message id: SEPA_AUSGABEN.MsgId gives the
// Kennung, and BELEGE.SEPA_Ausgabe = Kennung the records of that file.
//
// The counter behind the message ids is SEPA_AUSGABEN.Nr: every document of sepatool xml and the
// window takes a journal row, so no two documents of one database share a message id.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sepa/nvx_SEPA.h"

namespace fw {
class TADOConnection;
class TDataSet;
}  // namespace fw

namespace nvx_SEPA {

// The creditor id the SEPA window shows at start.
constexpr const char* kDefaultCreditorId = "DE98ZZZ09999999999";

// The columns of BELEGE that the run needs beyond the window's, and the journal's tables.
constexpr const char* kColumnBelegart = "Belegart";
constexpr const char* kColumnAusgabe = "SEPA_Ausgabe";
constexpr const char* kJournalTable = "SEPA_AUSGABEN";
constexpr const char* kJournalRecordsTable = "SEPA_AUSGABEN_BELEGE";

// The record kind a document kind takes: "U" for a transfer, "L" for a direct debit.
const char* BelegartOf(int Kind);

// The columns Belegart and SEPA_Ausgabe that the BELEGE of the database lacks, in that order.
std::vector<std::string> MissingPaymentColumns(const std::string& ConnectionString);
// Adds them; returns the names added. Existing rows get no kind: the user sets it.
std::vector<std::string> AddPaymentColumns(const std::string& ConnectionString);

// What a run is asked to do. Grows with the options of later versions; every member has the value
// that keeps the behaviour of a run without it.
struct TPaymentRunOptions {
  std::string ConnectionString;  // the payment database
  bool All = false;              // every row of the kind; otherwise the row with ID Id
  long long Id = 0;
  // The document kind (TSepaKind); -1: the kind of the records (column Belegart).
  int Kind = -1;
  // A record of the other kind given by Id is refused (false), or only named in KindQuestion()
  // for the caller to ask (the window).
  bool AskOnOtherKind = false;
  TSepaFormat Format = TSepaFormat::Pain2019;
  std::string GlaeubigerID = kDefaultCreditorId;
  // Rows not yet marked as executed, not claimed by a running run and not returned by the bank
  // (BELEGE.Status "zur\xFC" "ckgegeben" until the user clears it); a rejected one that is open
  // again is named in Notes().
  bool OnlyOpen = false;
  bool Mark = false;  // mark the written records as executed; needs OutputFile
  // Requested dates banks do not take move to the earliest one they take (AdjustDates), each move
  // named in Notes().
  bool AdjustDates = false;
  // The file, in the file system's bytes; empty: the document is handed to the caller.
  std::string OutputFile;
  // Called with the number of records read so far, now and then while reading.
  std::function<void(int)> Progress;
  // Called after reading and before the warnings are collected (e.g. to choose the bank data the
  // account checks take).
  std::function<void()> BeforeWarnings;
};

// One run: Prepare, then Write (or nothing; a prepared run that is not written leaves its records
// as they were). Errors are fw::Exception with a German text. Needs the columns of the window's
// BELEGE (a German error names the missing ones).
class TPaymentRun {
 public:
  // S is the component the document is written with; the run sets it up for BELEGE and fills its
  // list. Not owned.
  TPaymentRun(TNVX_SEPA& S, TPaymentRunOptions Options);
  ~TPaymentRun();
  TPaymentRun(const TPaymentRun&) = delete;
  TPaymentRun& operator=(const TPaymentRun&) = delete;

  // Completes or rolls back the journal entries of ended runs (each named in Notes()), chooses
  // the rows by the kind rules, claims them when marking, reads them into the component and
  // collects the warnings. False when there is nothing to write; Nothing() says why. A kind
  // question (AskOnOtherKind) does not stop it.
  bool Prepare();
  // Writes the document: into the file (complete or not at all, in the UTF-8 it declares) or
  // into Xml when there is no file (Windows-1252 text, as WriteSepaXml gives it). Records it in the journal; when marking was asked and there are no warnings, marks its
  // records as executed. Xml may be null with a file.
  void Write(std::string* Xml);

  int Kind() const { return Kind_; }
  // German lines about the run that are no warnings: recovered runs, rows left out and why.
  const std::vector<std::string>& Notes() const { return Notes_; }
  // "Warnung: Beleg N: ..." lines; with any of them a run does not mark.
  const std::vector<std::string>& Warnings() const { return Warnings_; }
  // The record given by Id holds another kind than chosen, or none (AskOnOtherKind): the text for
  // the question; empty otherwise.
  const std::string& KindQuestion() const { return KindQuestion_; }
  const std::string& Nothing() const { return Nothing_; }
  // The run's id (the journal's Kennung) and the document's message id.
  const std::string& Kennung() const { return Kennung_; }
  const std::string& MessageId() const { return MessageId_; }
  bool Marked() const { return Marked_; }
  int Count() const;
  long long SumCents() const { return SumCents_; }

 private:
  struct TDb;
  void Recover();
  void ChooseRows();
  void NoteRejected(const std::string& Where);
  void Begin();
  void ReadRows();
  void CollectWarnings();
  void Abandon(const char* Status) noexcept;

  TNVX_SEPA& S_;  // not owned
  TPaymentRunOptions O_;
  std::unique_ptr<TDb> Db_;
  int Kind_ = -1;
  bool HasKindColumn_ = false, HasAusgabeColumn_ = false;
  // BELEGE.Status: what the bank last answered about a record.
  bool HasStatusColumn_ = false;
  std::vector<std::string> Columns_;  // of BELEGE
  std::string Where_;                 // the chosen rows, as the condition of a statement on BELEGE
  std::vector<std::string> Notes_, Warnings_;
  std::string KindQuestion_, Nothing_, Kennung_, MessageId_;
  long long JournalNr_ = 0;
  bool Claimed_ = false, Written_ = false, Marked_ = false;
  long long SumCents_ = 0;
};

}  // namespace nvx_SEPA
