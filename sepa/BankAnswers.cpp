// Matching the bank's answers to the records of BELEGE and writing what they say.
#include "sepa/BankAnswers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "data/NVXWriteBack.h"
#include "data/ado_layer/Provider.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"
#include "framework/core/Variant.h"
#include "sepa/PaymentRun.h"

namespace nvx_SEPA {

namespace {

using fw::ado::TBindValue;
using TRow = std::vector<fw::Variant>;
using TRows = std::vector<TRow>;

constexpr const char* kColumnChangeLog = "NVX_CHANGE_LOG";

// GrundOf cuts to this length and AddColumns creates the column with it, so both follow from this
// one value.
constexpr size_t kGrundLength = 255;
constexpr size_t kNameBankLength = 140;

TBindValue Text(const std::string& S) { return {"", fw::Variant(S), fw::ftString}; }
TBindValue Int(long long V) { return {"", fw::Variant(V), fw::ftLargeint}; }
// An empty text is stored as NULL, so a value that an answer clears leaves no empty string in the
// column.
TBindValue TextOrNull(const std::string& S) {
  return S.empty() ? TBindValue{"", fw::Variant::Null(), fw::ftString} : Text(S);
}

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

// "12.5" -> 1250; false for anything else than a decimal amount.
bool CentsOfText(const std::string& Amount, long long& Cents) {
  if (Amount.empty()) return false;
  long long Whole = 0, Fraction = 0;
  int FractionDigits = 0;
  bool Point = false;
  for (char C : Amount) {
    if (C == '.' && !Point) {
      Point = true;
    } else if (C >= '0' && C <= '9') {
      if (!Point) {
        // Checked before the digit is added: Whole stays below about 10^15, so the later
        // multiplication by 100 cannot overflow.
        if (Whole > 100000000000000LL) return false;
        Whole = Whole * 10 + (C - '0');
      } else if (FractionDigits < 2) {
        Fraction = Fraction * 10 + (C - '0');
        ++FractionDigits;
      } else if (C != '0') {
        // Digits after the second decimal place may only be zeros: "12.500" is 1250 cents, while
        // "12.505" is refused rather than rounded.
        return false;
      }
    } else {
      return false;
    }
  }
  // A single decimal digit means tenths: "12.5" leaves Fraction at 5, which becomes 50, and 12 *
  // 100 + 50 = 1250.
  if (FractionDigits == 1) Fraction *= 10;
  Cents = Whole * 100 + Fraction;
  return true;
}

// Rounds because a decimal amount is rarely exact in binary: 0.29 * 100 comes out just below 29,
// and cutting it off would give 28. The caller has to rule out NULL first.
long long CentsOfNumber(const fw::Variant& V) { return std::llround(V.AsFloat() * 100.0); }

// "yyyymmddhhnnss" of a stored date-time, empty for NULL or a value that is no date.
std::string DateKey(const fw::Variant& V) {
  if (V.IsNullOrEmpty()) return {};
  try {
    // Both sides of the comparison in PlanChanges use this format, so fractions of a second do not
    // make two equal times look different.
    return fw::FormatDateTime("yyyymmddhhnnss", V.AsDateTime());
  } catch (const fw::Exception&) {
    // The raw text serves as the key, so a stored value that does not convert still takes part in
    // the comparison instead of passing for NULL.
    return V.AsString();
  }
}

// The answers that overwrite Name_Bank in PlanChanges. Of these, RVMC alone can also lead to the
// question whether the record's own name is to be replaced.
bool IsPayeeCheck(const std::string& Code) {
  return Code == "RCVC" || Code == "RVMC" || Code == "RVNM" || Code == "RVNA";
}

// The text of the Grund column: the code with its German text, else the bank's own words.
std::string GrundOf(const TReportEntry& E) {
  // A code the table knows gives "code text"; an unknown code with additional text gives "code:
  // additional text"; without a code the additional text stands alone. NARR gets the additional
  // text even when the table knows it, and RVMC never does.
  std::string G;
  if (!E.Reason.empty()) {
    const std::string T = ReasonText(E.Reason);
    G = T.empty() ? E.Reason : E.Reason + " " + T;
  }
  // Without a code, or with one the table does not know, the additional text says what it is.
  if ((E.Reason.empty() || ReasonText(E.Reason).empty() || E.Reason == "NARR") && !E.AddtlInf.empty() &&
      E.StatusCode != "RVMC")
    G += (G.empty() ? "" : ": ") + E.AddtlInf;
  if (G.size() > kGrundLength) G.resize(kGrundLength);
  return G;
}

// Where a report's entry points to, for the lines about entries without a record.
std::string WhatOf(const TReportEntry& E) {
  // An empty StatusCode marks an entry as a returned direct debit. MatchEntries uses the same test
  // to choose between MatchReturn and MatchStatus.
  if (E.StatusCode.empty()) {
    std::string W =
        "R\xFC"
        "cklastschrift " +
        Quoted(E.EndToEndId.empty() ? E.MndtId : E.EndToEndId);
    if (!E.MndtId.empty() && !E.EndToEndId.empty()) W += " (Mandat " + Quoted(E.MndtId) + ")";
    if (!E.Betrag.empty())
      W += " \xFC"
           "ber " +
           E.Betrag + " " + E.Waehrung;
    return W;
  }
  switch (E.Level) {
    case TReportLevel::Nachricht:
      return "Nachricht " + Quoted(E.MsgId);
    case TReportLevel::Block:
      return "Block " + Quoted(E.PmtInfId) + " der Nachricht " + Quoted(E.MsgId);
    case TReportLevel::Zahlung:
      break;
  }
  return "Zahlung " + Quoted(E.EndToEndId) + " der Nachricht " + Quoted(E.MsgId);
}

// One transaction of a payment run, as the journal holds it.
struct TJournalRecord {
  long long Nr = 0;  // the run's counter: larger is newer
  std::string Kennung, MsgId, Art, PmtInfId, EndToEndId, MndtId;
  long long BelegId = 0;
  // False when the journal holds no amount; such a transaction can not win in NarrowByAmount. The
  // journal's amount is read as whole cents, unlike Betrag in BELEGE, which CentsOfNumber
  // converts.
  bool HasCents = false;
  long long Cents = 0;
};

// Where an entry points: the records, the run of the journal they were written by (empty when
// matched without the journal), or why there are none.
struct TMatch {
  // FromJournal returns both Ids and Why empty when it gets no rows; MatchStatus then fills in the
  // reason, so that the line about an unmatched entry has one.
  std::vector<long long> Ids;
  std::string Kennung;
  std::string Why;
};

// What a matched entry will write into one record.
struct TPlan {
  // There is one plan per record, however many entries of the report concern it.
  long long Id = 0;
  size_t Entry = 0;  // index of the entry in the report
  int Rank = 0;      // payment 2, block 1, message 0: a narrower entry wins
  std::string Kennung;
};

// A Size of 0 sets no limit: the length check of the name is skipped for it. Find returns the
// default value for a column that does not exist.
struct TColumn {
  bool Present = false;
  int Size = 0;
};

// Carries one report through the steps of Run. The lines, the unmatched count and the list of
// missing columns build up in the members, so an object serves for one Run, and the report, file
// name and options it refers to must outlive it.
class TApplier {
 public:
  TApplier(const TBankReport& Report, const std::string& FileName, const TAnswerOptions& Options)
      : R_(Report), FileName_(FileName), O_(Options) {}

  TAnswerResult Run() {
    P_ = fw::ado::OpenProvider(O_.ConnectionString);
    ReadCatalog();
    // Matching and planning only read from the database. All writing is left to Write, so an error
    // up to that point has nothing to undo.
    std::vector<TPlan> Plans = MatchEntries();
    std::vector<TChange> Changes = PlanChanges(Plans);
    // Without changes nothing is written at all, and missing columns are not created either.
    if (!Changes.empty()) Write(Changes);
    // Lines arise in three phases: matching, planning and writing. Sorting by entry index brings
    // them into the order of the report, and the stable sort keeps the lines of one entry in the
    // order in which they arose.
    std::stable_sort(Lines_.begin(), Lines_.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    TAnswerResult Result;
    for (auto& L : Lines_) Result.Lines.push_back(std::move(L.second));
    Result.Changed = static_cast<int>(Changes.size());
    Result.Unmatched = Unmatched_;
    return Result;
  }

 private:
  // The values of a record that an answer may change, as read and as they will be.
  struct TValues {
    std::string Name, Status, Grund, Rueckmeldung, NameBank;  // Rueckmeldung: DateKey
    bool Gebucht = false;
  };
  // From and To decide which columns differ; Old keeps the values as the database gave them, for
  // the change log.
  struct TChange {
    long long Id = 0;
    size_t Entry = 0;
    TRow Old;  // the row as read: ID, Name, Gebucht, Status, Grund, Rueckmeldung, Name_Bank, change log
    TValues From, To;
    fw::TDateTime Rueckmeldung = 0;
    bool Reopened = false, NameTaken = false;
  };

  TRows Query(const std::string& Sql, const std::vector<TBindValue>& Values = {}) {
    // Fetches everything before returning, so that no open cursor is left when the next statement
    // runs on the same connection.
    auto C = P_->Execute(Sql, Values);
    TRows Rows;
    TRow Row;
    while (C->Fetch(Row)) Rows.push_back(Row);
    return Rows;
  }

  bool HasTable(const char* Name) {
    for (const std::string& T : P_->TableNames())
      if (fw::SameText(T, Name)) return true;
    return false;
  }

  // Keys are upper case because the catalog may spell names differently from the constants; Find
  // converts the name it looks for in the same way.
  std::map<std::string, TColumn> ColumnsOf(const char* Table) {
    std::map<std::string, TColumn> Out;
    for (const fw::ado::TColumnInfo& C : P_->CatalogColumns(Table)) Out[fw::UpperCase(C.Name)] = {true, C.Size};
    return Out;
  }

  static TColumn Find(const std::map<std::string, TColumn>& Columns, const char* Name) {
    const auto It = Columns.find(fw::UpperCase(Name));
    return It != Columns.end() ? It->second : TColumn{};
  }

  void ReadCatalog() {
    if (!HasTable("BELEGE"))
      throw fw::Exception(
          "Die Datenbank enth\xE4lt keine Tabelle BELEGE (sepatool beispieldatenbank PFAD legt eine "
          "Beispieldatenbank an).");
    const auto Belege = ColumnsOf("BELEGE");
    // Collects all missing columns first, so that one message names them together.
    std::string Missing;
    for (const char* C : {"ID", "Name", "MandatsID", "Betrag", "Gebucht"})
      if (!Find(Belege, C).Present) Missing += std::string(Missing.empty() ? "" : ", ") + C;
    if (!Missing.empty()) throw fw::Exception("Der Tabelle BELEGE fehlen die Spalten " + Missing + ".");
    NameSize_ = Find(Belege, "Name").Size;
    // A missing answer column is no error: SelectRecordSql reads NULL in its place, and AddColumns
    // creates it once there is something to write.
    for (const char* C : {kColumnStatus, kColumnGrund, kColumnRueckmeldung, kColumnNameBank})
      if (!Find(Belege, C).Present) MissingAnswerColumns_.emplace_back(C);
    HasAusgabe_ = Find(Belege, kColumnAusgabe).Present;
    HasChangeLog_ = Find(Belege, kColumnChangeLog).Present;
    // The journal counts as present only with both tables and all three identifier columns.
    // Otherwise payments are matched by MandatsID alone, and answers about a whole message or
    // block find no record.
    if (HasTable(kJournalTable) && HasTable(kJournalRecordsTable)) {
      const auto J = ColumnsOf(kJournalRecordsTable);
      HasJournal_ = Find(J, "EndToEndId").Present && Find(J, "PmtInfId").Present && Find(J, "MndtId").Present;
    }
  }

  // --- matching

  static constexpr const char* kJournalSelect =
      "SELECT a.Nr, a.Kennung, a.MsgId, a.Art, b.PmtInfId, b.EndToEndId, b.MndtId, b.BelegID, b.Betrag FROM "
      "SEPA_AUSGABEN a INNER JOIN SEPA_AUSGABEN_BELEGE b ON b.Kennung = a.Kennung WHERE a.Status IN ('Datei', "
      "'markiert', 'geschrieben') AND ";

  std::vector<TJournalRecord> JournalRecords(const std::string& Where, const std::vector<TBindValue>& Values) {
    std::vector<TJournalRecord> Out;
    // Where continues a text that ends in AND, and its values go through placeholders. The
    // descending order is needed by FromJournal and MatchStatus, which take the first row as the
    // newest run. The indexes below follow the column order of kJournalSelect.
    for (const TRow& Row : Query(kJournalSelect + Where + " ORDER BY a.Nr DESC", Values)) {
      TJournalRecord J;
      J.Nr = Row[0].AsInt();
      J.Kennung = Row[1].AsString();
      J.MsgId = Row[2].AsString();
      J.Art = Row[3].AsString();
      J.PmtInfId = Row[4].AsString();
      J.EndToEndId = Row[5].AsString();
      J.MndtId = Row[6].AsString();
      J.BelegId = Row[7].AsInt();
      J.HasCents = !Row[8].IsNullOrEmpty();
      if (J.HasCents) J.Cents = Row[8].AsInt();
      Out.push_back(std::move(J));
    }
    return Out;
  }

  // The journal's transactions of the message MsgId, newest run first.
  const std::vector<TJournalRecord>& RunsOfMessage(const std::string& MsgId) {
    // Asks the database once per message and keeps an empty result too. References into a std::map
    // stay valid when others are added, so a caller may hold on to the returned list.
    auto It = ByMessage_.find(MsgId);
    if (It == ByMessage_.end())
      It = ByMessage_
               .emplace(MsgId,
                        HasJournal_ ? JournalRecords("a.MsgId = ?", {Text(MsgId)}) : std::vector<TJournalRecord>())
               .first;
    return It->second;
  }

  // Keeps the candidates whose amount is the entry's, unless none is.
  template <class T, class F>
  static void NarrowByAmount(std::vector<T>& Candidates, const TReportEntry& E, F&& CentsOf) {
    // The amount only chooses between several candidates; a single one is kept even if its amount
    // differs. With candidates of 1250 and 2000 cents, an entry of "12.50" leaves the first. If
    // none agrees, all stay and the caller reports the ambiguity.
    long long Cents = 0;
    if (Candidates.size() < 2 || !CentsOfText(E.Betrag, Cents)) return;
    std::vector<T> Same;
    for (const T& C : Candidates) {
      bool Has = false;
      const long long V = CentsOf(C, Has);
      if (Has && V == Cents) Same.push_back(C);
    }
    if (!Same.empty()) Candidates = std::move(Same);
  }

  // The records of a journal selection: one run (the newest) for a message or a block, and for a
  // payment the one record it names.
  TMatch FromJournal(std::vector<TJournalRecord> Rows, const TReportEntry& E, bool SingleRecord) {
    TMatch M;
    if (Rows.empty()) return M;
    NarrowByAmount(Rows, E, [](const TJournalRecord& J, bool& Has) {
      Has = J.HasCents;
      return J.Cents;
    });
    std::set<long long> Ids;
    for (const TJournalRecord& J : Rows) Ids.insert(J.BelegId);
    // The same payment in several runs is the one of the newest; several payments alike are no
    // guess.
    if (SingleRecord && Ids.size() > 1) {
      M.Why = "mehrere Belege kommen in Frage (" + IdList(Ids) + ")";
      return M;
    }
    // Rows come newest first, so the first one names the run. Rows of older runs are skipped
    // below, and a record with several transactions in the run is taken once.
    M.Kennung = Rows.front().Kennung;
    for (const TJournalRecord& J : Rows)
      if (J.Kennung == M.Kennung && std::find(M.Ids.begin(), M.Ids.end(), J.BelegId) == M.Ids.end())
        M.Ids.push_back(J.BelegId);
    return M;
  }

  static std::string IdList(const std::set<long long>& Ids) {
    std::string S;
    for (long long Id : Ids) S += (S.empty() ? "" : ", ") + fw::IntToStr(Id);
    return S;
  }

  // The record whose reference (MandatsID) the entry names, for files the journal does not know.
  TMatch FromReference(const std::string& Reference, const TReportEntry& E) {
    TMatch M;
    // NOTPROVIDED is the usual SEPA placeholder for a payment without a reference, so searching
    // for it could hit unrelated records.
    if (Reference.empty() || Reference == "NOTPROVIDED") {
      M.Why = "die Datenbank kennt die Datei nicht, und die Zahlung nennt keine Referenz";
      return M;
    }
    // Kennung stays empty on this way, so PlanChanges cannot tell whether the record has been put
    // out again since and skips that test.
    TRows Rows = Query("SELECT ID, Betrag FROM BELEGE WHERE MandatsID = ? ORDER BY ID", {Text(Reference)});
    NarrowByAmount(Rows, E, [](const TRow& Row, bool& Has) {
      Has = !Row[1].IsNullOrEmpty();
      return Has ? CentsOfNumber(Row[1]) : 0;
    });
    if (Rows.empty()) {
      M.Why = "kein Beleg mit der Referenz " + Quoted(Reference);
    } else if (Rows.size() > 1) {
      std::set<long long> Ids;
      for (const TRow& Row : Rows) Ids.insert(Row[0].AsInt());
      M.Why = "mehrere Belege mit der Referenz " + Quoted(Reference) + " (" + IdList(Ids) + ")";
    } else {
      M.Ids.push_back(Rows.front()[0].AsInt());
    }
    return M;
  }

  TMatch MatchStatus(const TReportEntry& E) {
    const std::vector<TJournalRecord>& Runs = RunsOfMessage(E.MsgId);
    std::vector<TJournalRecord> Rows;
    for (const TJournalRecord& J : Runs) {
      // An entry for the whole message takes every block. For a block or payment, an empty
      // PmtInfId does not narrow the choice.
      if (E.Level != TReportLevel::Nachricht && !E.PmtInfId.empty() && J.PmtInfId != E.PmtInfId) continue;
      if (E.Level == TReportLevel::Zahlung && J.EndToEndId != E.EndToEndId) continue;
      // A message or a block is the one of the newest run.
      if (E.Level != TReportLevel::Zahlung && !Rows.empty() && J.Nr != Rows.front().Nr) continue;
      Rows.push_back(J);
    }
    // Once the journal knows the message, it alone decides: a payment it does not hold is reported
    // as unmatched and is not looked up by reference.
    if (!Runs.empty()) {
      TMatch M = FromJournal(std::move(Rows), E, E.Level == TReportLevel::Zahlung);
      if (M.Ids.empty() && M.Why.empty())
        M.Why = E.Level == TReportLevel::Block ? "die Datei hat keinen solchen Block"
                                               : "die Datei enth\xE4lt keine solche Zahlung";
      return M;
    }
    // Only a payment carries a reference that could lead to a record without the journal.
    if (E.Level == TReportLevel::Zahlung) return FromReference(E.EndToEndId, E);
    TMatch M;
    M.Why = "keine Ausgabe dieser Nachricht in der Datenbank";
    return M;
  }

  TMatch MatchReturn(const TReportEntry& E) {
    const bool HasEndToEnd = !E.EndToEndId.empty() && E.EndToEndId != "NOTPROVIDED";
    if (HasJournal_ && (HasEndToEnd || !E.MndtId.empty())) {
      std::vector<TJournalRecord> Rows;
      // The end-to-end reference is preferred as the search key, and the mandate serves when there
      // is none. Each further identifier the entry carries must agree below; one it lacks excludes
      // nothing.
      for (TJournalRecord& J : HasEndToEnd ? JournalRecords("b.EndToEndId = ?", {Text(E.EndToEndId)})
                                           : JournalRecords("b.MndtId = ?", {Text(E.MndtId)})) {
        // TRF is the ISO 20022 code for a credit transfer, which cannot be what a returned direct
        // debit refers to.
        if (J.Art == "TRF") continue;
        if (!E.MndtId.empty() && J.MndtId != E.MndtId) continue;
        if (!E.MsgId.empty() && J.MsgId != E.MsgId) continue;
        if (!E.PmtInfId.empty() && J.PmtInfId != E.PmtInfId) continue;
        Rows.push_back(std::move(J));
      }
      if (!Rows.empty()) return FromJournal(std::move(Rows), E, true);
    }
    // Reached without a usable journal or when no transaction of it fits, unlike in MatchStatus,
    // where a known message rules this way out. The mandate goes first, because the lookup is on
    // MandatsID.
    return FromReference(!E.MndtId.empty() ? E.MndtId : E.EndToEndId, E);
  }

  std::vector<TPlan> MatchEntries() {
    // Messages and blocks of which the report lists payments: when the message is not in the
    // journal, their payments are matched one by one and the summary entry has nothing to add.
    std::set<std::string> ListedMessages, ListedBlocks;
    for (const TReportEntry& E : R_.Entries)
      if (E.Level == TReportLevel::Zahlung && !E.StatusCode.empty()) {
        ListedMessages.insert(E.MsgId);
        // The line break separates the two identifiers, so that "A" with "BC" and "AB" with "C"
        // give different keys.
        ListedBlocks.insert(E.MsgId + '\n' + E.PmtInfId);
      }

    std::vector<TPlan> Plans;
    // Maps a record's ID to its index in Plans. An index stays right when the vector grows, where
    // a pointer would not.
    std::map<long long, size_t> PlanOf;
    for (size_t I = 0; I < R_.Entries.size(); ++I) {
      const TReportEntry& E = R_.Entries[I];
      const TMatch M = E.StatusCode.empty() ? MatchReturn(E) : MatchStatus(E);
      if (M.Ids.empty()) {
        const bool Summary = (E.Level == TReportLevel::Nachricht && ListedMessages.count(E.MsgId) > 0) ||
                             (E.Level == TReportLevel::Block && ListedBlocks.count(E.MsgId + '\n' + E.PmtInfId) > 0);
        // A summary is passed over silently only if the journal does not know the message. If it
        // does, the failed match is a real finding and is reported.
        if (Summary && RunsOfMessage(E.MsgId).empty()) continue;
        ++Unmatched_;
        AddLine(I, "Nicht zugeordnet (Zeile " + fw::IntToStr(E.Line) + "): " + WhatOf(E) + ": " + M.Why);
        continue;
      }
      const int Rank = E.Level == TReportLevel::Zahlung ? 2 : E.Level == TReportLevel::Block ? 1 : 0;
      for (long long Id : M.Ids) {
        const auto It = PlanOf.find(Id);
        // For a record named by a block entry (1), a later message entry (0) changes nothing,
        // while a payment entry (2) takes over; between equal ranks the later entry wins. The plan
        // keeps its place in the list, so each record is still written at most once.
        if (It == PlanOf.end()) {
          PlanOf.emplace(Id, Plans.size());
          Plans.push_back({Id, I, Rank, M.Kennung});
        } else if (Rank >= Plans[It->second].Rank) {
          // A later or narrower answer about the same record replaces the earlier one.
          Plans[It->second].Entry = I;
          Plans[It->second].Rank = Rank;
          Plans[It->second].Kennung = M.Kennung;
        }
      }
    }
    return Plans;
  }

  // --- the changes

  std::string SelectRecordSql() const {
    // PlanChanges and WriteChange read these columns by position, 0 for ID to 8 for SEPA_Ausgabe.
    // NULL stands in for each missing column so that the positions hold.
    std::string Sql = "SELECT ID, Name, Gebucht";
    for (const char* C : {kColumnStatus, kColumnGrund, kColumnRueckmeldung, kColumnNameBank})
      Sql += ", " + (HasAnswerColumn(C) ? std::string(C) : std::string("NULL"));
    Sql += HasChangeLog_ ? ", NVX_CHANGE_LOG" : ", NULL";
    Sql += HasAusgabe_ ? ", SEPA_Ausgabe" : ", NULL";
    return Sql + " FROM BELEGE WHERE ID = ?";
  }

  bool HasAnswerColumn(const char* C) const {
    return std::find(MissingAnswerColumns_.begin(), MissingAnswerColumns_.end(), C) == MissingAnswerColumns_.end();
  }

  std::vector<TChange> PlanChanges(const std::vector<TPlan>& Plans) {
    std::vector<TChange> Changes;
    const std::string Sql = SelectRecordSql();
    for (const TPlan& Plan : Plans) {
      const TReportEntry& E = R_.Entries[Plan.Entry];
      const TRows Rows = Query(Sql, {Int(Plan.Id)});
      if (Rows.empty()) {
        ++Unmatched_;
        AddLine(Plan.Entry, "Nicht zugeordnet (Zeile " + fw::IntToStr(E.Line) + "): " + WhatOf(E) + ": der Beleg " +
                                fw::IntToStr(Plan.Id) + " ist nicht mehr in BELEGE");
        continue;
      }
      const TRow& Row = Rows.front();
      const std::string Ausgabe = Row[8].AsString();
      // The test needs both identifiers: the run the answer belongs to and the one the record
      // carries now. If either is empty, the answer is applied.
      if (!Plan.Kennung.empty() && !Ausgabe.empty() && Ausgabe != Plan.Kennung) {
        // Marked again by a later run: this answer is about a file that is no longer the record's.
        AddLine(Plan.Entry, "Beleg " + fw::IntToStr(Plan.Id) +
                                ": die R\xFC"
                                "ckmeldung gilt der Ausgabe " +
                                Plan.Kennung + "; der Beleg ist seitdem mit der Ausgabe " + Ausgabe +
                                " erneut ausgegeben und bleibt unver\xE4ndert");
        continue;
      }
      TChange C;
      C.Id = Plan.Id;
      C.Entry = Plan.Entry;
      C.Old = Row;
      C.From.Name = Row[1].AsString();
      C.From.Gebucht = !Row[2].IsNullOrEmpty() && Row[2].AsBool();
      C.From.Status = Row[3].AsString();
      C.From.Grund = Row[4].AsString();
      C.From.Rueckmeldung = DateKey(Row[5]);
      C.From.NameBank = Row[6].AsString();
      // Starting from a copy makes everything the answer does not touch compare as equal, so it is
      // neither written nor logged.
      C.To = C.From;
      C.To.Status = StatusText(E.Status);
      C.To.Grund = GrundOf(E);
      C.Rueckmeldung = E.Datum;
      C.To.Rueckmeldung = E.Datum != 0 ? fw::FormatDateTime("yyyymmddhhnnss", E.Datum) : std::string();
      // Other answers leave the bank's name from an earlier check in place. A payee check without
      // a name clears it.
      if (IsPayeeCheck(E.StatusCode)) C.To.NameBank = E.BankName.substr(0, kNameBankLength);
      // Only a rejection opens a booked record again. A returned payment leaves Gebucht as it is,
      // since it had been carried out.
      if (E.Status == TReportStatus::Abgelehnt && C.From.Gebucht) {
        C.To.Gebucht = false;
        C.Reopened = true;
      }
      // The question is put while planning, before Write begins its transaction, so no transaction
      // stays open while an answer is awaited. Without a TakeName callback the name is left alone.
      if (E.StatusCode == "RVMC" && !C.To.NameBank.empty() && C.To.NameBank != C.From.Name && O_.TakeName) {
        if (NameSize_ > 0 && C.To.NameBank.size() > static_cast<size_t>(NameSize_)) {
          AddLine(Plan.Entry, "Beleg " + fw::IntToStr(Plan.Id) + ": der Name der Bank " + Quoted(C.To.NameBank) +
                                  " ist l\xE4nger als die Spalte Name (" + fw::IntToStr(NameSize_) +
                                  " Zeichen) und wird nicht \xFC"
                                  "bernommen");
        } else if (O_.TakeName(TNameQuestion{Plan.Id, C.From.Name, C.To.NameBank})) {
          C.To.Name = C.To.NameBank;
          C.NameTaken = true;
        }
      }
      // Reading the same report again arrives at the same values; such a record is not written,
      // and it does not count towards Changed.
      const TValues& F = C.From;
      const TValues& T = C.To;
      if (F.Name == T.Name && F.Status == T.Status && F.Grund == T.Grund && F.Rueckmeldung == T.Rueckmeldung &&
          F.NameBank == T.NameBank && F.Gebucht == T.Gebucht)
        continue;  // read before: nothing new
      Changes.push_back(std::move(C));
    }
    return Changes;
  }

  // Speaks of changes as done, which holds because Write calls it after the commit. The record is
  // named by its old name, even when the bank's name has replaced it.
  std::string LineOf(const TChange& C) const {
    const TReportEntry& E = R_.Entries[C.Entry];
    std::string L = "Beleg " + fw::IntToStr(C.Id) + " (" + C.From.Name + "): " + C.To.Status;
    if (!C.To.Grund.empty()) L += ", " + C.To.Grund;
    if (E.StatusCode == "RVMC" && !C.To.NameBank.empty()) L += ", Name bei der Bank " + Quoted(C.To.NameBank);
    if (C.Reopened)
      L += "; wieder offen (Gebucht zur\xFC"
           "ckgesetzt), die n\xE4"
           "chste Ausgabe nimmt ihn mit";
    if (E.Status == TReportStatus::Zurueckgegeben)
      L += "; bleibt ausgef\xFChrt und wird nicht erneut eingezogen, bis der Status gel\xF6scht ist";
    if (C.NameTaken) L += "; Name " + Quoted(C.From.Name) + " durch den der Bank ersetzt";
    return L;
  }

  void AddColumns(bool ChangeLog) {
    const fw::ado::TDialect D = P_->Dialect();
    const std::string Memo = D == fw::ado::TDialect::MySql ? "LONGTEXT" : D == fw::ado::TDialect::Jet ? "MEMO" : "TEXT";
    auto Add = [this](const std::string& Column, const std::string& Type) {
      // The column is noted after the statement has succeeded, so DropAddedColumns removes none
      // that this reading did not create.
      P_->Execute("ALTER TABLE BELEGE ADD " + Column + " " + Type, {});
      AddedColumns_.push_back(Column);
    };
    for (const std::string& C : MissingAnswerColumns_) {
      if (C == kColumnStatus) Add(C, "VARCHAR(30)");
      if (C == kColumnGrund) Add(C, "VARCHAR(" + fw::IntToStr(static_cast<long long>(kGrundLength)) + ")");
      if (C == kColumnRueckmeldung) Add(C, "DATETIME");
      if (C == kColumnNameBank) Add(C, "VARCHAR(" + fw::IntToStr(static_cast<long long>(kNameBankLength)) + ")");
    }
    MissingAnswerColumns_.clear();
    // The old name is kept in the record's change history.
    if (ChangeLog && !HasChangeLog_) {
      Add(kColumnChangeLog, Memo);
      HasChangeLog_ = true;
    }
  }

  // A reading that fails takes the columns it added away again, so that the table is as it was.
  // When the connection is gone they stay, empty.
  void DropAddedColumns() noexcept {
    // Goes backwards through the columns added and tries each by itself, so that one failure does
    // not keep the others from being dropped.
    for (auto It = AddedColumns_.rbegin(); It != AddedColumns_.rend(); ++It) {
      try {
        P_->Execute("ALTER TABLE BELEGE DROP COLUMN " + *It, {});
      } catch (const fw::Exception&) {
        // Left as it is: an empty column does no harm, and the next reading uses it.
      }
    }
    AddedColumns_.clear();
  }

  void Write(std::vector<TChange>& Changes) {
    bool NameTaken = false;
    for (const TChange& C : Changes) NameTaken = NameTaken || C.NameTaken;
    try {
      // A server commits a change of the table's structure at once; the rows follow in one
      // transaction.
      AddColumns(NameTaken);
    } catch (const fw::Exception& Ex) {
      DropAddedColumns();
      throw fw::Exception(
          "Die R\xFC"
          "ckmeldung " +
          FileName_ +
          " ist nicht eingelesen: die Spalten Status, Grund, Rueckmeldung und Name_Bank lassen sich "
          "in BELEGE nicht anlegen (" +
          Ex.Message + ").");
    }
    // Taken once, so that all log entries of this reading carry the same time.
    const fw::TDateTime Now = fw::Now();
    P_->BeginTrans();
    try {
      // All records share one transaction: if one update fails, none of the changes remains and
      // the report can be read again as a whole.
      for (const TChange& C : Changes) WriteChange(C, Now);
      P_->CommitTrans();
    } catch (const fw::Exception& Ex) {
      // A rollback that fails as well must not hide the first error, whose message is the one
      // passed on.
      try {
        P_->RollbackTrans();
      } catch (const fw::Exception&) {
        // The connection is gone: the server has dropped the transaction with it.
      }
      // Comes after the rollback, so that the columns are dropped outside the transaction.
      DropAddedColumns();
      throw fw::Exception(
          "Die R\xFC"
          "ckmeldung " +
          FileName_ + " ist nicht eingelesen, die Datenbank bleibt unver\xE4ndert: " + Ex.Message);
    }
    // Left until after the commit, so that no line reports a change that was rolled back.
    for (const TChange& C : Changes) AddLine(C.Entry, LineOf(C));
  }

  void WriteChange(const TChange& C, fw::TDateTime Now) {
    std::string Set;
    std::vector<TBindValue> Values;
    std::vector<NVXQuery::TChangeLogValue> Logged;
    // Adds a column to the statement, the log and the bound values in one step, which keeps
    // placeholders and values in the same order. The new value is read for the log before it is
    // moved away.
    auto Column = [&](const char* Name, const fw::Variant& Old, TBindValue New, bool IsBoolean = false) {
      Set += (Set.empty() ? "" : ", ") + std::string(Name) + " = ?";
      Logged.push_back({Name, false, IsBoolean, fw::VarToStr(Old), fw::VarToStr(New.Value)});
      Values.push_back(std::move(New));
    };
    const TValues& F = C.From;
    const TValues& T = C.To;
    if (F.Name != T.Name) Column("Name", C.Old[1], Text(T.Name));
    if (F.Gebucht != T.Gebucht) Column("Gebucht", C.Old[2], {"", fw::Variant(T.Gebucht), fw::ftBoolean}, true);
    if (F.Status != T.Status) Column(kColumnStatus, C.Old[3], TextOrNull(T.Status));
    if (F.Grund != T.Grund) Column(kColumnGrund, C.Old[4], TextOrNull(T.Grund));
    if (F.Rueckmeldung != T.Rueckmeldung)
      Column(kColumnRueckmeldung, C.Old[5],
             C.Rueckmeldung != 0 ? TBindValue{"", fw::Variant::FromDateTime(C.Rueckmeldung), fw::ftDateTime}
                                 : TBindValue{"", fw::Variant::Null(), fw::ftDateTime});
    if (F.NameBank != T.NameBank) Column(kColumnNameBank, C.Old[6], TextOrNull(T.NameBank));
    // PlanChanges passes on only records with at least one difference, so Set is not empty here
    // and the leading comma below is right.
    if (HasChangeLog_) {
      std::string Log;
      if (NVXQuery::ComposeChangeLog(false, C.Old[7].AsString(), Logged, true, Now, Log)) {
        Set += ", NVX_CHANGE_LOG = ?";
        Values.push_back({"", fw::Variant(Log), fw::ftMemo});
      }
    }
    // The ID belongs to the last placeholder, in the WHERE clause, so it has to be added after all
    // the columns.
    Values.push_back(Int(C.Id));
    P_->Execute("UPDATE BELEGE SET " + Set + " WHERE ID = ?", Values);
  }

  void AddLine(size_t Entry, std::string Line) { Lines_.emplace_back(Entry, std::move(Line)); }

  const TBankReport& R_;
  const std::string& FileName_;
  const TAnswerOptions& O_;
  std::unique_ptr<fw::ado::TProvider> P_;
  bool HasJournal_ = false, HasAusgabe_ = false, HasChangeLog_ = false;
  int NameSize_ = 0;
  std::vector<std::string> MissingAnswerColumns_;
  // Lets a failed reading tell its own columns from those that were there before.
  std::vector<std::string> AddedColumns_;  // by this reading
  std::map<std::string, std::vector<TJournalRecord>> ByMessage_;
  // The index of the entry and its text; Run sorts by the index and passes on the text.
  std::vector<std::pair<size_t, std::string>> Lines_;
  int Unmatched_ = 0;
};

}  // namespace

TAnswerResult ApplyBankReport(const TBankReport& Report, const std::string& FileName, const TAnswerOptions& Options) {
  // The object lives for this one expression, so the references it keeps to the arguments stay
  // valid throughout.
  return TApplier(Report, FileName, Options).Run();
}

bool IsFailedStatusText(const std::string& Status) {
  // Compares with the exact texts that PlanChanges stores in Status. If StatusText changes its
  // wording, records written with the old wording are no longer recognized here.
  for (TReportStatus S : {TReportStatus::Abgelehnt, TReportStatus::Zurueckgegeben, TReportStatus::EmpfaengerPasstNicht})
    if (Status == StatusText(S)) return true;
  return false;
}

}  // namespace nvx_SEPA
