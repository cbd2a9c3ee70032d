#include "data/ado_layer/AdoDataSet.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "data/ado_layer/ConnectionString.h"
#include "data/ado_layer/RowWrite.h"
#include "framework/core/Text.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/DataSource.h"
#include "framework/db/FieldConvert.h"
#include "framework/db/SqlLexer.h"

namespace fw {

namespace {

bool CommandBased(TCommandType T) { return T != cmdTableDirect && T != cmdFile; }

bool HasSize(TFieldType T) {
  return T == ftString || T == ftFixedChar || T == ftWideString || T == ftBytes || T == ftVarBytes || T == ftGuid;
}

std::string Unbracket(std::string_view Name) {
  std::string N = Trim(Name);
  if (N.size() >= 2 && ((N.front() == '[' && N.back() == ']') || (N.front() == '`' && N.back() == '`') ||
                        (N.front() == '"' && N.back() == '"')))
    N = N.substr(1, N.size() - 2);
  return N;
}

// Names in "A;B" or "A,B".
std::vector<std::string> SplitNames(std::string_view S) {
  std::vector<std::string> R;
  std::string Cur;
  for (char C : S) {
    if (C == ';' || C == ',') {
      if (!Trim(Cur).empty()) R.push_back(Trim(Cur));
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  if (!Trim(Cur).empty()) R.push_back(Trim(Cur));
  return R;
}

// The literals of the provider's SQL: MySQL escapes with backslashes, the others only double quotes.
TSqlDialect SqlDialectOf(const ado::TProvider& P) {
  return P.Dialect() == ado::TDialect::MySql ? TSqlDialect::MySql : TSqlDialect::Standard;
}

// The declared parameters follow the literal rules of the provider that runs the text: a ":x"
// inside a MySQL literal such as 'O\'Brien :x' declares nothing. When the rules become known
// (Dialect; none: not known) and differ from the ones the text was declared with, a text that the
// two read differently is declared again, keeping the types and values of the parameters it keeps;
// any other text keeps its list as it is (with parameters the program created itself).
void DeclareFor(std::optional<TSqlDialect> Dialect, TParams& Declared, const std::string& Text,
                TSqlDialect& DeclaredWith) {
  if (!Dialect || *Dialect == DeclaredWith) return;
  if (ParseSqlParams(Text, *Dialect).Names != ParseSqlParams(Text, DeclaredWith).Names)
    Declared.ParseSQL(Text, true, *Dialect);
  DeclaredWith = *Dialect;
}

// The rules of the provider already open (Open, may be null), else those the connection string
// names (a MySQL or MariaDB driver); none for a string that names no provider (yet). No
// connection is made or asked.
std::optional<TSqlDialect> DialectKnownFor(const ado::TProvider* Open, const std::string& ConnectionString) {
  if (Open) return SqlDialectOf(*Open);
  try {
    const ado::TProviderTarget T = ado::MapConnectionString(ConnectionString);
    return T.Type == ado::TProviderType::Odbc && T.IsMySql ? TSqlDialect::MySql : TSqlDialect::Standard;
  } catch (const Exception&) {
    // An empty string or one the layer refuses: the execution reports it.
    return std::nullopt;
  }
}

// A declared parameter as the provider gets it. Raises when the parameter has no type or its value
// does not fit its type (the provider would refuse it).
ado::TBindValue ToProviderParam(const TParam& P) {
  if (P.DataType == ftUnknown)
    DatabaseError("Parameter '" + P.Name +
                  "' hat weder Datentyp noch Wert und kann nicht \xFC"
                  "bergeben werden.");
  const Variant& V = P.Value();
  if (!V.IsNullOrEmpty()) {
    if (IsIntegerFieldType(P.DataType))
      V.AsInt();
    else if (IsFloatFieldType(P.DataType))
      V.AsFloat();
    else if (IsDateFieldType(P.DataType))
      V.AsDateTime();
    else if (P.DataType == ftBoolean)
      V.AsBool();
  }
  return {P.Name, Variant(), P.DataType};
}

// The parameter hand-over: the provider's collection is reset and filled from the declared
// parameters; when that raises, every parameter is re-created by name as an integer parameter
// without a value and ParametersFallbackUsed is set. The modified mark is cleared in both cases.
void HandOverParameters(TParams& Declared, std::vector<ado::TBindValue>& ProviderParams, bool& Detached,
                        std::vector<TFieldType>& HandedTypes) {
  try {
    ProviderParams.push_back({"_", Variant(), ftInteger});
    while (!ProviderParams.empty()) ProviderParams.pop_back();
  } catch (...) {
    // The reset cannot fail here; whatever it raised would be ignored.
  }
  HandedTypes.clear();
  for (int I = 0; I < Declared.Count(); ++I) HandedTypes.push_back(Declared[I].DataType);
  try {
    for (int I = 0; I < Declared.Count(); ++I) ProviderParams.push_back(ToProviderParam(Declared[I]));
    Detached = false;
  } catch (const Exception&) {
    ParametersFallbackUsed = true;
    while (!ProviderParams.empty()) ProviderParams.pop_back();
    for (int I = 0; I < Declared.Count(); ++I) ProviderParams.push_back({Declared[I].Name, Variant(), ftInteger});
    Detached = true;
  }
  Declared.SetModified(false);
}

// The hand-over runs when the declared parameters were modified: the list changed, or a parameter
// got another type since the last hand-over.
bool NeedsHandOver(const TParams& Declared, const std::vector<ado::TBindValue>& ProviderParams,
                   const std::vector<TFieldType>& HandedTypes) {
  if (Declared.Modified()) return true;
  if (static_cast<int>(ProviderParams.size()) != Declared.Count()) return true;
  if (static_cast<int>(HandedTypes.size()) != Declared.Count()) return true;
  for (int I = 0; I < Declared.Count(); ++I) {
    if (!SameText(Declared[I].Name, ProviderParams[static_cast<size_t>(I)].Name)) return true;
    if (Declared[I].DataType != HandedTypes[static_cast<size_t>(I)]) return true;
  }
  return false;
}

// Values for the "?" markers: each marker's name looked up in the provider's parameters; values
// come from the declared parameters unless the fallback detached them.
std::vector<ado::TBindValue> MarkerValues(const std::vector<std::string>& Names, const TParams& Declared,
                                          const std::vector<ado::TBindValue>& ProviderParams, bool Detached) {
  std::vector<ado::TBindValue> R;
  R.reserve(Names.size());
  for (const auto& N : Names) {
    ado::TBindValue B{N, Variant::Null(), ftUnknown};
    for (const auto& P : ProviderParams)
      if (SameText(P.Name, N)) {
        B.DataType = P.DataType;
        break;
      }
    if (!Detached)
      if (const TParam* D = Declared.FindParam(N)) B.Value = D->Value();
    R.push_back(std::move(B));
  }
  return R;
}

// A statement (INSERT, UPDATE, ...) whose parameters needed the fallback would run with every
// value dropped and write NULLs in their place; it is refused instead. Opens keep the fallback:
// the components apply their master values themselves afterwards.
void RefuseDetachedStatement(const TParams& Declared, bool Detached) {
  if (!Detached) return;
  std::string Which;
  for (int I = 0; I < Declared.Count(); ++I)
    if (Declared[I].DataType == ftUnknown) {
      Which = " (Parameter '" + Declared[I].Name + "' hat weder Datentyp noch Wert)";
      break;
    }
  DatabaseError(
      "Der Befehl wird nicht ausgef\xFChrt: seine Parameter konnten nicht \xFC"
      "bergeben werden" +
      Which + ", und ohne ihre Werte w\xFCrde er falsche Daten schreiben.");
}

// The provider of a data set or command: its connection's, or its own, opened from its connection
// string (again when the string has changed since or the connection was lost) with its
// CommandTimeout, which bounds the wait for a locked database file while opening.
ado::TProvider* BoundProvider(TADOConnection* Connection, const std::string& ConnectionString, int CommandTimeout,
                              std::unique_ptr<ado::TProvider>& Own, std::string& OwnString) {
  if (Connection) return Connection->Provider();
  if (!Own || OwnString != ConnectionString || Own->Lost()) {
    Own.reset();
    ado::TOpenOptions Options;
    Options.CommandTimeout = CommandTimeout;
    Own = ado::OpenProvider(ConnectionString, Options);
    OwnString = ConnectionString;
  }
  return Own.get();
}

int CompareValues(const Variant& A, const Variant& B, TFieldType T) {
  const bool Na = A.IsNullOrEmpty(), Nb = B.IsNullOrEmpty();
  if (Na || Nb) return Na == Nb ? 0 : (Na ? -1 : 1);
  // The exact text of a DECIMAL or BIGINT UNSIGNED value sorts as the number it is.
  int Exact = 0;
  if ((T == ftBCD || T == ftLargeint) && (A.Kind() == TVarKind::String || B.Kind() == TVarKind::String) &&
      dbconv::CompareExactNumbers(A, B, Exact))
    return Exact;
  if (A.Kind() == TVarKind::String || B.Kind() == TVarKind::String) {
    const std::string Sa = UpperCase(VarToStr(A)), Sb = UpperCase(VarToStr(B));
    return Sa < Sb ? -1 : (Sb < Sa ? 1 : 0);
  }
  const double Da = A.AsFloat(), Db = B.AsFloat();
  return Da < Db ? -1 : (Db < Da ? 1 : 0);
}

}  // namespace

// ---- the record set ----

TADORecordset::TADORecordset(TCustomADODataSet* Owner) : Owner_(Owner) {
  Props_.push_back({"Update Criteria", Variant(adCriteriaUpdCols)});
  Props_.push_back({"Unique Table", Variant("")});
  Props_.push_back({"Resync Command", Variant("")});
}

int TADORecordset::RecordCount() const {
  if (Owner_->CursorLocation == clUseServer) return -1;
  return Owner_->RecordCount();
}

void TADORecordset::MoveFirst() { Owner_->SetCursorRow(0); }

void TADORecordset::MoveLast() { Owner_->SetCursorRow(std::max(0, Owner_->RecordCount() - 1)); }

void TADORecordset::MoveNext() { Owner_->SetCursorRow(std::min(Owner_->CursorRow() + 1, Owner_->RecordCount())); }

void TADORecordset::MovePrevious() { Owner_->SetCursorRow(std::max(Owner_->CursorRow() - 1, -1)); }

bool TADORecordset::Eof() const { return Owner_->CursorRow() >= Owner_->RecordCount(); }

bool TADORecordset::Bof() const { return Owner_->CursorRow() < 0 || Owner_->RecordCount() == 0; }

TObjectStates TADORecordset::State() const {
  return Owner_->Active() ? TObjectStates{stOpen} : TObjectStates{stClosed};
}

TADOProperty& TADORecordset::Properties(std::string_view Name) {
  for (auto& P : Props_)
    if (SameText(P.Name, Name)) return P;
  DatabaseError("Die Eigenschaft '" + std::string(Name) + "' gibt es f\xFCr diese Datenmenge nicht.");
}

int TADORecordset::UpdateCriteria() const {
  for (const auto& P : Props_)
    if (P.Name == "Update Criteria") {
      try {
        return static_cast<int>(P.Value.AsInt());
      } catch (const Exception&) {
        return adCriteriaUpdCols;
      }
    }
  return adCriteriaUpdCols;
}

// ---- TCustomADODataSet ----

// The table the layer's own post writes, found on first use after an open.
struct TCustomADODataSet::TBaseTable {
  std::string Name;
  std::vector<int> KeyColumns;  // result columns of the row key (CatalogRowKey)
  bool KeyMayBeNull = false;    // the key is a unique index whose columns may hold NULL
  std::string Reason;           // why the result cannot be posted (a sentence); empty when it can
};

TCustomADODataSet::TCustomADODataSet(TComponent* Owner) : TDataSet(Owner) { ParametersFallbackUsed = false; }

TCustomADODataSet::~TCustomADODataSet() {
  try {
    if (Active()) Close();
  } catch (...) {
    // A destructor never raises; the records go with the object.
  }
  if (Connection_) Connection_->Detach(this);
}

void TCustomADODataSet::SetConnection(TADOConnection* Value) {
  if (Value == Connection_) return;
  if (Connection_) Connection_->Detach(this);
  Connection_ = Value;
  if (Connection_) Connection_->Attach(this);
  DeclareFor(KnownDialect(), Parameters, CommandText_, DeclaredDialect_);
}

void TCustomADODataSet::ConnectionGone() { Connection_ = nullptr; }

// A closed data set lets go of its own connection, so that setting the string again (even to the
// same text) makes the next open connect anew.
void TCustomADODataSet::SetConnectionString(const std::string& Value) {
  ConnectionString_ = Value;
  if (!Active()) {
    OwnProvider_.reset();
    OwnProviderString_.clear();
  }
  DeclareFor(KnownDialect(), Parameters, CommandText_, DeclaredDialect_);
}

std::optional<TSqlDialect> TCustomADODataSet::KnownDialect() const {
  if (Connection_) return DialectKnownFor(Connection_->Provider_.get(), Connection_->ConnectionString());
  const bool OwnCurrent = OwnProvider_ && OwnProviderString_ == ConnectionString_;
  return DialectKnownFor(OwnCurrent ? OwnProvider_.get() : nullptr, ConnectionString_);
}

void TCustomADODataSet::SetCommandText(const std::string& Value) {
  CommandText_ = Value;
  DeclaredDialect_ = KnownDialect().value_or(TSqlDialect::Standard);
  Parameters.ParseSQL(Value, true, DeclaredDialect_);
  Parameters.SetModified(true);
}

void TCustomADODataSet::SetCommandType(TCommandType Value) { CommandType_ = Value; }

ado::TProvider* TCustomADODataSet::Provider() {
  return BoundProvider(Connection_, ConnectionString_, CommandTimeout, OwnProvider_, OwnProviderString_);
}

std::string TCustomADODataSet::SelectText() const {
  if (CommandType_ == cmdTable || CommandType_ == cmdTableDirect) {
    auto* Self = const_cast<TCustomADODataSet*>(this);
    return "SELECT * FROM " + Self->Provider()->QuoteName(Unbracket(CommandText_));
  }
  if (CommandType_ == cmdStoredProc || CommandType_ == cmdFile)
    DatabaseError("Der Befehlstyp dieser Datenmenge (gespeicherte Prozedur oder Datei) wird nicht unterst\xFCtzt.");
  return CommandText_;
}

void TCustomADODataSet::AppendParameters() {
  HandOverParameters(Parameters, ProviderParams_, ProviderParamsDetached_, HandedTypes_);
}

std::vector<ado::TBindValue> TCustomADODataSet::BindValues() const {
  return MarkerValues(ParsedNames_, Parameters, ProviderParams_, ProviderParamsDetached_);
}

std::unique_ptr<ado::TCursor> TCustomADODataSet::ExecuteCommand(bool ForStructure, bool IsOpen, bool IsStatement) {
  ado::TProvider* P = Provider();
  P->SetCommandTimeout(CommandTimeout);
  std::string Sql = SelectText();
  if (CommandType_ == cmdTable || CommandType_ == cmdTableDirect) {
    ParsedNames_.clear();
    if (ForStructure) Sql += " WHERE 1=0";
  } else {
    DeclareFor(SqlDialectOf(*P), Parameters, CommandText_, DeclaredDialect_);
    TParsedSql Parsed = ParseSqlParams(Sql, SqlDialectOf(*P));
    Sql = std::move(Parsed.Sql);
    ParsedNames_ = std::move(Parsed.Names);
  }
  if (CommandBased(CommandType_) && NeedsHandOver(Parameters, ProviderParams_, HandedTypes_)) AppendParameters();
  if (IsOpen && !ForStructure && CommandBased(CommandType_) && ProviderTag == "ADO")
    RefreshAfterOpen = ParametersFallbackUsed;
  if (IsStatement) RefuseDetachedStatement(Parameters, ProviderParamsDetached_);
  if (!IsStatement && !ForStructure && CommandBased(CommandType_) && !ProviderParamsDetached_) {
    // A NULL master value selects the detail rows without a value, as the components' own
    // master values written into the text do: "= :P" becomes an IS NULL test.
    if (const std::vector<std::string> Nulls = NullMasterParams(); !Nulls.empty()) {
      TParsedSql Parsed = ParseSqlParams(NullParamsAsTests(SelectText(), SqlDialectOf(*P), Nulls), SqlDialectOf(*P));
      Sql = std::move(Parsed.Sql);
      ParsedNames_ = std::move(Parsed.Names);
    }
  }
  return P->Execute(Sql, BindValues());
}

std::vector<std::string> TCustomADODataSet::NullMasterParams() const {
  std::vector<std::string> R;
  const TDataSet* Master = DataSource() ? DataSource()->DataSet() : nullptr;
  if (!Master || !Master->Active()) return R;
  for (int I = 0; I < Parameters.Count(); ++I) {
    const TParam& Prm = Parameters[I];
    if (!Prm.IsNull()) continue;
    if (const TField* F = Master->FindField(Prm.Name); F && F->IsNull()) R.push_back(Prm.Name);
  }
  return R;
}

void TCustomADODataSet::BuildFieldDefs(const std::vector<ado::TColumnInfo>& Columns) {
  FieldDefs.Clear();
  std::string Cs = Trim(ConnectionString_);
  if (Cs.empty() && Connection_) Cs = Connection_->ConnectionString();
  AdoDetectProviderKind(Cs);
  TFieldDefPass Pass;
  std::vector<std::string> Names;
  for (const auto& C : Columns) {
    TFieldType T = AdoFieldDefColumnStep(Pass, C.Name, C.DataType, C.Attributes, FieldDefs.Count());
    if (T == ftUnknown) continue;
    if (T == ftInteger && C.AutoIncrement) T = ftAutoInc;
    // Equal names (a join of tables with the same column) get a number: ID, ID_1, ID_2.
    std::string Name = C.Name;
    for (int N = 1; std::any_of(Names.begin(), Names.end(), [&](const std::string& X) { return SameText(X, Name); });
         ++N)
      Name = C.Name + "_" + IntToStr(N);
    Names.push_back(Name);
    TFieldDef& D = FieldDefs.AddFieldDef();
    D.Name = Name;
    D.DataType = T;
    D.Size = HasSize(T) ? C.Size : 0;
    D.Precision = T == ftBCD ? C.Precision : 0;
    D.Required = C.Required && !C.AutoIncrement;
    D.Attributes = C.Attributes;
    D.BaseTableName = C.BaseTable;
    D.BaseColumnName = C.BaseColumn;
    D.AutoIncrement = C.AutoIncrement;
  }
}

void TCustomADODataSet::FetchRows(ado::TCursor& Cursor) {
  // Columns of an unknown type got no definition and are left out; a column whose definition
  // became Boolean (the InterBase step) keeps its rows as Booleans.
  const auto& Cols = Cursor.Columns();
  std::vector<size_t> Take;
  std::vector<bool> ToBool;
  for (size_t I = 0; I < Cols.size(); ++I) {
    if (Cols[I].DataType == ftUnknown) continue;
    const int Def = static_cast<int>(Take.size());
    Take.push_back(I);
    ToBool.push_back(Def < FieldDefs.Count() && FieldDefs[Def].DataType == ftBoolean && Cols[I].DataType != ftBoolean);
  }
  const bool All = Take.size() == Cols.size();
  const bool AnyBool = std::find(ToBool.begin(), ToBool.end(), true) != ToBool.end();
  std::vector<Variant> Row, Out;
  int Count = 0;
  while ((MaxRecords <= 0 || Count < MaxRecords) && Cursor.Fetch(Row)) {
    std::vector<Variant>* R = &Row;
    if (!All) {
      Out.resize(Take.size());
      for (size_t K = 0; K < Take.size(); ++K) Out[K] = std::move(Row[Take[K]]);
      R = &Out;
    }
    if (AnyBool)
      for (size_t K = 0; K < ToBool.size(); ++K)
        if (ToBool[K] && !(*R)[K].IsNullOrEmpty()) (*R)[K] = Variant((*R)[K].AsFloat() != 0);
    AppendRow(*R);
    ++Count;
  }
  Columns_.clear();
  for (size_t I : Take) Columns_.push_back(Cols[I]);
}

void TCustomADODataSet::SortRows() {
  if (IndexFieldNames_.empty() || Rows().Count() < 2) return;
  std::vector<int> Keys;
  for (const auto& N : SplitNames(IndexFieldNames_)) {
    const int I = FieldDefs.IndexOf(N);
    if (I < 0) DatabaseError("Feld '" + N + "' nicht gefunden");
    Keys.push_back(I);
  }
  const int N = Rows().Count(), Cols = FieldDefs.Count();
  std::vector<std::vector<Variant>> All(static_cast<size_t>(N));
  for (int R = 0; R < N; ++R) Rows().Decode(R, Cols, All[static_cast<size_t>(R)]);
  std::stable_sort(All.begin(), All.end(), [&](const std::vector<Variant>& A, const std::vector<Variant>& B) {
    for (int K : Keys) {
      const int C = CompareValues(A[static_cast<size_t>(K)], B[static_cast<size_t>(K)], FieldDefs[K].DataType);
      if (C != 0) return C < 0;
    }
    return false;
  });
  ClearRows();
  for (const auto& R : All) AppendRow(R);
}

void TCustomADODataSet::SetIndexFieldNames(const std::string& Value) {
  if (Active()) {
    for (const auto& N : SplitNames(Value))
      if (FieldDefs.IndexOf(N) < 0) DatabaseError("Feld '" + N + "' nicht gefunden");
  }
  IndexFieldNames_ = Value;
  if (Active() && !Value.empty()) {
    CheckBrowseMode();
    SortRows();
    RowsChanged();
    First();
  }
}

void TCustomADODataSet::InternalOpen() {
  ParametersFallbackUsed = false;
  BaseTable_.reset();
  Pending_.clear();
  auto Cursor = ExecuteCommand(false);
  BuildFieldDefs(Cursor->Columns());
  FetchRows(*Cursor);
  Cursor.reset();
  SortRows();
  Recordset_ = std::make_unique<TADORecordset>(this);
}

void TCustomADODataSet::InternalClose() {
  Recordset_.reset();
  BaseTable_.reset();
  Columns_.clear();
  TDataSet::InternalClose();
}

void TCustomADODataSet::InternalRequery() {
  auto Cursor = ExecuteCommand(false, false);
  // The same columns are expected (another WHERE, new parameter values); other columns need a
  // new open.
  const auto& Cols = Cursor->Columns();
  size_t Usable = 0;
  for (const auto& C : Cols)
    if (C.DataType != ftUnknown) ++Usable;
  if (static_cast<int>(Usable) != FieldDefs.Count())
    throw EColumnsChanged(
        "Das Ergebnis der erneuten Abfrage hat andere Spalten; die Datenmenge muss neu ge\xF6"
        "ffnet werden.");
  ClearRows();
  BaseTable_.reset();
  FetchRows(*Cursor);
  Cursor.reset();
  SortRows();
}

void TCustomADODataSet::InternalRefresh() { InternalRequery(); }

void TCustomADODataSet::Requery(TExecuteOptions /*Options*/) {
  CheckActive();
  CheckBrowseMode();
  try {
    InternalRequery();
  } catch (const EColumnsChanged&) {
    Close();
    Open();
    return;
  }
  RowsChanged();
  First();
}

void TCustomADODataSet::UpdateBatch(TAffectRecords /*AffectRecords*/) {
  CheckActive();
  std::vector<TPendingWrite> Work;
  Work.swap(Pending_);
  for (size_t I = 0; I < Work.size(); ++I) {
    try {
      const TADOLockType Saved = LockType;
      LockType = ltOptimistic;
      try {
        if (Work[I].Row)
          ExecuteRow(*Work[I].Row);
        else
          ExecuteInsert(Work[I].Sql, Work[I].Params);
      } catch (...) {
        LockType = Saved;
        throw;
      }
      LockType = Saved;
    } catch (...) {
      // What was not written stays waiting for the next UpdateBatch.
      Pending_.insert(Pending_.begin(), Work.begin() + static_cast<std::ptrdiff_t>(I), Work.end());
      throw;
    }
  }
}

void TCustomADODataSet::CancelBatch(TAffectRecords /*AffectRecords*/) {
  Pending_.clear();
  if (Active()) Requery();
}

int TCustomADODataSet::RecNo() const {
  if (CursorLocation == clUseServer && Active()) return -1;
  return TDataSet::RecNo();
}

void TCustomADODataSet::InitFieldDefs() {
  auto Cursor = ExecuteCommand(true);
  BuildFieldDefs(Cursor->Columns());
}

void TCustomADODataSet::UpdateIndexDefs() {
  std::string Table;
  if (CommandType_ == cmdTable || CommandType_ == cmdTableDirect) {
    Table = Unbracket(CommandText_);
  } else if (Active()) {
    const TBaseTable& B = BaseTable();
    Table = B.Name;
  }
  IndexDefs.Clear();
  if (Table.empty()) return;
  for (const auto& I : Provider()->CatalogIndexes(Table)) {
    std::string Fields;
    for (const auto& C : I.Columns) Fields += (Fields.empty() ? "" : ";") + C;
    TIndexOptions O;
    if (I.Primary) O.Include(ixPrimary);
    if (I.Unique) O.Include(ixUnique);
    if (I.Descending) O.Include(ixDescending);
    IndexDefs.Add(I.Name, Fields, O);
  }
}

namespace {

// How a SELECT text reads its tables: the names after FROM (with a comma list) and after JOIN, in
// order, without quotes and schema; and whether it is compound (UNION, INTERSECT, EXCEPT). Quoted
// literals and comments of the dialect are skipped.
struct TSelectShape {
  std::vector<std::string> Tables;
  bool Compound = false;
};

TSelectShape SelectShapeOf(std::string_view Sql, TSqlDialect Dialect) {
  // The text's tokens without blanks and comments; a dotted name (schema.table, quoted parts too)
  // is one token holding its last part. Quoted parts are marked by a leading \x01, literals
  // become "'".
  std::vector<std::string> Tokens;
  bool LastIsName = false;  // the last token is a name
  bool NameGoesOn = false;  // ... followed by a "."
  const std::vector<TSqlToken> Lexed = LexSql(Sql, Dialect);
  for (std::size_t I = 0; I < Lexed.size(); ++I) {
    const TSqlToken& T = Lexed[I];
    if (T.IsSpace()) continue;
    const bool Quoted = T.Kind == TSqlTokenKind::QuotedName;
    if (T.Kind == TSqlTokenKind::Word || Quoted) {
      std::string Part = Quoted ? "\x01" + Unbracket(T.Text(Sql)) : std::string(T.Text(Sql));
      // "$" belongs to a name it touches (MySQL).
      while (!Quoted && I + 1 < Lexed.size() && Lexed[I + 1].Pos == Lexed[I].End() &&
             (Lexed[I + 1].Kind == TSqlTokenKind::Word || Lexed[I + 1].IsSymbol(Sql, '$')))
        Part.append(Lexed[++I].Text(Sql));
      // A part after a "." is never a keyword: it is marked like a quoted one.
      if (NameGoesOn)
        Tokens.back() = "\x01" + (Quoted ? Part.substr(1) : Part);
      else
        Tokens.push_back(Part);
      LastIsName = true;
      NameGoesOn = false;
    } else if (T.IsSymbol(Sql, '.') && LastIsName && !NameGoesOn) {
      NameGoesOn = true;
    } else {
      Tokens.push_back(T.Kind == TSqlTokenKind::Literal ? std::string("'") : std::string(T.Text(Sql)));
      LastIsName = NameGoesOn = false;
    }
  }
  auto Word = [](const std::string& T) { return !T.empty() && T[0] != '\x01' ? LowerCase(T) : std::string(); };
  // A name without the marker of a quoted part.
  auto TableOf = [](const std::string& T) { return !T.empty() && T[0] == '\x01' ? T.substr(1) : T; };
  static const char* const kEnd[] = {"where",   "group",     "order",  "having", "limit",        "union", "join",
                                     "on",      "left",      "right",  "inner",  "outer",        "cross", "full",
                                     "natural", "intersect", "except", "using",  "straight_join"};
  auto IsEnd = [&](const std::string& W) { return std::find(std::begin(kEnd), std::end(kEnd), W) != std::end(kEnd); };
  TSelectShape R;
  for (size_t I = 0; I < Tokens.size(); ++I) {
    const std::string W = Word(Tokens[I]);
    if (W == "union" || W == "intersect" || W == "except") R.Compound = true;
    if (W != "from" && W != "join" && W != "straight_join") continue;
    size_t J = I + 1;
    for (;;) {
      if (J >= Tokens.size() || Tokens[J] == "(" || Tokens[J] == "'") break;
      if (!Word(Tokens[J]).empty() && IsEnd(Word(Tokens[J]))) break;
      R.Tables.push_back(TableOf(Tokens[J]));
      ++J;
      if (W != "from") break;
      // An alias (with or without AS), then a comma for the next table.
      while (J < Tokens.size() && Tokens[J] != "," && !(Word(Tokens[J]).size() && IsEnd(Word(Tokens[J]))) &&
             Tokens[J] != "(" && Tokens[J] != ")")
        ++J;
      if (J < Tokens.size() && Tokens[J] == ",") {
        ++J;
        continue;
      }
      break;
    }
  }
  return R;
}

}  // namespace

const TCustomADODataSet::TBaseTable& TCustomADODataSet::BaseTable() {
  // Only a result that can be posted is kept: a failed catalog read (a lock, a lost server) is
  // tried again by the next post or delete.
  if (BaseTable_ && BaseTable_->Reason.empty()) return *BaseTable_;
  BaseTable_ = std::make_unique<TBaseTable>();
  TBaseTable& B = *BaseTable_;
  std::vector<std::string> Tables;
  for (const auto& C : Columns_)
    if (!C.BaseTable.empty() &&
        std::none_of(Tables.begin(), Tables.end(), [&](const std::string& T) { return SameText(T, C.BaseTable); }))
      Tables.push_back(C.BaseTable);
  const TSelectShape Shape = CommandType_ == cmdText
                                 ? SelectShapeOf(CommandText_, KnownDialect().value_or(TSqlDialect::Standard))
                                 : TSelectShape{};
  if (Shape.Compound) {
    B.Reason = "das Ergebnis setzt mehrere Abfragen zusammen.";
    return B;
  }
  if (Tables.empty()) {
    B.Reason = "das Ergebnis hat keine Tabelle, in die er geschrieben werden k\xF6nnte.";
    return B;
  }
  if (Tables.size() > 1) {
    std::string List;
    for (const auto& T : Tables) List += (List.empty() ? "" : ", ") + T;
    B.Reason = "das Ergebnis verbindet mehrere Tabellen (" + List + ").";
    return B;
  }
  B.Name = Tables[0];
  // One row of one table: a compound result or a table read twice (a self-join; the result
  // columns name only the table, not which of its rows they come from) cannot be mapped to it.
  if (CommandType_ == cmdText) {
    const auto Reads = std::count_if(Shape.Tables.begin(), Shape.Tables.end(),
                                     [&](const std::string& T) { return SameText(T, B.Name); });
    bool Twice = Reads > 1;
    for (size_t I = 0; I < Columns_.size() && !Twice; ++I)
      for (size_t J = I + 1; J < Columns_.size() && !Twice; ++J)
        Twice = !Columns_[I].BaseColumn.empty() && SameText(Columns_[I].BaseTable, Columns_[J].BaseTable) &&
                SameText(Columns_[I].BaseColumn, Columns_[J].BaseColumn);
    if (Twice) {
      B.Reason = "das Ergebnis liest die Tabelle " + B.Name + " mehrfach.";
      return B;
    }
  }
  ado::TRowKey Key;
  try {
    Key = ado::CatalogRowKey(*Provider(), B.Name);
  } catch (const Exception& E) {
    B.Reason = E.Message;
    return B;
  }
  if (Key.Columns.empty()) {
    B.Reason = ado::NoRowKeyReason(B.Name);
    return B;
  }
  B.KeyMayBeNull = Key.MayBeNull;
  for (const auto& K : Key.Columns) {
    int Found = -1;
    for (size_t I = 0; I < Columns_.size(); ++I)
      if (SameText(Columns_[I].BaseTable, B.Name) && SameText(Columns_[I].BaseColumn, K)) Found = static_cast<int>(I);
    if (Found < 0) {
      B.Reason = "die Schl\xFCsselspalte " + K + " der Tabelle " + B.Name + " ist nicht im Ergebnis.";
      B.KeyColumns.clear();
      return B;
    }
    B.KeyColumns.push_back(Found);
  }
  return B;
}

const TCustomADODataSet::TBaseTable& TCustomADODataSet::WritableBaseTable(bool ForDelete) {
  const char* const Lead =
      ForDelete ? "Der Datensatz kann nicht gel\xF6scht werden: " : "Der Datensatz kann nicht gespeichert werden: ";
  if (LockType == ltReadOnly) throw ENotUpdatable("Die Datenmenge ist schreibgesch\xFCtzt.");
  const TBaseTable& B = BaseTable();
  if (!B.Reason.empty()) throw ENotUpdatable(Lead + B.Reason);
  return B;
}

std::vector<TField*> TCustomADODataSet::FieldsByColumn() const {
  // Fields are bound to the result's columns by position.
  std::vector<TField*> ByColumn(Columns_.size(), nullptr);
  for (TField* F : Fields)
    if (F->FieldNo() >= 1 && F->FieldNo() <= static_cast<int>(Columns_.size()))
      ByColumn[static_cast<size_t>(F->FieldNo() - 1)] = F;
  return ByColumn;
}

bool TCustomADODataSet::OfBaseTable(size_t Column) const {
  return BaseTable_ && SameText(Columns_[Column].BaseTable, BaseTable_->Name) && !Columns_[Column].BaseColumn.empty();
}

ado::TRowMatch TCustomADODataSet::KeyMatch(const TBaseTable& B, const std::vector<TField*>& ByColumn, bool Old,
                                           bool ForDelete) {
  ado::TProvider* P = Provider();
  ado::TRowMatch M;
  for (int K : B.KeyColumns) {
    const size_t I = static_cast<size_t>(K);
    TField* F = ByColumn[I];
    const Variant V = !F ? Variant::Null() : Old ? F->OldValue() : F->Value();
    // A unique index lets several rows hold NULL: such a key finds no single row.
    if (B.KeyMayBeNull && V.IsNullOrEmpty())
      throw ENotUpdatable(std::string(ForDelete ? "Der Datensatz kann nicht gel\xF6scht werden: "
                                                : "Der Datensatz kann nicht gespeichert werden: ") +
                          "seine Schl\xFCsselspalte " + Columns_[I].BaseColumn + " ist leer.");
    M.Add(P->QuoteName(Columns_[I].BaseColumn), Columns_[I].BaseColumn, V, FieldDefs[K].DataType);
  }
  return M;
}

void TCustomADODataSet::ExecuteInsert(const std::string& Sql, const std::vector<ado::TBindValue>& Params) {
  if (LockType == ltBatchOptimistic) {
    Pending_.push_back({std::nullopt, Sql, Params});
    return;
  }
  ado::TProvider* P = Provider();
  P->SetCommandTimeout(CommandTimeout);
  P->Execute(Sql, Params);
}

void TCustomADODataSet::ExecuteRow(const ado::TRowWrite& W) {
  if (LockType == ltBatchOptimistic) {
    Pending_.push_back({W, std::string(), {}});
    return;
  }
  ado::TProvider* P = Provider();
  P->SetCommandTimeout(CommandTimeout);
  ado::ExecuteRowWrite(*P, W);
}

void TCustomADODataSet::WriteRecord(bool Insert) {
  const TBaseTable& B = WritableBaseTable(false);
  const std::vector<TField*> ByColumn = FieldsByColumn();
  if (Insert)
    WriteInsert(B, ByColumn);
  else
    WriteUpdate(B, ByColumn);
}

void TCustomADODataSet::WriteInsert(const TBaseTable& B, const std::vector<TField*>& ByColumn) {
  ado::TProvider* P = Provider();
  std::string Cols, Marks;
  std::vector<ado::TBindValue> Params;
  int AutoCol = -1;
  for (size_t I = 0; I < Columns_.size(); ++I) {
    TField* F = ByColumn[I];
    if (!F) continue;
    if (Columns_[I].AutoIncrement && OfBaseTable(I)) AutoCol = static_cast<int>(I);
    const Variant V = F->Value();
    if (V.IsNullOrEmpty()) continue;
    if (!OfBaseTable(I))
      throw ENotUpdatable("Der Datensatz kann nicht gespeichert werden: die Spalte " + F->FieldName +
                          " geh\xF6rt nicht zur Tabelle " + B.Name + ".");
    Cols += (Cols.empty() ? "" : ",") + P->QuoteName(Columns_[I].BaseColumn);
    Marks += Marks.empty() ? "?" : ",?";
    Params.push_back({Columns_[I].BaseColumn, V, FieldDefs[static_cast<int>(I)].DataType});
  }
  std::string Sql = "INSERT INTO " + P->QuoteName(B.Name);
  if (Cols.empty())
    Sql += P->Dialect() == ado::TDialect::MySql ? " () VALUES ()" : " DEFAULT VALUES";
  else
    Sql += " (" + Cols + ") VALUES (" + Marks + ")";
  ExecuteInsert(Sql, Params);
  if (AutoCol >= 0 && LockType != ltBatchOptimistic && ByColumn[static_cast<size_t>(AutoCol)]->Value().IsNullOrEmpty())
    ShowNewIdentity(AutoCol);
  RereadRow(ByColumn);
}

void TCustomADODataSet::ShowNewIdentity(int Column) {
  // The row is written: an identity that cannot be asked for must not make the post fail.
  long long Id = 0;
  try {
    Id = Provider()->LastIdentity();
  } catch (const Exception&) {
    return;
  }
  if (Id != 0) SetCurrentValue(Column, Variant(Id));
}

void TCustomADODataSet::WriteUpdate(const TBaseTable& B, const std::vector<TField*>& ByColumn) {
  ado::TProvider* P = Provider();
  const int Criteria = Recordset_ ? Recordset_->UpdateCriteria() : adCriteriaUpdCols;
  ado::TRowWrite W;
  W.Table = B.Name;
  std::vector<size_t> ChangedCols;
  std::string Sets;
  for (size_t I = 0; I < Columns_.size(); ++I) {
    TField* F = ByColumn[I];
    if (!F || !ado::ValueChanged(F->OldValue(), F->Value())) continue;
    if (!OfBaseTable(I))
      throw ENotUpdatable("Der Datensatz kann nicht gespeichert werden: die Spalte " + F->FieldName +
                          (Columns_[I].BaseTable.empty() ? " ist keine Tabellenspalte."
                                                         : " geh\xF6rt nicht zur Tabelle " + B.Name + "."));
    Sets += (Sets.empty() ? "" : ",") + P->QuoteName(Columns_[I].BaseColumn) + "=?";
    W.HeadParams.push_back({Columns_[I].BaseColumn, F->Value(), FieldDefs[static_cast<int>(I)].DataType});
    ChangedCols.push_back(I);
  }
  if (Sets.empty()) return;
  W.Head = "UPDATE " + P->QuoteName(B.Name) + " SET " + Sets;
  W.Key = KeyMatch(B, ByColumn, true, false);
  // The row as it was read: a column another user changed meanwhile makes the UPDATE find no row.
  if (Criteria == adCriteriaUpdCols || Criteria == adCriteriaAllCols) {
    for (size_t I = 0; I < Columns_.size(); ++I) {
      if (!ByColumn[I] || !OfBaseTable(I) || IsBlobFieldType(FieldDefs[static_cast<int>(I)].DataType)) continue;
      const bool IsChanged = std::find(ChangedCols.begin(), ChangedCols.end(), I) != ChangedCols.end();
      // A key column is tested with the key, once more only when the exact test is stricter.
      if (std::find(B.KeyColumns.begin(), B.KeyColumns.end(), static_cast<int>(I)) != B.KeyColumns.end() &&
          !(IsChanged && ado::UnchangedIsStricter(FieldDefs[static_cast<int>(I)].DataType, P->Dialect())))
        continue;
      if (Criteria == adCriteriaAllCols || IsChanged)
        W.Compared.AddUnchanged(P->QuoteName(Columns_[I].BaseColumn), Columns_[I].BaseColumn, ByColumn[I]->OldValue(),
                                FieldDefs[static_cast<int>(I)].DataType, P->Dialect());
    }
  }
  ExecuteRow(W);
  RereadRow(ByColumn);
}

void TCustomADODataSet::RereadRow(const std::vector<TField*>& ByColumn) {
  if (LockType == ltBatchOptimistic || !BaseTable_ || !BaseTable_->Reason.empty()) return;
  const TBaseTable& B = *BaseTable_;
  ado::TProvider* P = Provider();
  std::string Cols;
  std::vector<size_t> Which;
  for (size_t I = 0; I < Columns_.size() && I < ByColumn.size(); ++I) {
    if (!ByColumn[I] || !OfBaseTable(I)) continue;
    Cols += (Cols.empty() ? "" : ",") + P->QuoteName(Columns_[I].BaseColumn);
    Which.push_back(I);
  }
  if (Which.empty()) return;
  std::string Sql = "SELECT " + Cols + " FROM " + P->QuoteName(B.Name);
  std::vector<ado::TBindValue> Params;
  for (int K : B.KeyColumns) {
    TField* F = ByColumn[static_cast<size_t>(K)];
    const Variant V = F ? F->Value() : Variant::Null();
    if (V.IsNullOrEmpty()) return;  // a key the database gives later: the record stays as written
    Sql += Params.empty() ? " WHERE " : " AND ";
    Sql += P->QuoteName(Columns_[static_cast<size_t>(K)].BaseColumn) + "=?";
    Params.push_back({Columns_[static_cast<size_t>(K)].BaseColumn, V, FieldDefs[K].DataType});
  }
  // The record shows what the database stored (a DECIMAL rounded to its scale, a FLOAT as the
  // column keeps it), so that the next change finds its row. The write is done: a row that cannot
  // be read back leaves the record as it was written, and the post must not be repeated.
  std::vector<Variant> Row;
  try {
    auto C = P->Execute(Sql, Params);
    if (!C->Fetch(Row) || Row.size() < Which.size()) return;
  } catch (const Exception&) {
    return;
  }
  for (size_t J = 0; J < Which.size(); ++J) {
    Variant V = Row[J];
    if (FieldDefs[static_cast<int>(Which[J])].DataType == ftBoolean && !V.IsNullOrEmpty() && V.Kind() != TVarKind::Bool)
      V = Variant(V.AsInt() != 0);
    SetCurrentValue(static_cast<int>(Which[J]), V);
  }
}

void TCustomADODataSet::InternalPost() {
  WriteRecord(State() == dsInsert);
  TDataSet::InternalPost();
}

void TCustomADODataSet::InternalDelete() {
  const TBaseTable& B = WritableBaseTable(true);
  const std::vector<TField*> ByColumn = FieldsByColumn();
  ado::TProvider* P = Provider();
  const int Criteria = Recordset_ ? Recordset_->UpdateCriteria() : adCriteriaUpdCols;
  ado::TRowWrite W;
  W.Table = B.Name;
  W.Head = "DELETE FROM " + P->QuoteName(B.Name);
  W.Key = KeyMatch(B, ByColumn, false, true);
  if (Criteria == adCriteriaAllCols)
    for (size_t I = 0; I < Columns_.size(); ++I)
      if (OfBaseTable(I) &&
          std::find(B.KeyColumns.begin(), B.KeyColumns.end(), static_cast<int>(I)) == B.KeyColumns.end() &&
          !IsBlobFieldType(FieldDefs[static_cast<int>(I)].DataType))
        W.Compared.AddUnchanged(P->QuoteName(Columns_[I].BaseColumn), Columns_[I].BaseColumn,
                                ByColumn[I] ? ByColumn[I]->Value() : Variant::Null(),
                                FieldDefs[static_cast<int>(I)].DataType, P->Dialect());
  ExecuteRow(W);
  TDataSet::InternalDelete();
}

// ---- TSQLStrings, TADOQuery, TADOTable ----

std::string TSQLStrings::Text() const {
  std::string R;
  for (const auto& L : Lines_) {
    R += L;
    R += "\r\n";
  }
  return R;
}

namespace {

// Marks the bytes of S that lie inside a quoted literal or name under the literal rules of either
// dialect: a line end there is part of a value or a name, and the SQL lines keep it as it is.
std::vector<bool> QuotedBytes(std::string_view S) {
  std::vector<bool> Quoted(S.size(), false);
  for (const TSqlDialect D : {TSqlDialect::Standard, TSqlDialect::MySql})
    for (const TSqlToken& T : LexSql(S, D))
      if (T.Kind == TSqlTokenKind::Literal || T.Kind == TSqlTokenKind::QuotedName)
        std::fill(Quoted.begin() + static_cast<std::ptrdiff_t>(T.Pos),
                  Quoted.begin() + static_cast<std::ptrdiff_t>(T.End()), true);
  return Quoted;
}

}  // namespace

void TSQLStrings::SetText(std::string_view S) {
  Lines_.clear();
  std::string Cur;
  const std::vector<bool> Quoted = QuotedBytes(S);
  for (size_t I = 0; I < S.size(); ++I) {
    if ((S[I] == '\r' || S[I] == '\n') && !Quoted[I]) {
      Lines_.push_back(Cur);
      Cur.clear();
      if (S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n') ++I;
    } else {
      Cur += S[I];
    }
  }
  if (!Cur.empty()) Lines_.push_back(Cur);
  Changed();
}

void TSQLStrings::Add(std::string_view Line) {
  Lines_.emplace_back(Line);
  Changed();
}

void TSQLStrings::Clear() {
  Lines_.clear();
  Changed();
}

void TSQLStrings::EndUpdate() {
  if (Updating_ > 0 && --Updating_ == 0) Changed();
}

void TSQLStrings::Changed() {
  if (Updating_ == 0 && OnChange) OnChange();
}

TADOQuery::TADOQuery(TComponent* Owner) : TCustomADODataSet(Owner) {
  SetCommandType(cmdText);
  SQL.OnChange = [this] { SetCommandText(SQL.Text()); };
}

int TADOQuery::ExecSQL() {
  auto Cursor = ExecuteCommand(false, false, true);
  RowsAffected = Cursor->RowsAffected();
  return static_cast<int>(RowsAffected);
}

TADOTable::TADOTable(TComponent* Owner) : TCustomADODataSet(Owner) { SetCommandType(cmdTable); }

void TADOTable::SetTableName(const std::string& Value) {
  TableName_ = Value;
  SetCommandType(cmdTable);
  SetCommandText(Value);
}

// ---- TADOCommand ----

TADOCommand::TADOCommand(TComponent* Owner) : TComponent(Owner) {}

TADOCommand::~TADOCommand() {
  if (Connection_) Connection_->Detach(this);
}

void TADOCommand::SetConnection(TADOConnection* Value) {
  if (Value == Connection_) return;
  if (Connection_) Connection_->Detach(this);
  Connection_ = Value;
  if (Connection_) Connection_->Attach(this);
  DeclareFor(KnownDialect(), Parameters, CommandText_, DeclaredDialect_);
}

void TADOCommand::SetConnectionString(const std::string& Value) {
  ConnectionString_ = Value;
  DeclareFor(KnownDialect(), Parameters, CommandText_, DeclaredDialect_);
}

std::optional<TSqlDialect> TADOCommand::KnownDialect() const {
  if (Connection_) return DialectKnownFor(Connection_->Provider_.get(), Connection_->ConnectionString());
  const bool OwnCurrent = OwnProvider_ && OwnProviderString_ == ConnectionString_;
  return DialectKnownFor(OwnCurrent ? OwnProvider_.get() : nullptr, ConnectionString_);
}

void TADOCommand::SetCommandText(const std::string& Value) {
  CommandText_ = Value;
  DeclaredDialect_ = KnownDialect().value_or(TSqlDialect::Standard);
  Parameters.ParseSQL(Value, true, DeclaredDialect_);
  Parameters.SetModified(true);
}

ado::TProvider* TADOCommand::Provider() {
  return BoundProvider(Connection_, ConnectionString_, CommandTimeout, OwnProvider_, OwnProviderString_);
}

TADOResultPtr TADOCommand::Execute() {
  ado::TProvider* P = Provider();
  P->SetCommandTimeout(CommandTimeout);
  std::string Sql;
  std::vector<std::string> Names;
  if (CommandType == cmdTable || CommandType == cmdTableDirect) {
    Sql = "SELECT * FROM " + P->QuoteName(Unbracket(CommandText_));
  } else {
    DeclareFor(SqlDialectOf(*P), Parameters, CommandText_, DeclaredDialect_);
    TParsedSql Parsed = ParseSqlParams(CommandText_, SqlDialectOf(*P));
    Sql = std::move(Parsed.Sql);
    Names = std::move(Parsed.Names);
    if (NeedsHandOver(Parameters, ProviderParams_, HandedTypes_))
      HandOverParameters(Parameters, ProviderParams_, ProviderParamsDetached_, HandedTypes_);
    RefuseDetachedStatement(Parameters, ProviderParamsDetached_);
  }
  auto Cursor = P->Execute(Sql, MarkerValues(Names, Parameters, ProviderParams_, ProviderParamsDetached_));
  return ReadResult(*Cursor, !ExecuteOptions.Contains(eoExecuteNoRecords));
}

TADOResultPtr TADOCommand::Execute(long long& RecordsAffected) {
  auto R = Execute();
  RecordsAffected = R->RecordsAffected();
  return R;
}

}  // namespace fw
