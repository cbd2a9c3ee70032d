#include "sepa/PaymentRun.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/Provider.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/Field.h"
#include "iban/NVX_IBAN.h"
#include "iban/NVX_Konto.h"
#include "sepa/SepaDates.h"
#include "sepa/SepaLetters.h"
#include "sepa/nvx_SEPA_Status.h"

namespace nvx_SEPA {

namespace {

using fw::ado::TBindValue;
using fw::ado::TDialect;
using TRows = std::vector<std::vector<fw::Variant>>;

// The columns of BELEGE the window's set-up reads.
constexpr const char* kWindowColumns[] = {
    "ID",     "Name",   "IBAN", "BIC",   "MandatsID", "Verwendungszweck1", "Verwendungszweck2",
    "Betrag", "Termin", "Tage", "Datum", "Gebucht",   "Lastschriftart",    "Mandatsdatum",
    "Name2",  "IBAN2",  "BIC2"};

// Journal states (SEPA_AUSGABEN.Status).
constexpr const char* kBegun = "begonnen";
constexpr const char* kFileReady = "Datei";
constexpr const char* kMarked = "markiert";
constexpr const char* kWritten = "geschrieben";
constexpr const char* kRolledBack = "zurueckgenommen";
constexpr const char* kDropped = "verworfen";

// Rows read per page: the data set of a page is freed before the next one is read, so that a
// million rows are not held twice (as rows and as records).
constexpr int kPageRows = 20000;
// Transactions recorded per INSERT in the journal's record table.
constexpr int kRecordsPerInsert = 50;
// The part of the file at each end the check value covers.
constexpr size_t kCheckedEnd = 64 * 1024;

TBindValue Text(const std::string& V) { return {"", fw::Variant(V), fw::ftString}; }
TBindValue Int(long long V) { return {"", fw::Variant(V), fw::ftLargeint}; }
TBindValue Bool(bool V) { return {"", fw::Variant(V), fw::ftBoolean}; }
TBindValue When(fw::TDateTime V) { return {"", fw::Variant::FromDateTime(V), fw::ftDateTime}; }
TBindValue NullText() { return {"", fw::Variant::Null(), fw::ftString}; }

std::string Plural(long long N, const char* One, const char* Many) {
  return fw::IntToStr(N) + " " + (N == 1 ? One : Many);
}

const char* KindName(int Kind) {
  return Kind == skUeberweisung     ? "\xDC"
                                      "berweisung"
         : Kind == skLastschriftB2B ? "Firmenlastschrift (B2B)"
                                    : "Basislastschrift (CORE)";
}

const char* InstrumentOf(int Kind) {
  return Kind == skUeberweisung ? "TRF" : Kind == skLastschriftB2B ? "B2B" : "CORE";
}

// The cents of the amount as the document writes it; 0 for an amount it cannot hold (the warnings
// name it, and such a run does not mark).
long long WrittenCents(double Betrag) {
  long long Cents = 0;
  return AmountCents(Betrag, Cents) ? Cents : 0;
}

// FNV-1a, 64 bits, as 16 hex digits.
struct TCheckValue {
  unsigned long long H = 14695981039346656037ull;
  void Add(std::string_view B) {
    for (unsigned char C : B) {
      H ^= C;
      H *= 1099511628211ull;
    }
  }
  std::string Hex() const {
    char Buf[17];
    std::snprintf(Buf, sizeof Buf, "%016llx", H);
    return Buf;
  }
};

std::string CheckValueOf(std::string_view Head, std::string_view Tail, unsigned long long Size) {
  TCheckValue V;
  V.Add(Head);
  V.Add(Tail);
  V.Add(std::to_string(Size));
  return V.Hex();
}

// The check value of the document, over the same ends of the file.
std::string CheckValueOf(std::string_view Doc) {
  const size_t Head = std::min(Doc.size(), kCheckedEnd);
  const size_t Tail = std::min(Doc.size() - Head, kCheckedEnd);
  return CheckValueOf(Doc.substr(0, Head), Doc.substr(Doc.size() - Tail), Doc.size());
}

// Whether the file at Path is the one with Size bytes and that check value.
bool FileMatches(const std::string& Path, unsigned long long Size, const std::string& Check) {
  struct stat St {};
  if (Path.empty() || stat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return false;
  if (static_cast<unsigned long long>(St.st_size) != Size) return false;
  std::FILE* F = std::fopen(Path.c_str(), "rb");
  if (F == nullptr) return false;
  const size_t HeadLen = static_cast<size_t>(std::min<unsigned long long>(Size, kCheckedEnd));
  const size_t TailLen = static_cast<size_t>(std::min<unsigned long long>(Size - HeadLen, kCheckedEnd));
  std::string Head(HeadLen, '\0'), Tail(TailLen, '\0');
  bool Ok = std::fread(Head.data(), 1, HeadLen, F) == HeadLen;
  if (Ok && TailLen > 0)
    Ok = fseeko(F, static_cast<off_t>(Size - TailLen), SEEK_SET) == 0 &&
         std::fread(Tail.data(), 1, TailLen, F) == TailLen;
  std::fclose(F);
  return Ok && CheckValueOf(Head, Tail, Size) == Check;
}

std::string HostName() {
  char Buf[256] = {};
  if (gethostname(Buf, sizeof Buf - 1) != 0) return {};
  return Buf;
}

std::string BootId() {
  std::FILE* F = std::fopen("/proc/sys/kernel/random/boot_id", "rb");
  if (F == nullptr) return {};
  char Buf[64] = {};
  const size_t N = std::fread(Buf, 1, sizeof Buf - 1, F);
  std::fclose(F);
  return fw::Trim(std::string_view(Buf, N));
}

// Whether the process that began a journal entry has ended. A process of another computer cannot
// be asked: its entry counts as running.
bool RunEnded(long long Pid, const std::string& Host, const std::string& Boot) {
  if (Host != HostName()) return false;
  if (Boot != BootId()) return true;
  if (Pid <= 0 || Pid == getpid()) return Pid <= 0;
  return kill(static_cast<pid_t>(Pid), 0) != 0 && errno == ESRCH;
}

// A path for the journal, absolute so that a run in another folder finds the file: the file
// system's bytes as Windows-1252 text when they are UTF-8 that Windows-1252 holds (what the user
// typed), else the bytes themselves.
std::string PathForJournal(const std::string& Path) {
  std::error_code Ec;
  std::string Native = std::filesystem::absolute(Path, Ec).lexically_normal().string();
  if (Ec) Native = Path;
  const std::string Text = fw::Utf8ToCp1252(Native);
  return fw::Cp1252ToUtf8(Text) == Native ? Text : Native;
}
// The names a journal path may stand for (PathForJournal cannot say which form it took).
std::vector<std::string> PathsOfJournal(const std::string& Stored) {
  std::vector<std::string> P{fw::Cp1252ToUtf8(Stored)};
  if (P.front() != Stored) P.push_back(Stored);
  return P;
}

// What a busy record is: one that carries the id of a run that has neither finished nor been
// rolled back.
const std::string kBusy = std::string("(") + kColumnAusgabe + " IS NOT NULL AND " + kColumnAusgabe +
                          " IN (SELECT Kennung FROM " + kJournalTable +
                          " WHERE Kennung IS NOT NULL AND Status IN ('begonnen', 'Datei')))";
const std::string kNotBusy = "NOT " + kBusy;

std::string Quoted(const std::string& S) {
  std::string Q = "'";
  for (char C : S) {
    if (C == '\'') Q += '\'';
    Q += C;
  }
  return Q + "'";
}

// The columns of Table, from a query on it (the catalog of a server may answer for its other
// databases too); false when the table cannot be read.
bool ColumnsOf(fw::ado::TProvider& P, const char* Table, std::vector<std::string>& Names) {
  Names.clear();
  try {
    const auto Cursor = P.Execute(std::string("SELECT * FROM ") + Table + " WHERE 1 = 0", {});
    for (const fw::ado::TColumnInfo& C : Cursor->Columns()) Names.push_back(C.Name);
  } catch (const fw::Exception&) {
    return false;
  }
  return true;
}

}  // namespace

// The payment database: one connection for the whole run.
struct TPaymentRun::TDb {
  fw::TADOConnection Con{nullptr};

  explicit TDb(const std::string& ConnectionString) {
    Con.SetConnectionString(ConnectionString);
    Con.Open();
  }
  fw::ado::TProvider& P() { return *Con.Provider(); }
  TDialect Dialect() { return P().Dialect(); }

  long long Exec(const std::string& Sql, const std::vector<TBindValue>& Values = {}) {
    return P().Execute(Sql, Values)->RowsAffected();
  }
  TRows Query(const std::string& Sql, const std::vector<TBindValue>& Values = {}) {
    auto C = P().Execute(Sql, Values);
    TRows Rows;
    std::vector<fw::Variant> Row;
    while (C->Fetch(Row)) Rows.push_back(Row);
    return Rows;
  }

  // Runs Step in one transaction; an error rolls it back and is raised.
  template <class F>
  void InTransaction(F&& Step) {
    Con.BeginTrans();
    try {
      Step();
      Con.CommitTrans();
    } catch (...) {
      if (Con.InTransaction()) Con.RollbackTrans();
      throw;
    }
  }

  // Serialises the claims and recoveries of runs: the embedded engine writes one transaction at
  // a time anyway; a server is asked for a named lock that ends with the connection.
  class TLock {
   public:
    explicit TLock(TDb& Db) : Db_(Db) {
      if (Db_.Dialect() != TDialect::MySql) return;
      const TRows R = Db_.Query("SELECT GET_LOCK('nvx_sepa_ausgaben', 60)");
      if (R.empty() || R[0].empty() || R[0][0].IsNullOrEmpty() || R[0][0].AsInt() != 1)
        throw fw::Exception(
            "Eine andere SEPA-Ausgabe h\xE4lt die Datenbank seit einer Minute besetzt; bitte sp\xE4ter noch einmal.");
      Held_ = true;
    }
    ~TLock() {
      if (!Held_) return;
      try {
        Db_.Query("SELECT RELEASE_LOCK('nvx_sepa_ausgaben')");
      } catch (const fw::Exception&) {
        // The server drops the lock with the connection, which ends with the run.
      }
    }
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

   private:
    TDb& Db_;
    bool Held_ = false;
  };

  // Column types of the dialect.
  std::string IdentityType() {
    switch (Dialect()) {
      case TDialect::MySql:
        return "INT AUTO_INCREMENT PRIMARY KEY";
      case TDialect::SqlServer:
        return "INT IDENTITY PRIMARY KEY";
      default:
        return "COUNTER PRIMARY KEY";
    }
  }
  std::string BooleanType() {
    switch (Dialect()) {
      case TDialect::MySql:
        return "TINYINT(1)";
      case TDialect::SqlServer:
        return "BIT";
      default:
        return "YESNO";
    }
  }
  std::string BigType() { return Dialect() == TDialect::Jet ? "INTEGER" : "BIGINT"; }

  bool HasTable(const char* Name) {
    std::vector<std::string> Columns;
    return ColumnsOf(P(), Name, Columns);
  }

  // Creates the journal's tables that are missing. Two runs creating them at once: the one that
  // comes second finds them there.
  void EnsureJournal() {
    auto Create = [this](const char* Name, const std::string& Sql) {
      if (HasTable(Name)) return;
      try {
        Exec(Sql);
      } catch (const fw::Exception&) {
        if (!HasTable(Name)) throw;
      }
    };
    Create(kJournalTable, std::string("CREATE TABLE ") + kJournalTable + " (Nr " + IdentityType() +
                              ", Kennung VARCHAR(35) UNIQUE, MsgId VARCHAR(35), Art VARCHAR(4), Format VARCHAR(4), "
                              "Datei VARCHAR(255), Zeit DATETIME, Anzahl INTEGER, Summe " +
                              BigType() + ", Markieren " + BooleanType() +
                              ", Status VARCHAR(20), Prozess INTEGER, Rechner VARCHAR(255), Systemstart VARCHAR(64), "
                              "Tempdatei VARCHAR(255), Groesse " +
                              BigType() + ", Pruefsumme VARCHAR(16))");
    Create(kJournalRecordsTable, std::string("CREATE TABLE ") + kJournalRecordsTable +
                                     " (Kennung VARCHAR(35) NOT NULL, BelegID INTEGER NOT NULL, PmtInfId VARCHAR(35), "
                                     "EndToEndId VARCHAR(35), MndtId VARCHAR(35), Betrag " +
                                     BigType() + ", PRIMARY KEY (Kennung, BelegID))");
  }
};

const char* BelegartOf(int Kind) { return Kind == skUeberweisung ? "U" : "L"; }

namespace {

bool Contains(const std::vector<std::string>& Names, const char* Name) {
  for (const std::string& N : Names)
    if (fw::SameText(N, Name)) return true;
  return false;
}

// The columns of BELEGE; a database without the table, or a table without the window's columns,
// is a German error naming what is missing.
std::vector<std::string> BelegeColumns(fw::ado::TProvider& P) {
  std::vector<std::string> Names;
  if (!ColumnsOf(P, "BELEGE", Names)) {
    bool Listed = false;
    for (const std::string& T : P.TableNames())
      if (fw::SameText(T, "BELEGE")) Listed = true;
    if (!Listed)
      throw fw::Exception(
          "Die Datenbank enth\xE4lt keine Tabelle BELEGE (sepatool beispieldatenbank PFAD legt eine "
          "Beispieldatenbank an).");
    P.Execute("SELECT * FROM BELEGE WHERE 1 = 0", {});  // the database's own error
  }
  std::string Missing;
  for (const char* C : kWindowColumns)
    if (!Contains(Names, C)) Missing += std::string(Missing.empty() ? "" : ", ") + C;
  if (!Missing.empty()) throw fw::Exception("Der Tabelle BELEGE fehlen die Spalten " + Missing + ".");
  return Names;
}

// Marking a document's records as executed: Gebucht and Datum, and for a direct debit the columns
// of a mandate's amendment that BELEGE has are cleared (the amended mandate is the current one now).
// The statement takes Executed, the date, false when it clears Bankwechsel, and the Kennung.
std::string MarkSql(const std::vector<std::string>& Columns, bool DirectDebit, std::vector<TBindValue>& Values,
                    fw::TDateTime Day, const std::string& Kennung) {
  std::string Sql = "UPDATE BELEGE SET Gebucht = ?, Datum = ?";
  Values = {Bool(true), When(Day)};
  if (DirectDebit) {
    for (const char* C : {"MandatsID_alt", "GlaeubigerID_alt", "IBAN_alt"})
      if (Contains(Columns, C)) Sql += std::string(", ") + C + " = NULL";
    if (Contains(Columns, "Bankwechsel")) {
      Sql += ", Bankwechsel = ?";
      Values.push_back(Bool(false));
    }
  }
  Values.push_back(Text(Kennung));
  return Sql + " WHERE " + kColumnAusgabe + " = ?";
}

}  // namespace

std::vector<std::string> MissingPaymentColumns(const std::string& ConnectionString) {
  fw::TADOConnection Con(nullptr);
  Con.SetConnectionString(ConnectionString);
  Con.Open();
  const std::vector<std::string> Names = BelegeColumns(*Con.Provider());
  std::vector<std::string> Missing;
  for (const char* C : {kColumnBelegart, kColumnAusgabe})
    if (!Contains(Names, C)) Missing.emplace_back(C);
  return Missing;
}

std::vector<std::string> AddPaymentColumns(const std::string& ConnectionString) {
  const std::vector<std::string> Missing = MissingPaymentColumns(ConnectionString);
  fw::TADOConnection Con(nullptr);
  Con.SetConnectionString(ConnectionString);
  Con.Open();
  for (const std::string& C : Missing) {
    const std::string Type = C == kColumnBelegart ? "VARCHAR(1)" : "VARCHAR(35)";
    long long Affected = 0;
    Con.Execute("ALTER TABLE BELEGE ADD " + C + " " + Type, Affected);
  }
  return Missing;
}

TPaymentRun::TPaymentRun(TNVX_SEPA& S, TPaymentRunOptions Options) : S_(S), O_(std::move(Options)) {}

TPaymentRun::~TPaymentRun() {
  if (JournalNr_ != 0 && !Written_) Abandon(Claimed_ ? kRolledBack : kDropped);
}

int TPaymentRun::Count() const { return S_.PaymentCount(); }

void TPaymentRun::Abandon(const char* Status) noexcept {
  try {
    Db_->InTransaction([&] {
      if (Db_->Exec(std::string("UPDATE ") + kJournalTable + " SET Status = ? WHERE Nr = ? AND Status = ?",
                    {Text(Status), Int(JournalNr_), Text(kBegun)}) == 1 &&
          Claimed_)
        Db_->Exec(std::string("UPDATE BELEGE SET ") + kColumnAusgabe + " = NULL WHERE " + kColumnAusgabe + " = ?",
                  {Text(Kennung_)});
    });
  } catch (const fw::Exception&) {
    // The entry stays "begonnen"; the next run takes it back once this process has ended.
  }
}

bool TPaymentRun::Prepare() {
  if (O_.Mark && O_.OutputFile.empty())
    throw fw::Exception("Markiert wird nur, was in eine Datei geschrieben ist (die Datei fehlt).");
  // The columns of BELEGE; the booking choice stays the caller's.
  const bool BatchBooking = S_.Kontoauszug_Sammler;
  UseBelegeColumns(S_);
  S_.Kontoauszug_Sammler = BatchBooking;
  // Each record keeps its own sender; the component's is the first record's.
  S_.Field_Name2 = "Name2";
  S_.Field_IBAN2 = "IBAN2";
  S_.Field_BIC2 = "BIC2";
  S_.Format = O_.Format;
  S_.GlaeubigerID = O_.GlaeubigerID;
  S_.ClearPayments();
  Db_ = std::make_unique<TDb>(O_.ConnectionString);
  Columns_ = BelegeColumns(Db_->P());
  const std::vector<std::string>& Columns = Columns_;
  HasKindColumn_ = Contains(Columns, kColumnBelegart);
  HasAusgabeColumn_ = Contains(Columns, kColumnAusgabe);
  HasStatusColumn_ = Contains(Columns, "Status");
  if (O_.Mark && !HasAusgabeColumn_) {
    // The column that ties a marked record to its file: the run keeps it itself.
    try {
      Db_->Exec(std::string("ALTER TABLE BELEGE ADD ") + kColumnAusgabe + " VARCHAR(35)");
    } catch (const fw::Exception&) {
      std::vector<std::string> Now;
      if (!ColumnsOf(Db_->P(), "BELEGE", Now) || !Contains(Now, kColumnAusgabe)) throw;  // not a run beside us
    }
    HasAusgabeColumn_ = true;
    Notes_.push_back(std::string("Die Spalte ") + kColumnAusgabe +
                     " (die Ausgabe, die einen Beleg markiert hat) ist in BELEGE angelegt.");
  }
  Db_->EnsureJournal();
  Recover();
  ChooseRows();
  if (!Nothing_.empty()) return false;
  Begin();
  if (!Nothing_.empty()) return false;
  ReadRows();
  if (S_.Payments().empty()) {
    Nothing_ = O_.All ? "keine Belege zu schreiben" : "kein Beleg mit der ID " + fw::IntToStr(O_.Id) + " in BELEGE";
    return false;
  }
  if (O_.AdjustDates)
    for (std::string& Note : nvx_SEPA::AdjustDates(S_, Kind_)) Notes_.push_back(std::move(Note));
  if (O_.BeforeWarnings) O_.BeforeWarnings();
  CollectWarnings();
  return true;
}

void TPaymentRun::Recover() {
  const TRows Open = Db_->Query(
      std::string("SELECT Nr, Kennung, Status, Markieren, Prozess, Rechner, Systemstart, Datei, Tempdatei, Groesse, "
                  "Pruefsumme, Zeit, Art FROM ") +
      kJournalTable + " WHERE Status IN ('begonnen', 'Datei') ORDER BY Nr");
  for (const std::vector<fw::Variant>& E : Open) {
    if (!RunEnded(E[4].IsNullOrEmpty() ? 0 : E[4].AsInt(), E[5].AsString(), E[6].AsString())) continue;
    const long long Nr = E[0].AsInt();
    const std::string Kennung = E[1].AsString(), Status = E[2].AsString();
    const bool Mark = !E[3].IsNullOrEmpty() && E[3].AsBool();
    const std::string File = E[7].AsString(), Temp = E[8].AsString();
    const fw::TDateTime Begun = E[11].IsNullOrEmpty() ? fw::Date() : E[11].AsDateTime();
    TDb::TLock Lock(*Db_);
    // The file is in place when its temporary file is gone and the file under its name is the
    // one recorded; the rename is the moment the document came into being.
    bool Complete = false;
    std::string Shown = File;
    if (Status == kFileReady && !E[9].IsNullOrEmpty()) {
      bool TempLeft = false;
      for (const std::string& T : PathsOfJournal(Temp))
        if (!Temp.empty() && fw::FileExists(T)) TempLeft = true;
      if (!TempLeft)
        for (const std::string& F : PathsOfJournal(File))
          if (FileMatches(F, static_cast<unsigned long long>(E[9].AsInt()), E[10].AsString())) Complete = true;
    }
    long long Records = 0;
    bool Mine = false;
    Db_->InTransaction([&] {
      Mine = Db_->Exec(std::string("UPDATE ") + kJournalTable + " SET Status = ? WHERE Nr = ? AND Status = ?",
                       {Text(Complete ? (Mark ? kMarked : kWritten) : kRolledBack), Int(Nr), Text(Status)}) == 1;
      if (!Mine || !HasAusgabeColumn_) return;
      if (Complete && Mark) {
        std::vector<TBindValue> Values;
        const std::string Sql = MarkSql(Columns_, E[12].AsString() != "TRF", Values, std::floor(Begun), Kennung);
        Records = Db_->Exec(Sql, Values);
      } else if (!Complete)
        Records =
            Db_->Exec(std::string("UPDATE BELEGE SET ") + kColumnAusgabe + " = NULL WHERE " + kColumnAusgabe + " = ?",
                      {Text(Kennung)});
      if (!Complete)
        Db_->Exec(std::string("DELETE FROM ") + kJournalRecordsTable + " WHERE Kennung = ?", {Text(Kennung)});
    });
    if (!Mine) continue;  // another run took it meanwhile
    for (const std::string& T : PathsOfJournal(Temp))
      if (!Temp.empty()) std::remove(T.c_str());
    const std::string Named = "Die unterbrochene Ausgabe " + Kennung;
    if (Complete && Mark)
      Notes_.push_back(Named + " (Datei " + Shown + ") ist abgeschlossen: " +
                       Plural(Records, "Beleg ist", "Belege sind") + " jetzt als ausgef\xFChrt markiert.");
    else if (Complete)
      Notes_.push_back(Named + " (Datei " + Shown + ") war fertig geschrieben; sie ist jetzt vermerkt.");
    else if (Records > 0)
      Notes_.push_back(Named +
                       " ist zur\xFC"
                       "ckgenommen: es gibt keine Datei von ihr, " +
                       Plural(Records, "Beleg ist", "Belege sind") + " wieder offen.");
    else
      Notes_.push_back(Named +
                       " ist zur\xFC"
                       "ckgenommen: es gibt keine Datei von ihr.");
  }
}

void TPaymentRun::ChooseRows() {
  // The rows the call names, before the kind rules.
  std::string Where = O_.All ? std::string("1 = 1") : "ID = " + fw::IntToStr(O_.Id);
  const bool Open = O_.OnlyOpen;
  if (Open) Where += " AND (Gebucht IS NULL OR Gebucht = 0)";
  // A direct debit the payer's bank returned is not collected again by itself, even when it is
  // open again: the user decides, and clears its status.
  if (Open && HasStatusColumn_) {
    const std::string Returned = "Status = '" + StatusText(TReportStatus::Zurueckgegeben) + "'";
    const TRows R = Db_->Query("SELECT COUNT(*) FROM BELEGE WHERE " + Where + " AND " + Returned);
    const long long N = R.empty() || R[0][0].IsNullOrEmpty() ? 0 : R[0][0].AsInt();
    const std::string Clear = "; erneut ausgegeben wird erst, wenn der Status gel\xF6scht ist";
    if (N > 0 && !O_.All) {
      Nothing_ = "der Beleg " + fw::IntToStr(O_.Id) +
                 " ist als zur\xFC"
                 "ckgegebene Lastschrift vermerkt (Status)" +
                 Clear;
      return;
    }
    if (N > 0)
      Notes_.push_back(Plural(N, "Beleg ist", "Belege sind") +
                       " als zur\xFC"
                       "ckgegeben vermerkt und nicht dabei" +
                       Clear + ".");
    Where += " AND (Status IS NULL OR NOT (" + Returned + "))";
  }
  const std::string Kinds = HasKindColumn_
                                ? std::string(
                                      "SUM(CASE WHEN Belegart = 'U' THEN 1 ELSE 0 END), SUM(CASE WHEN Belegart = 'L' "
                                      "THEN 1 ELSE 0 END)")
                                : std::string("0, 0");
  const std::string Busy = HasAusgabeColumn_ ? "SUM(CASE WHEN " + kBusy + " THEN 1 ELSE 0 END)" : std::string("0");
  const TRows Counts = Db_->Query("SELECT COUNT(*), " + Kinds + ", " + Busy + " FROM BELEGE WHERE " + Where);
  auto At = [&](size_t I) { return Counts.empty() || Counts[0][I].IsNullOrEmpty() ? 0LL : Counts[0][I].AsInt(); };
  const long long All = At(0), U = At(1), L = At(2), Busy_ = At(3), Other = All - U - L;

  if (All == 0) {
    if (O_.All) {
      Nothing_ = Open ? "keine offenen Belege in BELEGE" : "die Tabelle BELEGE enth\xE4lt keine Belege";
    } else if (Open && !Db_->Query("SELECT ID FROM BELEGE WHERE ID = " + fw::IntToStr(O_.Id)).empty()) {
      Nothing_ = "der Beleg " + fw::IntToStr(O_.Id) + " ist schon als ausgef\xFChrt markiert";
    } else {
      Nothing_ = "kein Beleg mit der ID " + fw::IntToStr(O_.Id) + " in BELEGE";
    }
    return;
  }

  // A row claimed by a run that is still writing it is paid by that run.
  if (Busy_ > 0 && (Open || O_.Mark)) {
    if (!O_.All) {
      const TRows R = Db_->Query(std::string("SELECT ") + kColumnAusgabe + " FROM BELEGE WHERE " + Where);
      Nothing_ = "der Beleg " + fw::IntToStr(O_.Id) + " wird gerade von der Ausgabe " +
                 (R.empty() ? std::string() : R[0][0].AsString()) + " geschrieben";
      return;
    }
    Notes_.push_back(Plural(Busy_, "Beleg geh\xF6rt", "Belege geh\xF6ren") +
                     " zu einer Ausgabe, die noch l\xE4uft, und " + (Busy_ == 1 ? "ist" : "sind") + " nicht dabei.");
  }
  if (HasAusgabeColumn_ && (Open || O_.Mark)) Where += " AND " + kNotBusy;

  // The kind of the document.
  Kind_ = O_.Kind;
  if (!HasKindColumn_) {
    if (O_.All && Kind_ < 0)
      throw fw::Exception(
          "Die Tabelle BELEGE hat keine Spalte Belegart: mit --alle ist --art ueberweisung, basis oder b2b "
          "anzugeben (sepatool spalten-ergaenzen legt die Spalte an).");
    if (Kind_ < 0) Kind_ = skUeberweisung;
    Notes_.push_back(std::string("Die Tabelle BELEGE hat keine Spalte Belegart: ") +
                     (O_.All ? "alle Belege werden als " : "der Beleg wird als ") + KindName(Kind_) + " geschrieben.");
  } else if (!O_.All) {
    const char* Letter = U > 0 ? "U" : L > 0 ? "L" : "";
    const std::string Id = fw::IntToStr(O_.Id);
    if (Kind_ < 0) {
      if (*Letter == 0)
        throw fw::Exception("Der Beleg " + Id +
                            " hat keine Belegart (U oder L): --art ueberweisung, basis oder b2b w\xE4hlt, als was er "
                            "geschrieben wird.");
      Kind_ = *Letter == 'U' ? skUeberweisung : skLastschriftBasis;
    } else if (*Letter != *BelegartOf(Kind_)) {
      const std::string Is = *Letter == 0 ? std::string("hat keine Belegart (U oder L)")
                                          : std::string("ist als ") +
                                                (*Letter == 'U' ? "\xDC"
                                                                  "berweisung"
                                                                : "Lastschrift") +
                                                " gespeichert (Belegart " + Letter + ")";
      const std::string Text = "Der Beleg " + Id + " " + Is +
                               ", geschrieben w\xFC"
                               "rde eine " +
                               KindName(Kind_) + ".";
      if (!O_.AskOnOtherKind) throw fw::Exception(Text);
      KindQuestion_ = Text;
    }
  } else {
    if (Kind_ < 0) {
      if (U > 0 && L > 0)
        throw fw::Exception(std::string(Open ? "Offen sind in BELEGE " : "Die Tabelle BELEGE enth\xE4lt ") +
                            Plural(U,
                                   "\xDC"
                                   "berweisung",
                                   "\xDC"
                                   "berweisungen") +
                            " und " + Plural(L, "Lastschrift", "Lastschriften") +
                            ": --art ueberweisung, basis oder b2b w\xE4hlt, welche geschrieben werden.");
      if (U == 0 && L == 0)
        throw fw::Exception(
            "Kein Beleg hat eine Belegart (U oder L): --art ueberweisung, basis oder b2b w\xE4hlt, "
            "als was sie geschrieben werden.");
      Kind_ = U > 0 ? skUeberweisung : skLastschriftBasis;
    }
    const bool Transfer = Kind_ == skUeberweisung;
    const long long OtherKind = Transfer ? L : U;
    if (OtherKind > 0)
      Notes_.push_back(Plural(OtherKind,
                              Transfer ? "Lastschrift"
                                       : "\xDC"
                                         "berweisung",
                              Transfer ? "Lastschriften"
                                       : "\xDC"
                                         "berweisungen") +
                       " (Belegart " + (Transfer ? "L" : "U") + ") " + (OtherKind == 1 ? "ist" : "sind") +
                       " nicht dabei.");
    if (Other > 0)
      Notes_.push_back(Plural(Other, "Beleg ohne Belegart (U oder L) ist", "Belege ohne Belegart (U oder L) sind") +
                       " nicht dabei.");
    Where += std::string(" AND Belegart = '") + BelegartOf(Kind_) + "'";
    if ((Transfer ? U : L) == 0) {
      Nothing_ =
          std::string("keine ") + (Open ? "offenen " : "") + "Belege der Belegart " + BelegartOf(Kind_) + " in BELEGE";
      return;
    }
  }
  if (Open && HasStatusColumn_) NoteRejected(Where);
  Where_ = Where;
}

void TPaymentRun::NoteRejected(const std::string& Where) {
  // A payment the bank rejected is open again; the user sees that it goes out once more and why it
  // came back.
  constexpr size_t kNamed = 20;
  const TRows R = Db_->Query("SELECT ID, Grund FROM BELEGE WHERE " + Where + " AND Status = '" +
                             StatusText(TReportStatus::Abgelehnt) + "' ORDER BY ID");
  for (size_t I = 0; I < R.size() && I < kNamed; ++I) {
    const std::string Grund = R[I][1].AsString();
    Notes_.push_back("Beleg " + fw::IntToStr(R[I][0].AsInt()) + " war von der Bank abgelehnt" +
                     (Grund.empty() ? std::string() : " (" + Grund + ")") + " und ist wieder dabei.");
  }
  if (R.size() > kNamed)
    Notes_.push_back(Plural(static_cast<long long>(R.size() - kNamed), "weiterer abgelehnter Beleg ist",
                            "weitere abgelehnte Belege sind") +
                     " wieder dabei.");
}

void TPaymentRun::Begin() {
  TDb::TLock Lock(*Db_);
  const fw::TDateTime Now = fw::Now();
  long long Claimed = 0;
  Db_->InTransaction([&] {
    Db_->Exec(std::string("INSERT INTO ") + kJournalTable +
                  " (Kennung, Art, Format, Zeit, Markieren, Status, Prozess, Rechner, Systemstart) VALUES (NULL, ?, "
                  "?, ?, ?, ?, ?, ?, ?)",
              {Text(InstrumentOf(Kind_)), Text(O_.Format == TSepaFormat::Pain2009 ? "2009" : "2019"), When(Now),
               Bool(O_.Mark), Text(kBegun), Int(getpid()), Text(HostName()), Text(BootId())});
    JournalNr_ = Db_->P().LastIdentity();
    Kennung_ = fw::FormatDateTime("yyyymmddhhnnss", Now) + "-" + fw::IntToStr(JournalNr_);
    Db_->Exec(std::string("UPDATE ") + kJournalTable + " SET Kennung = ? WHERE Nr = ?",
              {Text(Kennung_), Int(JournalNr_)});
    if (O_.Mark) {
      Claimed =
          Db_->Exec(std::string("UPDATE BELEGE SET ") + kColumnAusgabe + " = ? WHERE " + Where_, {Text(Kennung_)});
    }
  });
  if (!O_.Mark) return;
  Claimed_ = Claimed > 0;
  Where_ = std::string(kColumnAusgabe) + " = " + Quoted(Kennung_);
  if (Claimed == 0) Nothing_ = "keine Belege zu schreiben: eine andere Ausgabe hat sie eben genommen";
}

void TPaymentRun::ReadRows() {
  const std::string& Where = Where_;
  // The sender of the document is the sender of the first record; a record whose sender differs
  // keeps its own. A sender column that is empty in some record is empty in the component too,
  // so that such a record is written with its own (empty) value and not with the first one's.
  const TRows Empty = Db_->Query(
      "SELECT SUM(CASE WHEN Name2 IS NULL OR Name2 = '' THEN 1 ELSE 0 END), SUM(CASE WHEN IBAN2 IS NULL OR IBAN2 = '' "
      "THEN 1 ELSE 0 END), SUM(CASE WHEN BIC2 IS NULL OR BIC2 = '' THEN 1 ELSE 0 END) FROM BELEGE WHERE " +
      Where);
  auto AnyEmpty = [&](size_t I) { return !Empty.empty() && !Empty[0][I].IsNullOrEmpty() && Empty[0][I].AsInt() > 0; };
  const bool NameEmpty = AnyEmpty(0), IbanEmpty = AnyEmpty(1), BicEmpty = AnyEmpty(2);

  const std::string Limit = fw::IntToStr(kPageRows);
  const TDialect D = Db_->Dialect();
  long long Last = 0;
  bool First = true;
  for (;;) {
    fw::TADODataSet Page(nullptr);
    Page.SetConnection(&Db_->Con);
    const std::string Rest =
        "* FROM BELEGE WHERE " + Where + (First ? std::string() : " AND ID > " + fw::IntToStr(Last)) + " ORDER BY ID";
    Page.SetCommandText(D == TDialect::MySql ? "SELECT " + Rest + " LIMIT " + Limit
                                             : "SELECT TOP " + Limit + " " + Rest);
    Page.Open();
    if (Page.Eof()) break;
    if (First) {
      // What the window takes from the record on screen.
      First = false;
      S_.MessageID = O_.Format == TSepaFormat::Pain2019 ? Kennung_ : Page.Fields(0)->AsString();
      S_.Kontoinhaber = NameEmpty ? std::string() : Page.FieldByName("Name2")->AsString();
      S_.IBAN = IbanEmpty ? std::string() : Page.FieldByName("IBAN2")->AsString();
      S_.BIC = BicEmpty ? std::string() : Page.FieldByName("BIC2")->AsString();
      S_.DataSet = &Page;
      S_.Anschrift = BelegeSenderAddress(S_);
      S_.DataSet = nullptr;
      fw::TField* Termin = Page.FieldByName("Termin");
      try {
        S_.Datum = Termin->AsString().empty() ? fw::Now() : Termin->AsDateTime();
      } catch (const fw::Exception& E) {
        throw fw::Exception("Beleg " + Page.FieldByName("ID")->AsString() + ": " + E.Message);
      }
    }
    S_.DataSet = &Page;
    int Read = 0;
    try {
      Read = S_.ReadPayments(false);
    } catch (const fw::Exception& E) {
      S_.DataSet = nullptr;
      throw fw::Exception("Beleg " + Page.FieldByName("ID")->AsString() + ": " + E.Message);
    }
    S_.DataSet = nullptr;
    Last = S_.Payments().back()->ID;
    if (O_.Progress) O_.Progress(S_.PaymentCount());
    if (Read < kPageRows) break;
  }
}

void TPaymentRun::CollectWarnings() {
  const int SenderId = S_.Payments().front()->ID;
  Warnings_ = PaymentWarnings(S_, Kind_, SenderId);
  // A German IBAN with right check digits whose account fails the check digits of its bank.
  std::string LastChecked;
  auto CheckAccountOf = [&](int Id, const std::string& Iban, const std::string& Whose) {
    if (Iban.size() != 22 || Iban.compare(0, 2, "DE") != 0 || Iban == LastChecked) return;
    if (!NVX_IBAN::CheckIban(Iban)) return;
    if (NVX_Konto::CheckAccount(Iban.substr(4, 8), Iban.substr(12)) == NVX_Konto::TAccountCheck::Mismatch)
      Warnings_.push_back("Warnung: Beleg " + fw::IntToStr(Id) + ": die Kontonummer der IBAN " + Whose + "\"" + Iban +
                          "\" passt nicht zur Bankleitzahl (Pr\xFC"
                          "fziffer)");
    else if (Whose.empty())
      LastChecked = Iban;
  };
  CheckAccountOf(SenderId, S_.IBAN, "des Auftraggebers ");
  LastChecked.clear();
  for (const TSEPA* R : S_.Payments()) {
    if (!R->IBAN2.empty()) CheckAccountOf(R->ID, R->IBAN2, "des Auftraggebers ");
    CheckAccountOf(R->ID, R->IBAN, "");
  }
}

void TPaymentRun::Write(std::string* Xml) {
  if (JournalNr_ == 0 || S_.Payments().empty()) throw fw::Exception("Die Ausgabe ist nicht vorbereitet.");
  const bool Mark = O_.Mark && Warnings_.empty();
  std::string Doc;
  TWrittenIds Ids;
  S_.WriteSepaXml(Kind_, Doc, Ids);
  MessageId_ = Ids.MsgId;
  SumCents_ = 0;
  for (const TSEPA* R : S_.Payments()) SumCents_ += WrittenCents(R->Betrag);

  // The records of the document, recorded before the document exists.
  auto RecordTransactions = [&] {
    const std::string Row = "(?, ?, ?, ?, ?, ?)";
    const std::vector<TSEPA*>& P = S_.Payments();
    std::vector<TBindValue> Values;
    std::string Sql;
    for (size_t I = 0; I < P.size();) {
      const size_t N = std::min(P.size() - I, static_cast<size_t>(kRecordsPerInsert));
      Sql = std::string("INSERT INTO ") + kJournalRecordsTable +
            " (Kennung, BelegID, PmtInfId, EndToEndId, MndtId, Betrag) VALUES ";
      Values.clear();
      for (size_t K = 0; K < N; ++K, ++I) {
        const TSEPA& R = *P[I];
        Sql += K == 0 ? Row : ", " + Row;
        Values.push_back(Text(Kennung_));
        Values.push_back(Int(R.ID));
        Values.push_back(Text(Ids.PmtInfIdOf(I)));
        Values.push_back(Text(Ids.EndToEndIds[I]));
        Values.push_back(Kind_ == skUeberweisung ? NullText() : Text(WrittenMandateId(R.Mandat, S_.Format)));
        Values.push_back(Int(WrittenCents(R.Betrag)));
      }
      Db_->Exec(Sql, Values);
    }
  };
  auto Finish = [&](const char* Status) {
    Db_->Exec(std::string("UPDATE ") + kJournalTable +
                  " SET Status = ?, MsgId = ?, Anzahl = ?, Summe = ?, Markieren = ? WHERE Nr = ?",
              {Text(Status), Text(MessageId_), Int(S_.PaymentCount()), Int(SumCents_), Bool(Mark), Int(JournalNr_)});
  };
  auto Unclaim = [&] {
    if (Claimed_)
      Db_->Exec(std::string("UPDATE BELEGE SET ") + kColumnAusgabe + " = NULL WHERE " + kColumnAusgabe + " = ?",
                {Text(Kennung_)});
    Claimed_ = false;
  };

  if (O_.OutputFile.empty()) {
    Db_->InTransaction([&] {
      RecordTransactions();
      Finish(kWritten);
      Unclaim();
    });
    Written_ = true;
    if (Xml != nullptr) *Xml = std::move(Doc);
    return;
  }

  fw::TAtomicFile File(O_.OutputFile);
  const std::string Temp = PathForJournal(File.TempPath());
  Db_->Exec(std::string("UPDATE ") + kJournalTable + " SET Datei = ?, Tempdatei = ? WHERE Nr = ?",
            {Text(PathForJournal(O_.OutputFile)), Text(Temp), Int(JournalNr_)});
  std::string Converted;
  const std::string& Bytes = SepaLetters::FileBytes(Doc, Converted);
  File.Write(Bytes);
  File.Sync();
  // From here the file may come into being at any moment: the journal says which file it is and
  // which records it holds, so that the next run can complete a run killed after the rename.
  Db_->InTransaction([&] {
    RecordTransactions();
    Finish(kFileReady);
    Db_->Exec(std::string("UPDATE ") + kJournalTable + " SET Groesse = ?, Pruefsumme = ? WHERE Nr = ?",
              {Int(static_cast<long long>(Bytes.size())), Text(CheckValueOf(Bytes)), Int(JournalNr_)});
    if (!Mark) Unclaim();
  });
  try {
    File.Commit();
  } catch (...) {
    // No file: the run is taken back at once (the journal would otherwise wait for the next run).
    Db_->InTransaction([&] {
      Db_->Exec(std::string("UPDATE ") + kJournalTable + " SET Status = ? WHERE Nr = ?",
                {Text(kRolledBack), Int(JournalNr_)});
      Db_->Exec(std::string("DELETE FROM ") + kJournalRecordsTable + " WHERE Kennung = ?", {Text(Kennung_)});
      Unclaim();
    });
    Written_ = true;
    throw;
  }
  Written_ = true;
  if (!Mark) {
    Db_->Exec(std::string("UPDATE ") + kJournalTable + " SET Status = ? WHERE Nr = ? AND Status = ?",
              {Text(kWritten), Int(JournalNr_), Text(kFileReady)});
    return;
  }
  long long Marked = 0;
  Db_->InTransaction([&] {
    Db_->Exec(std::string("UPDATE ") + kJournalTable + " SET Status = ? WHERE Nr = ? AND Status = ?",
              {Text(kMarked), Int(JournalNr_), Text(kFileReady)});
    std::vector<TBindValue> Values;
    const std::string Sql = MarkSql(Columns_, Kind_ != skUeberweisung, Values, fw::Date(), Kennung_);
    Marked = Db_->Exec(Sql, Values);
  });
  Marked_ = true;
  if (Marked != S_.PaymentCount())
    Notes_.push_back("Markiert sind " + fw::IntToStr(Marked) + " statt " + fw::IntToStr(S_.PaymentCount()) +
                     " Belegen: BELEGE wurde w\xE4hrend der Ausgabe ge\xE4ndert.");
}

}  // namespace nvx_SEPA
