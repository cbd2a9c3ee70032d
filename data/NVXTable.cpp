/*
 * Opens, requeries, searches and posts one database table through ADO, building its own SELECT
 * texts instead of relying on the provider's table mode. An open runs from OpenTable through
 * PrepareStructure and BuildSelectText to OpenWithRetry; ranges and master changes end in
 * ApplyRangeSql, which reuses the open record set where it can. A second data set, the structure,
 * supplies index and column definitions and holds the connection settings that RebindConnection
 * puts back after a close. Posts that the framework cannot write are taken over by WriteBack_,
 * after which DoAfterPost finds the stored record again. Many steps run inside IgnoreError, whose
 * false result selects the fallback, so callers often have to look at Active() to learn whether a
 * step succeeded.
 */
#include "data/NVXTable.h"

#include <algorithm>
#include <optional>

#include "data/NVXConnection.h"
#include "data/NVXIgnore.h"
#include "data/NVXLog.h"
#include "data/NVXSqlText.h"
#include "data/NVXWriteBack.h"
#include "data/ado_layer/WaitBudget.h"
#include "framework/core/Format.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/DataSource.h"
#include "framework/ui/Dialogs.h"

namespace NVXQuery {

namespace {

// Takes a data set's after-scroll handler away for the lifetime of the object.
class TAfterScrollAway {
 public:
  // A move does not guarantee an empty source, so the handler is set to nullptr explicitly.
  // Whatever is assigned to AfterScroll during the guard's lifetime is overwritten when the saved
  // handler returns.
  explicit TAfterScrollAway(fw::TDataSet* D) : D_(D), Saved_(std::move(D->AfterScroll)) { D_->AfterScroll = nullptr; }
  ~TAfterScrollAway() { D_->AfterScroll = std::move(Saved_); }
  TAfterScrollAway(const TAfterScrollAway&) = delete;
  TAfterScrollAway& operator=(const TAfterScrollAway&) = delete;

 private:
  fw::TDataSet* D_;
  fw::TDataSetNotifyEvent Saved_;
};

// DisableControls now, EnableControls when the object goes.
class TControlsOff {
 public:
  explicit TControlsOff(fw::TDataSet* D) : D_(D) { D_->DisableControls(); }
  ~TControlsOff() { D_->EnableControls(); }
  TControlsOff(const TControlsOff&) = delete;
  TControlsOff& operator=(const TControlsOff&) = delete;

 private:
  fw::TDataSet* D_;
};

// Clears a flag when the object goes.
class TFlagReset {
 public:
  // The constructor does not set the flag; the caller does that beforehand. The destructor writes
  // false and not the earlier value, so nested use on the same flag would clear it too early.
  explicit TFlagReset(bool& Flag) : Flag_(Flag) {}
  ~TFlagReset() { Flag_ = false; }
  TFlagReset(const TFlagReset&) = delete;
  TFlagReset& operator=(const TFlagReset&) = delete;

 private:
  bool& Flag_;
};

bool HasText(std::string_view S, std::string_view Sub) { return S.find(Sub) != std::string_view::npos; }

// Tells that the option is set, not that rows are still arriving. The running fetch is read from
// the record set's stFetching state.
bool AsyncFetch(const fw::TCustomADODataSet& D) { return D.ExecuteOptions.Contains(fw::eoAsyncFetchNonBlocking); }

// The master field a parameter of the command text names: the text after its first ":" up to the
// next blank within 50 characters; empty when no blank follows there.
std::string ParameterFieldOf(const std::string& CommandText) {
  // "... WHERE KdNr=:Nr ORDER BY" gives T = "Nr ORDER BY", B = 3 and the result "Nr". Without a
  // colon the copy would start at position 1 and return the first word, so the caller checks for
  // ":" first.
  const std::string T = fw::Copy(CommandText, fw::Pos(":", CommandText) + 1, 50);
  const int B = fw::Pos(" ", T);
  return B > 0 ? fw::Copy(T, 1, B - 1) : std::string();
}

// A plain text escaped as ArgToSqlText escapes a string argument.
std::string EscapedText(const std::string& S) { return ArgToSqlText(TArgs{TArg::AnsiString(S)}, 0); }

// The log of a failure that must not raise: an unwritable log file is ignored here.
void LogQuietly(const std::string& Line) {
  IgnoreError("a log file that cannot be written must not stop the step that logs", [&] { WriteSqlErrorLog(Line); });
}

constexpr const char* kUnmatchable = "\xE4\xF6\xFC\xDF";  // "äöüß": matches no record

}  // namespace

// DoBeforeOpen sets the cursor, lock and cache values again at each open, so a change to one of
// them has to be made in both places. The two handlers capture this and are bound to this very
// object.
TNVXTable::TNVXTable(fw::TComponent* Owner) : fw::TADOTable(Owner) {
  CacheSize = 1;
  AutoCalcFields = false;
  CursorLocation = fw::clUseClient;
  CursorType = fw::ctKeyset;
  LockType = fw::ltOptimistic;
  MarshalOptions = fw::moMarshalModifiedOnly;
  SetCommandType(fw::cmdTable);
  MasterLink().OnMasterChange = [this](fw::TComponent* Sender) { MasterChanged(Sender); };
  OnPostError = [this](fw::TDataSet* D, const fw::Exception& E, fw::TDataAction& A) { HandlePostError(D, E, A); };
  ProviderTag = "ADO";
  ProviderKind = pkUndetected;
}

TNVXTable::~TNVXTable() {
  // The order matters: CloseTable still reads the connection from the structure, so the structure
  // is dropped after the close. A failed close does not keep the structure from being released.
  TableFreed(this);
  IgnoreError("a table that cannot close is destroyed all the same", [&] {
    if (Active()) CloseTable();
  });
  WriteBack_.DropStructure();
  ChangeLogField = nullptr;
}

// ---- properties ----

std::string TNVXTable::BaseTableName() const { return BaseTableNameOf(TableName()); }

// Leaves the table in cmdTable mode with the bare base name as text; BuildSelectText or
// ApplyRangeSql switches to cmdText later. The structure of the previous table stays until
// OpenTable or PrepareRange notices that the names differ.
void TNVXTable::SetTableName(const std::string& Value) {
  fw::TADOTable::SetTableName(Value);
  SetCommandType(fw::cmdTable);
  SetCommandText(BaseTableName());
}

void TNVXTable::SetFilter(const std::string& Value) {
  TraceBegin("SetFilter " + TableName() + " Filter: " + Value, CommandText());
  // The framework knows the English boolean words, so a filter such as "Aktiv = WAHR" reaches it
  // as "Aktiv = TRUE". The trace line above keeps the text as the caller wrote it.
  fw::TADOTable::SetFilter(TranslateFilterText(Value));
  TraceOk();
}

// A table that is still opening counts as not active, so the retry loops do not take a
// half-finished open for a success.
bool TNVXTable::Active() const { return State() != fw::dsInactive && State() != fw::dsOpening; }

void TNVXTable::SetActive(bool Value) {
  if (Value) {
    if (CacheSize <= 0) CacheSize = 1;
    if (IsMultiTableView())
      ViewSetActive(true);
    else
      OpenTable();
    // Also covers the view branch. RefreshTable compares this time to skip an unforced refresh
    // that follows an open at once.
    LastOpenTime = fw::Now();
  } else {
    if (IsMultiTableView())
      ViewSetActive(false);
    else
      CloseTable();
  }
}

void TNVXTable::SetConnection(fw::TADOConnection* Value) {
  fw::TADOTable::SetConnection(Value);
  BindConnection(*this, ProviderKind, Value);
}

void TNVXTable::SetConnectionString(const std::string& Value) {
  fw::TADOTable::SetConnectionString(Value);
  BindConnectionString(ProviderKind, Value);
}

TProviderKind TNVXTable::DetectProvider() { return DetectProviderOf(*this, ProviderKind); }

// The limit goes into the command text even while the table is closed, so that a later requery
// carries it. An open table is requeried at once to show the new number of rows.
void TNVXTable::SetMaxRecords(int Value) {
  MaxRecords_ = Value;
  ApplyMaxRecords();
  if (!Active()) return;
  TraceBegin("SetMaxRecords " + TableName(), CommandText());
  try {
    RequeryWithRetry(fw::TExecuteOptions{fw::eoAsyncFetchNonBlocking});
    CheckAfterOpen();
    TraceOk();
  } catch (const fw::Exception&) {
    // RequeryWithRetry logs its own database failures instead of passing them on. This branch
    // therefore handles what is raised around it, for example by CheckAfterOpen, and reopens with
    // the text that already holds the limit.
    Close();
    RebindConnection();
    OpenWithRetry();
    CheckAfterOpen();
  }
}

void TNVXTable::SetCommandTextKeepOpen(const std::string& Value) {
  // The layer keeps the records of an open data set when its command text changes.
  if (Value != CommandText()) SetCommandText(Value);
}

// ---- opening ----

void TNVXTable::RebindConnection() {
  if (!Structure()) return;  // nothing to take the connection over from
  fw::TADOConnection* C = Structure()->Connection();
  std::string S = Structure()->ConnectionString();
  // Both values were copied before this point because the setters replace them. Clearing first
  // takes the table off its old connection completely before the structure's settings are applied.
  SetConnection(nullptr);
  SetConnectionString("");
  SetConnection(C);
  SetConnectionString(S);
}

void TNVXTable::CloseTable() {
  Close();
  // The pointer refers to a field object of the result just closed, so it must not outlive the
  // close. OpenTable or ApplyRangeSql looks the field up again.
  ChangeLogField = nullptr;
  if (Structure()) {
    RebindConnection();
    FindKeyCache.clear();
    FindKeyFirstValue.clear();
  }
}

// Makes the structure data set describe the current table and copies its index definitions here. A
// structure whose command text already equals the table name is kept, which spares reading the
// catalog on each open. Failure raises nothing: the structure is dropped, and callers must cope
// with Structure() being null.
void TNVXTable::PrepareStructure() {
  const bool Ready = IgnoreError("a table without its structure opens and posts all the same", [&] {
    fw::TADOTable* S = WriteBack_.MakeStructure();
    if (S->CommandText() == TableName()) return;
    S->Close();
    S->SetConnection(Connection());
    S->SetConnectionString(ConnectionString());
    IndexDefs.Clear();
    PointStructureAt(*S, *this, BaseTableName());
    S->IndexDefs.Update();
    S->Close();
    IndexDefs.Assign(S->IndexDefs);
    // The index columns, the last key search and the record number were all derived from the
    // previous definitions, so they are forgotten together.
    IndexCacheName.clear();
    IndexCacheFields.clear();
    FindKeyCache.clear();
    FindKeyFirstValue.clear();
    RecNoCacheKey.clear();
    RecNoCacheValue = "0";
  });
  // A catalog that could not be read (a lock, a lost server) is read again by the next use.
  if (!Ready) WriteBack_.DropStructure();
}

// Returns the columns that order the table and serve as its key. With Defs, the index called
// IndexName, or "DEFAULT" when that is empty, takes precedence over Names; Names remains when no
// such index exists. The lookup is cached for the pair of index name and Names, so both must match
// for a hit.
std::string TNVXTable::IndexFieldList(const std::string& Names, const fw::TIndexDefs* Defs, bool Brackets) {
  std::string Result = Names;
  if (Defs) {
    const std::string N = IndexName.empty() ? std::string("DEFAULT") : IndexName;
    if (N == IndexCacheName && Names == IndexCacheNames) {
      Result = IndexCacheFields;
    } else {
      IndexCacheName = N;
      IndexCacheNames = Names;
      const fw::TIndexDef* Found = nullptr;
      for (int I = 0; I < Defs->Count() && !Found; ++I) {
        const fw::TIndexDef& D = (*Defs)[I];
        // With a client cursor the definition's name is compared without regard to case; otherwise
        // the display name must match exactly. The first match ends the search.
        if (CursorLocation == fw::clUseClient ? fw::SameText(D.Name, N) : D.DisplayName() == N) Found = &D;
      }
      if (Found) Result = Found->Fields;
    }
  }
  // Without index and names the first field stands in as key, which needs an open table. A closed
  // table can yield an empty list, and SetRange then takes the first column from the structure.
  if (Result.empty() && Active() && FieldCount() > 0) Result = Fields[0]->FieldName;
  Result = FormatIndexFields(Result, Brackets);
  // The cache holds the formatted text, and a hit formats it once more for its own Brackets value.
  // FormatIndexFields must therefore accept its own output in both forms.
  IndexCacheFields = Result;
  return Result;
}

void TNVXTable::ApplyMaxRecords() {
  InheritConnectionMaxRecords(*this, MaxRecords_);
  SetCommandTextKeepOpen(ApplyMaxRecordsText(CommandText(), MaxRecords_, DetectProvider()));
}

std::string TNVXTable::MaxRecordsText(const std::string& S, int N) {
  return ApplyMaxRecordsText(S, N, DetectProvider());
}

// Finds out which date form the server expects and stores it for the whole process, so one answer
// serves all tables. "Deutsch" becomes "DEUTSCH" and gives 0, "us_english" gives 1. OpenTable
// calls this while the value is below 0, and a failed query leaves it there.
void TNVXTable::LanguageCheck() {
  if (!IgnoreError("without a statement command the dates are written in ISO form", [&] { WriteBack_.Command(); })) {
    IsoDateMode = 1;
    return;
  }
  IgnoreError("IsoDateMode stays -1: the next open asks again", [&] {
    IsoDateMode = fw::UpperCase(fw::Trim(WriteBack_.Scalar("select @@LANGUAGE"))) == "DEUTSCH" ? 0 : 1;
  });
}

void TNVXTable::BuildSelectText() {
  if (fw::Trim(TableName()).empty())
    fw::ShowMessage("Fehler keine Tabellenzuweisung: \r" + Name + "  " + (Owner() ? Owner()->Name : std::string()) +
                    "\r" + TableName());
  // SetTableName left cmdTable behind, under which the SELECT composed below would be taken for a
  // table name.
  if (CommandType() != fw::cmdText) SetCommandType(fw::cmdText);
  const fw::TIndexDefs* Defs = Structure() ? &Structure()->IndexDefs : nullptr;
  TSelectParts P;
  P.TableName = TableName();
  P.SelectOverride = SelectOverride;
  P.SelectTableName = SelectTableName;
  P.MasterLink = !fw::Trim(MasterFields).empty() && DataSource() != nullptr;
  P.MasterFields = MasterFields;
  P.ExtraWhere = ExtraWhere;
  P.ExtraWhereJoin = ExtraWhereJoin;
  P.OrderByOverride = OrderByOverride;
  P.ProviderKind = DetectProvider();
  if (P.MasterLink) {
    // Parameters of the previous command text must not remain, as MasterChanged chooses between
    // parameter and range by their count.
    Parameters.Clear();
    std::string K = IndexFieldList(IndexFieldNames(), Defs, false);
    if (IndexFieldNames().empty()) {
      // The layer's index field list separates its columns by ";".
      IgnoreError("a key the layer cannot sort by leaves the order to the SELECT",
                  [&] { SetIndexFieldNames(ReplaceText(K, ",", ";", ReplaceAll)); });
    }
    // The master link uses the first key column alone: "KdNr,PosNr" becomes "KdNr". The full list
    // has already gone into the index field names above.
    if (int C = fw::Pos(",", K); C > 0) K = fw::Copy(K, 1, C - 1);
    P.MasterKey = K;
  }
  // An override replaces the ORDER BY, so the index columns are not looked up for it. Here they
  // are requested with brackets, unlike the master key above, which is a plain column name.
  if (OrderByOverride.empty()) {
    if (!IgnoreError("without index columns the SELECT has no ORDER BY",
                     [&] { P.OrderFields = IndexFieldList(IndexFieldNames(), Defs, true); }))
      P.OrderFields.clear();
  }
  SetCommandText(ComposeSelectText(P));
}

void TNVXTable::OpenTable() {
  // In open-by-range mode a table without master waits for SetRange, which opens it with just the
  // wanted rows. The return comes before CloseTable, so a result that is already open stays open.
  if (NVXOpenByRange && MasterFields.empty() && !DataSource() && !NVXIndexWithoutOpen) return;
  CloseTable();
  FindKeyCache.clear();
  FindKeyFirstValue.clear();
  InMasterChange = false;
  // A structure that belongs to another table would supply wrong index columns. It has to go
  // before RebindConnection, which would otherwise also take over that structure's connection.
  if (StructureOfOtherTable()) WriteBack_.DropStructure();
  if (Structure()) RebindConnection();
  fw::TADOConnection* C = Connection();
  if (C) {
    // The timeout must be copied before the wait budget is created below, because the time limit
    // of the open depends on it. The cursor location is set to the client again by DoBeforeOpen.
    CursorLocation = C->CursorLocation;
    CommandTimeout = C->CommandTimeout;
  }
  // The open ends, its retries included, within CommandTimeout and one wait for the connection.
  const fw::ado::TWaitBudget Budget(OpenTimeLimit(*this));
  if (C && CurrentProviderKind == pkSqlServer && IsoDateMode < 0) LanguageCheck();
  if (CacheSize < 1) CacheSize = 1;
  // Still in open-by-range mode and without a complete master link: no records are read here. With
  // NVXIndexWithoutOpen the index definitions are made available all the same.
  if (NVXOpenByRange && (fw::Trim(MasterFields).empty() || !DataSource())) {
    if (NVXIndexWithoutOpen) PrepareStructure();
  } else {
    PrepareStructure();
    // Fifty attempts with 100 ms between them wait about 5 s at most, and a spent budget ends the
    // loop sooner. When every attempt fails, the open continues with the command text as it
    // stands.
    for (int Attempt = 0; Attempt < 50; ++Attempt) {
      if (IgnoreError("the SELECT text is built again after a short wait", [&] { BuildSelectText(); })) break;
      if (fw::ado::TWaitBudget::Spent()) break;
      fw::Sleep(100);
    }
    InheritConnectionMaxRecords(*this, MaxRecords_);
    // The text is changed before LastOpenSql is stored, so the stored text is the one sent to the
    // provider, row limit included.
    SetCommandTextKeepOpen(ProviderSelectText(CommandText(), MaxRecords_, DetectProvider()));
    TraceBegin(TableName(), CommandText());
    LastOpenSql = CommandText();
    OpenWithRetry();
    LastOpenTime = fw::Now();
    TraceOk();
  }
  if (Structure())
    IgnoreError("a table without index definitions opens all the same",
                [&] { IndexDefs.Assign(Structure()->IndexDefs); });
  // Looked up once per open, since the field objects belong to the result. A null pointer switches
  // the change log off in WriteChangeLog.
  if (Active())
    IgnoreError("a table without change-log column keeps no log",
                [&] { ChangeLogField = FindField("NVX_CHANGE_LOG"); });
}

namespace {

// The wait of the retry loops: up to 120 s after Start while the open keeps failing, and no longer
// than the open's wait budget.
template <class TTry>
void RetrySync(TTry Try, std::string& Message, const std::function<bool()>& Active) {
  const unsigned long Start = fw::GetTickCount();
  // The unsigned difference stays correct when a 32-bit tick count wraps: Start 4294967000 and a
  // current count of 200 give 496 ms. Activity is tested before each attempt, so an open that
  // succeeded is not repeated.
  while (fw::GetTickCount() - Start < 120000UL && !Active() && !fw::ado::TWaitBudget::Spent()) {
    try {
      Try();
    } catch (const fw::Exception& E) {
      // The newest error replaces the older one, because the caller hands this text to the next
      // open attempt.
      Message = E.Message;
      fw::Sleep(200);
    }
  }
}

}  // namespace

// Tries a plain open, then closes, restores the connection and tries again, with the long retry
// loop for errors whose text contains "sync". Unlike RequeryWithRetry it raises when the table
// cannot be opened, after logging the error and the SQL text.
void TNVXTable::OpenWithRetry() {
  const fw::ado::TWaitBudget Budget(OpenTimeLimit(*this));
  std::string M;
  try {
    Open();
    CheckAfterOpen();
    return;
  } catch (const fw::Exception& E) {
    M = E.Message;
  }
  try {
    CloseTable();
    RebindConnection();
    // The comparison is case-sensitive and relies on the provider's message. Other errors skip the
    // loop and go straight to the single call below.
    if (HasText(M, "sync")) {
      RetrySync(
          [this] {
            RebindConnection();
            Open();
          },
          M, [this] { return Active(); });
      if (!Active()) OpenAgainWithinBudget(*this, M);
    }
    if (!Active()) OpenAgainWithinBudget(*this, M);
    if (Active()) {
      // Each successful way out runs this check, since the steps after an open depend on it.
      CheckAfterOpen();
    }
  } catch (const fw::Exception& E2) {
    WriteSqlErrorLog("Open Fehler: " + Name + "; " + E2.Message);
    WriteSqlErrorLog(CommandText());
    throw fw::Exception("Open Fehler: " + Name + "; " + E2.Message);
  }
}

// Repeats the query on the open record set and falls back to a full reopen. It does not raise when
// that fails as well: the error is logged and the table may be left closed, so callers test
// Active() afterwards.
void TNVXTable::RequeryWithRetry(fw::TExecuteOptions Options) {
  const fw::ado::TWaitBudget Budget(OpenTimeLimit(*this));
  std::string M;
  try {
    Requery(Options);
    CheckAfterOpen();
    return;
  } catch (const fw::Exception& E) {
    M = E.Message;
  }
  try {
    CloseTable();
    RebindConnection();
    if (HasText(M, "sync")) {
      RetrySync(
          [this] {
            RebindConnection();
            Open();
          },
          M, [this] { return Active(); });
      if (!Active()) OpenAgainWithinBudget(*this, M);
    }
    // Runs even after the retry loop has opened the table. Where OpenTable builds the SELECT
    // again, a range or single-record text set before the requery gives way to the table's own
    // SELECT.
    OpenTable();
    CheckAfterOpen();
  } catch (const fw::Exception& E2) {
    LogQuietly("Requery Fehler: " + Name + "; " + E2.Message);
    LogQuietly(CommandText());
  }
}

void TNVXTable::CheckAfterOpen() {
  TraceBegin("CkeckFirstError " + TableName(), CommandText());
  if (Active()) {
    if (RefreshAfterOpen) {
      // Cleared before the master is followed, because following it requeries and comes back into
      // this method; with the flag still set the call would repeat itself.
      RefreshAfterOpen = false;
      IgnoreError("a detail that cannot follow its master now stays as it opened", [&] {
        fw::TDataSet* Master = DataSource() ? DataSource()->DataSet() : nullptr;
        // Only an empty detail is brought up to date, and only under an open master that has a
        // record. A detail that already shows rows is left alone.
        if (Master && Master->Active() && Master->RecordCount() >= 1 && RecordCount() == 0) MasterChanged(this);
      });
      RefreshAfterOpen = false;
    }
    // While rows arrive in the background the cursor can stand before the first one. The record
    // set is moved directly, so the data set must be told that its position changed, refill its
    // buffers and fire the scroll step itself.
    if (AsyncFetch(*this) && RecordCount() > 0 && Bof() && !Eof() && Recordset()) {
      Recordset()->MoveFirst();
      CursorPosChanged();
      Resync();
      DoAfterScroll();
    }
  }
  TraceOk();
}

void TNVXTable::DoBeforeOpen() {
  // The known identity maximum belongs to one result and starts again with each open; DoAfterOpen
  // gives it a first value.
  MaxKeyValue = 0;
  CacheSize = 1;
  CursorLocation = fw::clUseClient;
  CursorType = fw::ctKeyset;
  LockType = fw::ltOptimistic;
  MarshalOptions = fw::moMarshalModifiedOnly;
  // With MySQL the options are emptied, which turns background fetching off and makes AsyncFetch
  // false for this table.
  if (DetectProvider() == pkMySql) ExecuteOptions = fw::TExecuteOptions{};
  // The inherited step comes last, so it sees the settings as they are now.
  fw::TADOTable::DoBeforeOpen();
}

void TNVXTable::DoAfterOpen() {
  // Both caches describe a record of the previous result, and the same first value could appear in
  // the new one at another position.
  RecNoCacheValid = false;
  FindKeyCacheValid = false;
  CheckAfterOpen();
  if (FirstFieldIsAutoInc() && !IsEmpty()) {
    // Takes the key of the record current after the open, which need not be the highest one.
    // DoBeforePost raises the value as records with larger keys are posted.
    IgnoreError("a first field that holds no number leaves MaxKeyValue at 0",
                [&] { MaxKeyValue = Fields[0]->AsInteger(); });
  }
  fw::TADOTable::DoAfterOpen();
}

bool TNVXTable::FirstFieldIsAutoInc() const { return FieldCount() > 0 && Fields[0]->DataType == fw::ftAutoInc; }

void TNVXTable::DoBeforeScroll() {
  // Record number and last key search hold for the current record, so each move makes them
  // invalid. RecNo itself moves while counting and therefore sets its flag after the walk.
  RecNoCacheValid = false;
  FindKeyCacheValid = false;
  fw::TADOTable::DoBeforeScroll();
}

// ---- navigation and record numbers ----

void TNVXTable::GotoFirst() {
  if (!IgnoreError("the framework's First is the way back to the first record", [&] {
        const int N = Recordset() ? Recordset()->RecordCount() : 0;
        // During background fetching the record set is moved directly, and the four steps after
        // the move bring the data set in line with it. Other tables use the framework's First.
        if (N > 0 && AsyncFetch(*this)) {
          TraceBegin("First " + TableName(), CommandText());
          Recordset()->MoveFirst();
          CursorPosChanged();
          Resync();
          DoAfterScroll();
        } else {
          First();
        }
        // If the position is still not the first record, stepping on and back twice ends one
        // record earlier: from record 2 to 3, back to 2, then to 1.
        if (RecNo() > 1) {
          Next();
          Prior();
          Prior();
        }
        TraceOk();
      }))
    First();
}

void TNVXTable::GotoLast() {
  if (!IgnoreError("the framework's Last is the way to the last record", [&] {
        if (AsyncFetch(*this)) {
          // An empty record set has nothing to move to, so the framework's Last handles it, as it
          // does for tables without background fetching.
          if (!Recordset() || Recordset()->RecordCount() <= 0) {
            Last();
          } else {
            TraceBegin("Last " + TableName(), CommandText());
            Recordset()->MoveLast();
            CursorPosChanged();
            Resync();
            DoAfterScroll();
          }
        } else {
          Last();
        }
        TraceOk();
      }))
    Last();
}

// Answers whether the cursor really stands at the end. During a background fetch the end can be
// temporary, so the method polls for up to 500 ms until more rows arrive or the fetch stops.
bool TNVXTable::WaitWhileFetching() {
  if (!AsyncFetch(*this)) return Eof();
  const bool E = Eof();
  if (E && RecordCount() > 0) {
    bool Closed = false;
    IgnoreError("a fetch that cannot be watched counts as finished", [&] {
      const unsigned long Deadline = fw::GetTickCount() + 500;
      while (Active() && fw::GetTickCount() < Deadline && Recordset() &&
             Recordset()->State().Contains(fw::stFetching) && Eof()) {
      }
      Closed = !Active();
    });
    // A table closed while waiting is not asked again; the end seen before the wait is returned,
    // which stops SetRecNo from stepping further.
    if (Closed) return E;
  }
  return Eof();
}

// Returns 0 for a closed table. Although const, it may move the cursor and bring it back when the
// provider gives no position, so it can be slow on large results.
int TNVXTable::RecNo() const {
  if (!Active()) return 0;
  const int R = fw::TADOTable::RecNo();
  // A negative number means that the provider has no position. Counting is limited to browse state
  // because moving the cursor would end an edit or insert that is under way.
  if (R >= 0 || State() != fw::dsBrowse) return R;
  // The provider does not count its rows: walk backwards to the first record.
  auto* Self = const_cast<TNVXTable*>(this);
  const std::string K = Fields[0]->AsString();
  // The first field's text alone does not identify a record, since it can repeat. The flag cleared
  // by each scroll is what ties the number to the current record.
  if (RecNoCacheValid && K == RecNoCacheKey) return static_cast<int>(fw::StrToIntDef(RecNoCacheValue, 0));
  TraceBegin("GETRecNo " + TableName(), CommandText());
  int Result = 0;
  {
    // The walk is internal, so the user's scroll handler must not fire for its steps.
    TAfterScrollAway Away(Self);
    if (RecordCount() > 0) {
      if (Bof()) {
        Result = 1;
      } else {
        // Every step back is one record, whatever its first column holds; as many steps forward
        // return to the very record the count started from.
        TControlsOff Off(Self);
        // From record 4, three steps back succeed and the fourth moves nothing. Steps is 3, the
        // result is 4, and three steps forward return to the start.
        int Steps = 0;
        while (Self->MoveBy(-1) == -1) ++Steps;
        Result = Steps + 1;
        Self->MoveBy(Steps);
      }
      Self->RecNoCacheKey = Fields[0]->AsString();
      Self->RecNoCacheValue = fw::IntToStr(Result);
      // Set after the walk, as the moves themselves have cleared the flag through DoBeforeScroll.
      Self->RecNoCacheValid = true;
    }
  }
  TraceOk();
  return Result;
}

void TNVXTable::SetRecNo(int Value) {
  if (!Active()) return;
  TraceBegin("SETRecNo " + TableName(), CommandText());
  try {
    // Both guards end with the try block, on success as well as on failure. DoAfterScroll below
    // therefore runs with the handler restored and fires once for the final record, not for each
    // step.
    TAfterScrollAway Away(this);
    TControlsOff Off(this);
    // Positions are counted from the first record, hence Value - 1 steps below. A Value of 0 or
    // less stays on the first record.
    GotoFirst();
    if (AsyncFetch(*this) && Value > 0) {
      // The target lies beyond the rows fetched so far. Single steps let WaitWhileFetching give
      // the provider time for more rows at each apparent end.
      if (Value > RecordCount()) {
        for (int I = 0; I < Value - 1; ++I)
          if (!WaitWhileFetching()) Next();
      } else {
        MoveBy(Value - 1);
      }
    } else if (Value > 0) {
      MoveBy(Value - 1);
    }
    TraceOk();
  } catch (...) {
    // Controls and the handler are back (the guards are gone); the scroll step still fires once.
    DoAfterScroll();
    throw;
  }
  DoAfterScroll();
}

// Requeries the table and returns to the same record where possible. Force ignores the time limit;
// KeepRow keeps showing a record that no longer meets the table's condition, by querying it alone.
void TNVXTable::RefreshTable(bool Force, bool KeepRow) {
  TraceBegin("REFRESH " + TableName(), CommandText());
  TControlsOff Off(this);
  if (!Active()) {
    TraceOk();
    return;
  }
  // Times count in days, so 1.15e-5 is about 0.99 s (1.15e-5 * 86400). A refresh that follows the
  // last open or refresh within that time is skipped unless forced.
  if (!Force && fw::Now() - 1.15e-5 <= LastOpenTime) {
    TraceOk();
    return;
  }
  std::string K;
  bool BackOnIt = false;  // the record current before the refresh is current again
  try {
    {
      TAfterScrollAway Away(this);
      K = Fields[0]->AsString();
      // The record is found again by the table's key, as the first field's text can repeat; the
      // single-record query takes the key's column when the key has one, else the first field.
      const TWriteBack::TRecordPlace Place = WriteBack_.PlaceOfCurrent(BaseTableName());
      fw::TField* KeyField = FindField(Place.Fields);
      if (!KeyField) KeyField = Fields[0];
      const std::string KeyName = KeyField->FieldName;
      const std::string KeyText = KeyField->AsString();
      // The key as the statement compares it (a CHAR "007" quoted, a float with a point).
      const std::string KeyLiteral = FieldToSqlLiteral(KeyField);
      // The number has to be taken before the requery, as it is the only hint to the old place
      // once the record is gone.
      const int R = RecNo();
      LastOpenTime = fw::Now();
      RequeryWithRetry();
      // The record gone from the result: the one before its old place becomes current.
      auto BeforeItsPlace = [&] {
        // A record that stood at 5 leaves record 4 current. From position 1 the target is 0, which
        // SetRecNo treats as the first record, and 0 means that there was no record.
        if (R <= 0) return;
        try {
          SetRecNo(R - 1);
        } catch (const std::exception&) {
          GotoFirst();
        }
      };
      BackOnIt = Active() && Place.LocateIn(*this);
      // A text with a parameter marker is excluded from the single-record query, and so is an
      // empty key, which would not name one record.
      if (Active() && !BackOnIt && !KeyText.empty() && !HasText(CommandText(), ":")) {
        BeforeItsPlace();
        if (KeepRow) {
          const std::string C = CommandText();
          bool Deleted = false;
          try {
            // Asks for the record by its key alone to tell a record outside the condition from a
            // deleted one. If found it stays on screen, although the table's own text is put back
            // below for the next requery.
            SetCommandTextKeepOpen(SingleRecordText(C, KeyName, KeyLiteral, DetectProvider()));
            RequeryWithRetry(ExecuteOptions);
            Deleted = Active() && RecordCount() == 0;
            if (!Deleted && Active()) BackOnIt = Place.LocateIn(*this);  // a first field shared by several rows
          } catch (...) {
            SetCommandTextKeepOpen(C);
            throw;
          }
          SetCommandTextKeepOpen(C);
          // Not only outside the condition but deleted: there is no row to keep, the table's own
          // result stays.
          if (Deleted) {
            RequeryWithRetry(ExecuteOptions);
            BeforeItsPlace();
          }
        }
      }
    }
    // Another record is current, or the same one with another first field.
    if (Active() && FieldCount() > 0 && (!BackOnIt || Fields[0]->AsString() != K)) DoAfterScroll();
  } catch (const std::exception&) {
    GotoLast();
  }
  TraceOk();
}

// ---- key search, ranges, master/detail ----

bool TNVXTable::FindKey(const TArgs& KeyValues, bool NoRange, bool ShowSteps) {
  bool Found = false;
  try {
    if (Active() && Structure()) {
      std::string Keys;
      // An automatic number below 1 marks a record without a stored key. Keys then stays empty,
      // and the search goes to the range at once.
      if (!(FirstFieldIsAutoInc() && Fields[0]->AsInteger() < 1))
        Keys = IndexFieldList(IndexFieldNames(), &Structure()->IndexDefs, false);
      TraceBegin("FindKey " + TableName() + " Index " + Keys, CommandText());
      if (ShowSteps) fw::ShowMessage(LastAction);
      if (!Keys.empty()) {
        std::string T;
        std::vector<fw::Variant> V;
        for (int I = 0; I < static_cast<int>(KeyValues.size()); ++I) {
          std::string Text = ArgToSqlText(KeyValues, I);
          if (I > 0) T += ";";
          T += Text;
          V.emplace_back(Text);
        }
        // Columns "KdNr,PosNr" with the values 7 and 2 give "KdNr,PosNr|7;2". Column names are
        // part of the key, so the same values under another index are searched again.
        const std::string S = Keys + "|" + T;
        // A repeat of the last search is answered from the current record without Locate. This
        // holds while no scroll, post or reopen has cleared the flag, and the first field must
        // still have its remembered value.
        if (S == FindKeyCache && !NoRange && FindKeyCacheValid) Found = Fields[0]->AsString() == FindKeyFirstValue;
        FindKeyCache = S;
        if (!Found) {
          Keys = ReplaceText(Keys, ",", ";", ReplaceAll);
          if (ShowSteps) fw::ShowMessage("LOCATE " + Keys + "\r" + "ss " + T + "\r");
          if (HasText(Keys, ";")) {
            Found = Locate(Keys, fw::VarArrayOf(V), fw::TLocateOptions{fw::loCaseInsensitive});
          } else if (!T.empty()) {
            const std::string LT = fw::LowerCase(T);
            // The current record is tested before Locate is used, which also settles a result of
            // one row. After Locate the text is compared again, so just a full match without
            // regard to case counts.
            Found = fw::LowerCase(FieldByName(Keys)->AsString()) == LT;
            if (!Found && RecordCount() > 1) {
              Found = Locate(Keys, fw::Variant(T), fw::TLocateOptions{fw::loCaseInsensitive});
              if (Found) Found = fw::LowerCase(FieldByName(Keys)->AsString()) == LT;
            }
          }
          if (ShowSteps) fw::ShowMessage("LOCATE fertig");
        }
        TraceOk();
      }
    }
  } catch (const std::exception&) {
    Found = false;
  }
  // NoRange also ends the recursion: the inner call below passes true and cannot start another
  // range.
  if (!Found && !NoRange) {
    if (ShowSteps) fw::ShowMessage("SETRANGE");
    SetRange(KeyValues, KeyValues, false);
    // No record within the extra condition, so the range is repeated without it. The condition is
    // put back for later queries, while the result now open stays unrestricted.
    if (RecordCount() < 1) {
      const std::string Saved = ExtraWhere;
      ExtraWhere.clear();
      SetRange(KeyValues, KeyValues, false);
      ExtraWhere = Saved;
    }
    if (RecordCount() > 1) {
      if (ShowSteps) fw::ShowMessage("SETRANGE " + fw::IntToStr(RecordCount()));
      // Only positions the cursor on the best match among several rows; its return value is not
      // used. Any record left by the range counts as found.
      FindKey(KeyValues, true, ShowSteps);
    }
    Found = Active() && !Eof();
  }
  try {
    if (Found) {
      // Read after all positioning, so that the cached value belongs to the record on which the
      // search ended.
      FindKeyFirstValue = Fields[0]->AsString();
      FindKeyCacheValid = true;
    } else {
      FindKeyCache.clear();
      FindKeyFirstValue.clear();
    }
  } catch (const std::exception&) {
    // The search itself succeeded, but its first field cannot be read. A value that no record has
    // makes the next identical search run in full.
    FindKeyFirstValue = kUnmatchable;
  }
  return Found;
}

bool TNVXTable::StructureOfOtherTable() const {
  // Both names go through WithoutFirstDb first, so a difference only in what it removes does not
  // count as another table. Without a structure the answer is false.
  return Structure() && WithoutFirstDb(Structure()->CommandText()) != WithoutFirstDb(TableName());
}

// CheckBrowseMode settles a pending edit before the result is replaced. For a closed table, a
// structure left from an earlier table name is dropped so that the range is built from the right
// columns.
void TNVXTable::PrepareRange() {
  if (Active())
    CheckBrowseMode();
  else if (StructureOfOtherTable())
    WriteBack_.DropStructure();
  if (!Structure()) PrepareStructure();
}

// Gathers what the two range builders need from the table. The two callbacks capture this and may
// prepare the structure to find a column's type, so the returned value must not outlive the table.
TRangeSelect TNVXTable::RangeSettings() {
  TRangeSelect R;
  R.Select.TableName = TableName();
  R.Select.SelectOverride = SelectOverride;
  R.Select.SelectTableName = SelectTableName;
  R.Select.OrderByOverride = OrderByOverride;
  R.Select.ProviderKind = DetectProvider();
  const fw::TIndexDefs* Defs = Structure() ? &Structure()->IndexDefs : nullptr;
  R.Keys.Keys = KeyFieldsText();
  R.Keys.ArtList = ArtList;
  R.Keys.SkipMandant = SkipMandant;
  R.Keys.ExtraWhere = ExtraWhere;
  R.Keys.ExtraWhereJoin = ExtraWhereJoin;
  R.Keys.QuoteChar = [this](const std::string& Column, const std::string& Value) {
    return FieldQuoteChar(this, Column, Value);
  };
  R.Keys.MayHoldDates = [this](const std::string& Column) { return ColumnMayHoldDates(this, Column); };
  if (OrderByOverride.empty()) R.Select.OrderFields = IndexFieldList(IndexFieldNames(), Defs, true);
  return R;
}

// Picks the cheapest way to show Sql: requery for an unchanged text, open for a closed or forced
// table, otherwise a changed text on the open record set. Values may be null unless MasterRange is
// set, because the retry reads it.
void TNVXTable::ApplyRangeSql(const std::string& Sql, bool ForceReopen, bool MasterRange,
                              const std::vector<std::string>* Values, int Retry) {
  // Sql comes from RangeSelectText or MasterRangeSelectText, in the provider's dialect already.
  auto RequeryBlock = [this] {
    try {
      RequeryWithRetry(ExecuteOptions);
      CheckAfterOpen();
      TraceOk();
    } catch (const fw::Exception&) {
      // Last resort when the requery path raises: a fresh open with the same text, whose own
      // failure goes to the caller.
      Close();
      RebindConnection();
      OpenWithRetry();
      CheckAfterOpen();
    }
  };
  if (Active() && CommandText() == Sql && !ForceReopen) {
    TraceBegin("SetRange Requery 2 " + TableName(), CommandText());
    RequeryBlock();
  } else if (!Active() || ForceReopen) {
    Close();
    RebindConnection();
    // From here on the table has records of its own. With the mode still set, a later OpenTable
    // during error recovery would return without opening anything.
    NVXOpenByRange = false;
    SetCommandType(fw::cmdText);
    SetCommandText(Sql);
    ApplyMaxRecords();
    TraceBegin("SetRange Open " + TableName(), CommandText());
    LastOpenSql = CommandText();
    if (CacheSize < 1) CacheSize = 1;
    OpenWithRetry();
    LastOpenTime = fw::Now();
    TraceOk();
    if (!MasterRange) {
      CheckAfterOpen();
      if (Active())
        IgnoreError("a table without change-log column keeps no log",
                    [&] { ChangeLogField = FindField("NVX_CHANGE_LOG"); });
    }
  } else if (!MasterRange) {
    SetCommandTextKeepOpen(Sql);
    ApplyMaxRecords();
    TraceBegin("SetRange Requery " + TableName(), CommandText());
    RequeryBlock();
  } else {
    try {
      SetCommandTextKeepOpen(Sql);
      ApplyMaxRecords();
      TraceBegin("SetRange Requery " + TableName(), CommandText());
      RequeryBlock();
    } catch (const fw::Exception& E) {
      // Retry counts from 0, so up to 20 repeats follow the first attempt, with about 2 s of
      // pauses in total. The range is rebuilt from the unescaped values; after the last attempt
      // the error is shown and not raised.
      if (Retry < 20) {
        fw::Sleep(100);
        ApplyMasterRange(*Values, Retry + 1);
      } else {
        fw::ShowMessage(TableName() + "\r" + CommandText() + "\r" + E.Message);
      }
    }
  }
}

// Shows the records whose key lies between the two value lists, using one value per key column.
// Failures are logged and not raised, so a caller learns of them from Active() or RecordCount().
void TNVXTable::SetRange(const TArgs& StartValues, const TArgs& EndValues, bool ForceReopen) {
  std::string Err;
  bool Failed = false;
  try {
    PrepareRange();
    TRangeSelect R = RangeSettings();
    if (R.Keys.Keys.empty() && Structure()) {
      // Without any key column the range applies to the table's first column, taken from the
      // structure because the table itself may still be closed.
      if (Structure()->FieldDefs.Count() == 0) Structure()->FieldDefs.Update();
      if (Structure()->FieldDefs.Count() > 0) R.FirstFieldName = Structure()->FieldDefs[0].Name;
    }
    std::vector<std::string> Lo, Hi;
    for (int I = 0; I < static_cast<int>(StartValues.size()); ++I) {
      Lo.push_back(ArgToSqlText(StartValues, I));
      // The loop follows StartValues, so EndValues should be as long; an index beyond its end
      // gives the text NULL.
      Hi.push_back(ArgToSqlText(EndValues, I));
    }
    ApplyRangeSql(RangeSelectText(R, Lo, Hi, &Err), ForceReopen, false, nullptr, 0);
  } catch (const fw::Exception& E) {
    Failed = true;
    Err += " SETRANGE UNTEN:" + E.Message + " NAME " + Name + " Tabelle " + TableName() + " Command " + CommandText();
  }
  if (Failed) {
    WriteSqlErrorLog("SQLFehler: " + Err);
    WriteSqlErrorLog(CommandText());
    if (Active()) {
      // An outdated structure or record set may be the cause, so both are discarded and the range
      // is tried afresh. The repetition ends once a failure leaves the table closed.
      WriteBack_.DropStructure();
      Close();
      SetRange(StartValues, EndValues, ForceReopen);
    }
  }
}

void TNVXTable::ApplyMasterRange(const std::vector<std::string>& Values, int Retry) {
  PrepareRange();
  TRangeSelect R = RangeSettings();
  if (FieldCount() > 0) R.FirstFieldName = Fields[0]->FieldName;
  std::vector<std::string> Escaped;
  // Values arrive unescaped and are escaped here once. The pointer handed on refers to the
  // original list, so a retry does not escape them twice.
  for (const std::string& V : Values) Escaped.push_back(EscapedText(V));
  ApplyRangeSql(MasterRangeSelectText(R, Escaped), false, true, &Values, Retry);
}

// Brings the detail in line with its master, by parameter if the command has one and by a new
// range otherwise. The flag stops the events raised by the requery from starting the same work
// again.
void TNVXTable::MasterChanged(fw::TComponent* Sender) {
  if (!Active() || InMasterChange) return;
  InMasterChange = true;
  TFlagReset Reset(InMasterChange);
  fw::TDataSet* Master = DataSource() ? DataSource()->DataSet() : nullptr;
  if (Parameters.Count() > 0)
    FollowMasterByParameter(Sender, Master);
  else
    IgnoreError("a detail that cannot follow its master keeps its records", [&] { FollowMasterByRange(Master); });
}

void TNVXTable::FollowMasterWithoutParameters(fw::TComponent* Sender) {
  // The order is needed: without parameters MasterChanged takes the range path, and with the flag
  // cleared it does not return at once as a nested call.
  Parameters.Clear();
  InMasterChange = false;
  MasterChanged(Sender);
}

std::string TNVXTable::KeyFieldsText() {
  // Locate and FindField expect ";" between columns, while the index list uses commas.
  return ReplaceText(IndexFieldList(IndexFieldNames(), Structure() ? &Structure()->IndexDefs : nullptr, false), ",",
                     ";", ReplaceAll);
}

TNVXTable::TParameterMaster TNVXTable::ReadParameterMaster(fw::TComponent* Sender, fw::TDataSet* Master) {
  TParameterMaster R;
  IgnoreError("a master that cannot be read is followed the default way", [&] {
    const std::vector<std::string> LinkFields = MasterLink().FieldNames();
    if (Master && Master->Active() && LinkFields.empty()) {
      // No link fields, yet the text holds a parameter marker: the range path handles it. Followed
      // tells the caller that nothing is left to do.
      if (HasText(CommandText(), ":")) FollowMasterWithoutParameters(Sender);
      R.Followed = true;
      return;
    }
    // The comparison below covers one parameter and one link field. A master in dsSetKey state
    // holds search values instead of a record, so it is not followed.
    if (Parameters.Count() != 1 || LinkFields.size() != 1 || !Master || !Master->Active() ||
        Master->State() == fw::dsSetKey)
      return;
    Master->UpdateCursorPos();
    R.Field = Master->FieldByName(LinkFields[0]);
    // A refresh is spared when the parameter already has the master's value and the detail shows
    // at least one row. An empty detail is asked again, as rows may have been added since.
    if (!IgnoreError("values that cannot be compared mean a refresh",
                     [&] { R.NeedRefresh = !(Parameters[0].AsString() == R.Field->AsString() && RecordCount() >= 1); }))
      R.NeedRefresh = true;
    // For MySQL the parameter is set by RequeryWithMasterValue; the other providers use the
    // framework's default handling.
    R.SetsParameter = DetectProvider() == pkMySql;
  });
  return R;
}

void TNVXTable::FollowMasterByParameter(fw::TComponent* Sender, fw::TDataSet* Master) {
  const TParameterMaster M = ReadParameterMaster(Sender, Master);
  if (M.Followed || !M.NeedRefresh) return;
  {
    TControlsOff Off(this);
    TraceBegin("MasterChange " + TableName(), CommandText());
    IgnoreError("a detail that cannot follow its master keeps its records", [&] {
      if (M.SetsParameter && M.Field)
        RequeryWithMasterValue(Sender, *M.Field);
      else
        MasterChangedDefault();
      TraceOk();
    });
  }
  TraceBegin("MasterChange " + TableName(), CommandText());
  TraceOk();
}

void TNVXTable::RequeryWithMasterValue(fw::TComponent* Sender, const fw::TField& Master) {
  const fw::TFieldType T = Master.DataType;
  // Whole-number types are passed as numbers, other types as text, so the parameter's type fits
  // the column it is compared with.
  if (T == fw::ftSmallint || T == fw::ftInteger || T == fw::ftWord || T == fw::ftAutoInc)
    Parameters[0].SetAsInteger(Master.AsInteger());
  else
    Parameters[0].SetAsString(Master.AsString());
  RequeryWithRetry();
  std::string K = KeyFieldsText();
  // Compares the first key column alone: "KdNr;PosNr" is cut to "KdNr", the column that carries
  // the master's value.
  if (int P = fw::Pos(";", K); P > 0) K = fw::Copy(K, 1, P - 1);
  fw::TField* KF = FindField(K);
  // The requery did not follow the master: a range does.
  if (KF && KF->AsString() != Master.AsString()) FollowMasterWithoutParameters(Sender);
}

void TNVXTable::FollowMasterByRange(fw::TDataSet* Master) {
  if (!Structure()) PrepareStructure();
  const std::string K = KeyFieldsText();
  std::string Cur;
  if (!IgnoreError("a key that cannot be read counts as empty", [&] {
        // A key of several columns names no single field, so Cur stays empty and any master value
        // that is not empty leads to a new range.
        if (fw::TField* F = FindField(K)) Cur = F->AsString();
      }))
    Cur.clear();
  // The parameter's name serves as the master field when none is set. It is stored in MasterFields
  // and thus also applies to later opens.
  if (MasterFields.empty() && HasText(CommandText(), ":")) MasterFields = ParameterFieldOf(CommandText());
  if (MasterFields.empty() || !Master || !Master->Active()) return;
  fw::TField* MF = Master->FindField(MasterFields);
  if (!MF) return;
  std::string V;
  if (!IgnoreError("a master value that cannot be read counts as empty", [&] { V = MF->AsString(); })) V.clear();
  // The detail already stands on the master's value, so its records and position are kept and no
  // query is sent.
  if (V == Cur) return;
  IgnoreError("a detail that cannot follow its master keeps its records", [&] {
    WaitWhileMySqlFetches();
    ApplyMasterRange({V}, 0);
  });
}

void TNVXTable::WaitWhileMySqlFetches() {
  if (DetectProvider() != pkMySql || !AsyncFetch(*this)) return;
  const unsigned long Start = fw::GetTickCount();
  // Waits up to 30 s in steps of 200 ms for the running fetch, so that the new range does not
  // start in the middle of it. After that time the range goes ahead anyway.
  while (fw::GetTickCount() - Start < 30000UL && Recordset() && Recordset()->State().Contains(fw::stFetching))
    fw::Sleep(200);
}

// ---- write-back and change log ----

void TNVXTable::WriteChangeLog() {
  if (ExplicitKey || NoChangeLog || !ChangeLogField) return;
  IgnoreError("the record is posted with the change log as it was", [&] {
    // The field objects of the open result; the one found at open may have been replaced since.
    ChangeLogField = FindField("NVX_CHANGE_LOG");
    if (!ChangeLogField) return;
    std::vector<TChangeLogValue> Values;
    // Starts at 1, so the first field, which serves as the record's key, gets no log entry.
    for (int I = 1; I < FieldCount(); ++I) {
      fw::TField* F = Fields[I];
      TChangeLogValue V;
      V.FieldName = F->FieldName;
      V.IsMemo = F->DataType == fw::ftMemo || F->DataType == fw::ftFmtMemo;
      V.IsBoolean = F->DataType == fw::ftBoolean;
      V.OldText = fw::VarToStr(F->OldValue());
      V.NewText = fw::VarToStr(F->NewValue());
      Values.push_back(std::move(V));
    }
    std::string Text;
    // The log field is written only when the composer reports an entry; otherwise the record is
    // posted with its previous log.
    if (ComposeChangeLog(State() == fw::dsInsert, ChangeLogField->AsString(), Values, AlwaysLogChange, fw::Now(), Text))
      ChangeLogField->SetAsString(Text);
  });
}

void TNVXTable::DoBeforePost() {
  // A post can move the record, put another before it or change its key.
  RecNoCacheValid = false;
  FindKeyCacheValid = false;
  const TProviderKind Kind = DetectProvider();
  if (!ExplicitKey && (FirstFieldIsAutoInc() || FirstFieldIsKey)) {
    IgnoreError("a first field that holds no number leaves MaxKeyValue as it is", [&] {
      // Remembers the highest key seen so far. ShowPostedIdentity takes a larger number after an
      // insert as the sign of a new identity.
      const long long V = Fields[0]->AsInteger();
      if (V > MaxKeyValue) MaxKeyValue = V;
    });
  }
  // With ExplicitKey there is no identity to find: no insert marker and no change log.
  WriteBack_.BeforePost(ExplicitKey ? pkUndetected : Kind);
  if (!ExplicitKey) WriteChangeLog();
  try {
    fw::TADOTable::DoBeforePost();
  } catch (const fw::Exception&) {
    // The inherited step can refuse the post by raising. Values that the write-back set for the
    // post are then taken out again, so the user goes on with the record as entered.
    WriteBack_.RestoreBeforePostValues();
    throw;
  }
}

// Takes over when the framework could not post: the write-back writes the record with its own SQL
// statement. Success is reported to the framework as a retry.
void TNVXTable::HandlePostError(fw::TDataSet* /*DataSet*/, const fw::Exception& E, fw::TDataAction& Action) {
  TraceBegin("Handle Posterror " + TableName(), CommandText());
  // OverflowRecovery reads the column list from the structure, so it is prepared before the record
  // is written.
  PrepareStructure();
  TWritePost P;
  P.Kind = DetectProvider();
  P.ExplicitKey = ExplicitKey;
  P.Tag = Tag;
  P.Recover = [this](const fw::Exception& Error, const std::string& /*Statement*/) { return OverflowRecovery(Error); };
  // A record that cannot be written raises here: the post fails and the record keeps its state.
  WriteBack_.WriteRecord(E, P);
  // The record is stored by now. The state leaves edit or insert before the framework is told to
  // repeat its post.
  SetState(fw::dsBrowse);
  Action = fw::daRetry;
  TraceOk();
}

// Saves the changed record through the connection's NVX_Table when the write-back asks for
// recovery. It loads the row there by key, copies the changed columns and posts, a second time
// with a shortened change log if needed. True means that the record is stored.
bool TNVXTable::OverflowRecovery(const fw::Exception& /*E*/) {
  auto* C = dynamic_cast<TNVXConnection*>(Connection());
  long long K = 0;
  IgnoreError("a first field that holds no number has no record to recover", [&] { K = Fields[0]->AsInteger(); });
  // A recovery table that is this table itself (or is already recovering) would post into its
  // own recovery.
  if (K <= 0 || !C || !C->NVX_Table || C->NVX_Table == this || C->NVX_Table->InOverflowRecovery_) return false;
  TNVXTable* T = C->NVX_Table;
  InOverflowRecovery_ = true;
  TFlagReset Reset(InOverflowRecovery_);
  // The change log travels with the copied fields; the recovery table adds no entry of its own.
  const bool SavedNoChangeLog = T->NoChangeLog;
  // Restored by the small struct below on every way out, since the recovery table is shared
  // through the connection.
  T->NoChangeLog = true;
  struct TPutBack {
    TNVXTable* T;
    bool Value;
    ~TPutBack() { T->NoChangeLog = Value; }
  } PutBack{T, SavedNoChangeLog};
  const bool Saved = IgnoreError("a recovery that fails leaves the failed UPDATE to be reported", [&] {
    T->CloseTable();
    // Keeps OpenTable from reading the whole table when no master is linked; SetRange then loads
    // the one row. The cleared index name makes the range use the default index.
    T->NVXOpenByRange = true;
    T->IndexName.clear();
    T->SetTableName(TableName());
    T->OpenTable();
    T->SetRange(TArgs{TArg::Int64(K)}, TArgs{TArg::Int64(K)}, false);
    // Exactly one row must match before anything is written. Zero rows are reported as a deleted
    // record, through the second argument.
    if (T->RecordCount() != 1) throw fw::ERowChanged(fw::RowChangedOrDeletedText, T->RecordCount() == 0);
    T->Edit();
    const fw::TFieldDefs& Defs = Structure()->FieldDefs;
    for (int I = 1; I < Defs.Count(); ++I) {
      IgnoreError("a column the recovery table cannot take is left as stored", [&] {
        fw::TField* F = FieldByName(Defs[I].Name);
        // Copies only columns the user changed, so values stored meanwhile by others in the
        // remaining columns are kept. The key column at index 0 is left out.
        if (fw::VarToStr(F->OldValue()) != fw::VarToStr(F->NewValue()))
          T->FieldByName(Defs[I].Name)->SetAsString(F->AsString());
      });
    }
    try {
      T->Post();
    } catch (const fw::Exception&) {
      // Without a change log to clear the record cannot be written here either.
      fw::TField* L = T->FindField("NVX_CHANGE_LOG");
      if (!L) throw;
      L->SetAsString(ChangeLogClearOverflow(fw::Now()));
      T->Post();
    }
    T->CloseTable();
  });
  if (!Saved) {
    IgnoreError("the recovery table gives up its edit; the failed UPDATE is reported", [&] {
      // An edit left open would be settled by the next use of the recovery table, so it is
      // cancelled here.
      if (T->State() == fw::dsEdit || T->State() == fw::dsInsert) T->Cancel();
    });
  }
  return Saved;
}

// Makes the table show the stored record. Tables with an identity look up their new key; others
// are refreshed only if the write-back wrote the record, and an insert then moves to the last
// record.
void TNVXTable::DoAfterPost() {
  const bool Identity = (FirstFieldIsAutoInc() || FirstFieldIsKey) && !ExplicitKey;
  if (Identity) {
    ShowPostedIdentity();
  } else if (WriteBack_.PostedBySql() && !ExplicitKey) {
    RefreshTable(true, false);
    if (WriteBack_.PostState() == fw::dsInsert) GotoLast();
  }
  // The record is in the database; a table that could not read it back says so, so that nobody
  // enters it a second time.
  const bool Lost = WriteBack_.PostedBySql() && !Active();
  // The inherited step runs before the error below is raised, because the post itself did succeed.
  fw::TADOTable::DoAfterPost();
  if (Lost)
    throw fw::EDatabaseError(
        SavedButNotShownText("die Tabelle " + TableName() + " ist geschlossen (Einzelheiten im SQL-Fehlerprotokoll)."));
}

void TNVXTable::ShowPostedIdentity() {
  const TProviderKind Kind = DetectProvider();
  long long V = 0;
  IgnoreError("a first field that holds no number has no identity value", [&] { V = Fields[0]->AsInteger(); });
  // The marker in the shown record tells that the record came back from the database; a record
  // written by the table's own INSERT still shows what was entered, without its identity.
  if (Kind == pkMySql && !WriteBack_.InsertMarker().empty() && (!WriteBack_.PostedBySql() || V > 0)) {
    IgnoreError("a result without NVX_dummy is looked up by its identity", [&] {
      if (FieldByName("NVX_dummy")->AsString() == WriteBack_.InsertMarker()) WriteBack_.MarkerShown();
    });
  }
  // The key counts as known after an edit, or after a framework insert that shows a higher number
  // than before. With MaxKeyValue 120, a shown 121 is accepted, while 0 or 120 leads to the
  // question below.
  const bool Known = WriteBack_.InsertMarker().empty() &&
                     (WriteBack_.PostState() != fw::dsInsert || (!WriteBack_.PostedBySql() && V > MaxKeyValue));
  if (Known) {
    if (V > MaxKeyValue) MaxKeyValue = V;
    if (WriteBack_.PostedBySql()) RefreshTable(true, true);
    return;
  }
  TraceBegin("DoAfterPost " + Name + " " + TableName(), CommandText());
  // ShowRecordWithKey may replace the command text to show one record, so the table's own text is
  // kept for restoring.
  const std::string C = CommandText();
  IgnoreError("only a batch cursor keeps posts for UpdateBatch", [&] { UpdateBatch(); });
  const std::string N = AskNewIdentity(Kind);
  // The shown record already carries the new key, so no requery and no move are needed.
  if (Fields[0]->AsString() == N && V > 0) {
    MaxKeyValue = V;
  } else {
    TControlsOff Off(this);
    TAfterScrollAway Away(this);
    IgnoreError("a record that cannot be shown leaves the table as it was requeried",
                [&] { ShowRecordWithKey(N, Kind); });
  }
  IgnoreError("the command text is set again by the next open", [&] { SetCommandTextKeepOpen(C); });
  TraceOk();
}

// Returns the key of the record just inserted, or an empty text when no question is answered. The
// identity functions answer per connection, so they must run on the connection that inserted the
// row.
std::string TNVXTable::AskNewIdentity(TProviderKind Kind) {
  const std::string Base = BaseTableName();
  const std::string First = Fields[0]->FieldName;
  const std::string& Marker = WriteBack_.InsertMarker();
  std::string N;
  std::string Sql = "SELECT @@IDENTITY";
  // With a marker the MySQL row is found by its NVX_dummy value. The answer is used as a value of
  // the first field, so the key has to be the table's first column.
  if (Kind == pkMySql)
    Sql = !Marker.empty() ? "SELECT * FROM " + Base + " WHERE NVX_dummy=" + ValueTextLiteral(Marker, Kind)
                          : std::string("SELECT LAST_INSERT_ID()");
  if (!IgnoreError("a failed identity question falls back to the highest key", [&] { N = WriteBack_.Scalar(Sql); })) {
    if (Kind == pkMySql && !Marker.empty())
      IgnoreError("the highest key is asked next", [&] { N = WriteBack_.Scalar("SELECT LAST_INSERT_ID()"); });
  }
  // Empty or "0" means that the connection produced no identity. The highest value of the first
  // column, one row in descending order, takes its place.
  if (N.empty() || N == "0") {
    if (!IgnoreError("without the highest key the newest record is shown first", [&] {
          N = WriteBack_.Scalar(
              MaxRecordsText("SELECT " + First + " FROM " + Base + " order by " + First + " Desc", 1));
        }))
      N.clear();
  }
  return N;
}

void TNVXTable::ShowRecordWithKey(const std::string& N, TProviderKind Kind) {
  const std::string First = Fields[0]->FieldName;
  // In a join the first field's name can occur in several tables, so it is qualified with the base
  // table's name as the SELECT uses it.
  const std::string Q = SelectQualifier(CommandText(), BaseTableName());
  if (N.empty()) {
    // No key known: the newest record is shown first.
    std::string T = CutBeforeWhere(CommandText(), Kind, true) + " order by " + Q + First + " Desc";
    if (Kind == pkMySql) T = BracketNamesToBackticks(T);
    SetCommandTextKeepOpen(T);
    RequeryWithRetry(ExecuteOptions);
    return;
  }
  RequeryWithRetry();
  // A filter that hides every row would hide the new record too, so it is switched off before the
  // search.
  if (Filtered() && RecordCount() == 0) SetFiltered(false);
  if (Locate(First, fw::Variant(N))) return;
  // The condition hides the record: it is opened by its key. The key read back is a value of the
  // database, written as a literal and never as SQL.
  std::string T = CutBeforeWhere(CommandText(), Kind) + " WHERE " + Q + First + "=" + ValueTextLiteral(N, Kind);
  if (Kind == pkMySql) T = BracketNamesToBackticks(T);
  SetCommandTextKeepOpen(T);
  RequeryWithRetry(ExecuteOptions);
}

void TNVXTable::InternalDelete() {
  // A plain single table leaves the deletion to the framework. Views and joins send their own
  // DELETE for the base table, so the rows of the joined tables stay.
  if (!IsMultiTableView() && !HasJoinText(CommandText())) {
    fw::TADOTable::InternalDelete();
    return;
  }
  TraceBegin("Delete " + TableName(), CommandText());
  const TProviderKind Kind = DetectProvider();
  // The record stays current until its row is gone; a DELETE that finds no row is an error.
  WriteBack_.DeleteRecord(Kind, BaseTableName());
  // The neighbour becomes the record to return to: the next one, or the previous one when the
  // deleted record was the last. Its place is noted before the requery, which drops the deleted
  // row.
  Next();
  if (Eof()) Prior();
  const TWriteBack::TRecordPlace Place = WriteBack_.PlaceOfCurrent(BaseTableName());
  RequeryWithRetry();
  Place.LocateIn(*this);
  TraceOk();
}

namespace {

// The type of column Name of the table: the open table's field, else its structure data set's
// definition (the structure is prepared when the table has none); none on any error.
std::optional<fw::TFieldType> TableColumnTypeOf(TNVXTable* Table, std::string_view Name) {
  if (!Table) return std::nullopt;
  try {
    if (Table->Active()) {
      // A column that the open result does not contain is still looked up in the structure, as a
      // condition may name a column that is not selected.
      if (fw::TField* F = Table->FindField(Name)) return F->DataType;
    }
    if (!Table->Structure()) Table->PrepareStructure();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // The open table has been asked already, so null is passed for it. The structure may also be
  // null here if it could not be prepared, which yields no type.
  return ColumnTypeOf(nullptr, Table->Structure(), Name);
}

}  // namespace

std::string FieldQuoteChar(TNVXTable* Table, std::string_view Name, std::string_view ValueText) {
  return QuoteCharOf(TableColumnTypeOf(Table, Name), ValueText);
}

bool ColumnMayHoldDates(TNVXTable* Table, std::string_view Name) {
  const std::optional<fw::TFieldType> Type = TableColumnTypeOf(Table, Name);
  // An unknown column counts as a possible date, so date-like values for it still get the date
  // treatment.
  return !Type || fw::IsDateFieldType(*Type);
}

}  // namespace NVXQuery
