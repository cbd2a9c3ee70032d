#include "data/NVXWriteBack.h"

#include <algorithm>
#include <utility>

#include "data/NVXConnection.h"
#include "data/NVXIgnore.h"
#include "data/NVXLog.h"
#include "data/NVXSqlText.h"
#include "data/NVXTableText.h"
#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/DatabaseError.h"

namespace NVXQuery {

std::string ChangeLogUser;
std::string ChangeLogPlace;
std::string ChangeLogPlaceDetail;

namespace {

constexpr std::string_view kCreateMarker = "#~#";
constexpr std::string_view kItemsStart = "#@#";
constexpr std::string_view kItemsEnd = "#@@#";

// The change log as the trimming loop sees it: a finished prefix followed by a window of the
// source text. A cut moves text of the window into the prefix and the window's start past the cut,
// so no pass copies the rest of the text again.
class TLogCursor {
 public:
  explicit TLogCursor(std::string L) : Src_(std::move(L)), Start_(0), End_(Src_.size()) {}

  std::size_t Length() const { return Out_.size() + (End_ - Start_); }

  // 0-based position of the first occurrence of Pat at or after From; npos when absent.
  std::size_t Find(std::string_view Pat, std::size_t From) const {
    if (From < Out_.size()) {
      // Occurrences that begin inside the prefix, possibly running on into the window.
      std::string Junction = Out_.substr(From);
      Junction.append(Src_, Start_, std::min(End_ - Start_, Pat.size()));
      std::size_t P = Junction.find(Pat);
      if (P != std::string::npos && From + P < Out_.size()) return From + P;
    }
    std::size_t WindowFrom = From > Out_.size() ? From - Out_.size() : 0;
    std::string_view Window = std::string_view(Src_).substr(Start_, End_ - Start_);
    std::size_t P = Window.find(Pat, WindowFrom);
    if (P == std::string_view::npos) return std::string::npos;
    return Out_.size() + P;
  }

  // The text becomes its first A characters followed by at most Limit characters from position B
  // on (A <= B).
  void Cut(std::size_t A, std::size_t B, std::size_t Limit) {
    const std::size_t OldOut = Out_.size();
    if (B < OldOut) {
      // Not reached by the markers' layout; kept correct by working on the whole text.
      std::string T = Text();
      Src_ = T.substr(0, A) + T.substr(B, Limit);
      Out_.clear();
      Start_ = 0;
      End_ = Src_.size();
      return;
    }
    if (A <= OldOut)
      Out_.resize(A);
    else
      Out_.append(Src_, Start_, A - OldOut);
    Start_ = std::min(Start_ + (B - OldOut), End_);
    End_ = std::min(End_, Start_ + Limit);
  }

  std::string Text() const { return Out_ + Src_.substr(Start_, End_ - Start_); }

 private:
  std::string Src_;
  std::string Out_;
  std::size_t Start_;
  std::size_t End_;
};

std::string WithoutFirstMinus(std::string S) {
  auto P = S.find('-');
  if (P != std::string::npos) S.erase(P, 1);
  return S;
}

}  // namespace

std::string ChangeLogPlaceText() { return fw::Trim(ChangeLogPlace + " " + ChangeLogPlaceDetail); }

std::string ChangeLogCreateEntry(fw::TDateTime Now) {
  return fw::TimeToStr(Now) + " create by " + ChangeLogUser + " on " + ChangeLogPlaceText() +
         std::string(kCreateMarker);
}

std::string ChangeLogChangeHeader(fw::TDateTime Now) { return ChangeLogShortChange(Now) + std::string(kItemsStart); }

std::string ChangeLogShortChange(fw::TDateTime Now) {
  return "\r\n" + fw::DateTimeToStr(Now) + " change by " + ChangeLogUser + " on " + ChangeLogPlaceText();
}

std::string ChangeLogClearOverflow(fw::TDateTime Now) {
  return fw::TimeToStr(Now) + " clear overflow by " + ChangeLogUser + " on " + ChangeLogPlaceText() +
         std::string(kCreateMarker);
}

std::string ChangeLogItems(const std::vector<TChangeLogValue>& Fields) {
  std::string Items;
  for (const auto& F : Fields) {
    if (F.FieldName == "UPDATE" || F.FieldName == "NVX_CHANGE_LOG" || F.FieldName == "SELEKT") continue;
    std::string Old = F.IsBoolean ? WithoutFirstMinus(F.OldText) : F.OldText;
    std::string New = F.IsBoolean ? WithoutFirstMinus(F.NewText) : F.NewText;
    if (Old == New) continue;
    if (F.IsMemo)
      Items += F.FieldName + ";";
    else
      Items += F.FieldName + ":" + Old + "->" + New + ";";
  }
  return Items;
}

std::string TrimChangeLog(std::string L, fw::TDateTime Now) {
  if (L.size() <= ChangeLogMaxLength) return L;
  {
    // Removes the items of the oldest change entry per pass. The prefix before the first "#@#"
    // holds no marker of its own, so each search starts a few characters before the last cut.
    TLogCursor C(std::move(L));
    std::size_t A = C.Find(kItemsStart, 0);
    std::size_t B = C.Find(kItemsEnd, 0);
    int Passes = 0;
    while (A != std::string::npos && B != std::string::npos && A < B && C.Length() > ChangeLogMaxLength &&
           Passes < ChangeLogMaxPasses) {
      C.Cut(A, B + kItemsEnd.size(), ChangeLogRestLimit);
      ++Passes;
      std::size_t From = A >= kItemsEnd.size() ? A - kItemsEnd.size() : 0;
      A = C.Find(kItemsStart, From);
      B = C.Find(kItemsEnd, From);
    }
    L = C.Text();
  }
  if (L.size() > ChangeLogMaxLength) {
    // Keeps the creation entry with its marker and the character after it.
    int P = fw::Pos(kCreateMarker, L);
    L = fw::Copy(L, 1, P + 3) + ChangeLogShortChange(Now);
  }
  if (L.size() > ChangeLogMaxLength) L = ChangeLogClearOverflow(Now);
  return L;
}

bool ComposeChangeLog(bool IsInsert, const std::string& Current, const std::vector<TChangeLogValue>& Fields,
                      bool AlwaysLogChange, fw::TDateTime Now, std::string& NewText) {
  std::string E = ChangeLogCreateEntry(Now);
  if (IsInsert) {
    NewText = E;
    return true;
  }
  if (Current == E && !AlwaysLogChange) return false;
  std::string L = Current + ChangeLogChangeHeader(Now);
  std::string Items = ChangeLogItems(Fields);
  if (Items.empty()) {
    NewText = L;
    return true;
  }
  NewText = TrimChangeLog(L + Items + std::string(kItemsEnd), Now);
  return true;
}

std::string InsertMarkerText(long long UserId, fw::TDateTime Now, unsigned long Ticks) {
  return fw::IntToStr(UserId) + "_" + fw::DateTimeToStr(Now) + "_" + fw::IntToStr(static_cast<long long>(Ticks));
}

TIdentQuotes IdentQuotes(TProviderKind ProviderKind) {
  if (ProviderKind == pkMySql) return {"`", "`"};
  return {"[", "]"};
}

std::string InsertStatement(TProviderKind ProviderKind, std::string_view Table, std::string_view Cols,
                            std::string_view Vals) {
  auto Q = IdentQuotes(ProviderKind);
  return "INSERT INTO " + Q.Open + std::string(Table) + Q.Close + " (" + std::string(Cols) + ") VALUES (" +
         std::string(Vals) + ")";
}

std::string UpdateStatement(TProviderKind ProviderKind, std::string_view Table, std::string_view Sets,
                            std::string_view KeyName, std::string_view KeyLiteral) {
  auto Q = IdentQuotes(ProviderKind);
  return "UPDATE " + Q.Open + std::string(Table) + Q.Close + " SET " + std::string(Sets) + " WHERE " +
         std::string(KeyName) + "=" + std::string(KeyLiteral);
}

bool IsPlainNumber(std::string_view V) {
  std::size_t I = 0;
  if (I < V.size() && V[I] == '-') ++I;
  std::size_t Digits = 0;
  while (I < V.size() && V[I] >= '0' && V[I] <= '9') ++I, ++Digits;
  if (Digits == 0) return false;
  if (I < V.size() && V[I] == '.') {
    ++I;
    std::size_t Frac = 0;
    while (I < V.size() && V[I] >= '0' && V[I] <= '9') ++I, ++Frac;
    if (Frac == 0) return false;
  }
  return I == V.size();
}

std::string BareValueText(std::string_view V) {
  if (V.empty() || V == "NULL" || IsPlainNumber(V)) return std::string(V);
  std::string R;
  R.reserve(V.size() + 2);
  R.push_back('\'');
  R.append(V);
  R.push_back('\'');
  return R;
}

std::string DeleteTableNameOf(std::string_view SqlText, TProviderKind ProviderKind) {
  return FromTableNameOf(SqlText, ProviderKind, 5);
}

std::string ValueTextLiteral(std::string_view V, TProviderKind ProviderKind) {
  if (IsPlainNumber(V)) return std::string(V);
  return "'" + EscapedLiteralText(V, ProviderKind) + "'";
}

std::string SaveFailedText(std::string_view DatabaseMessage) {
  return "Der Datensatz konnte nicht gespeichert werden: " + std::string(DatabaseMessage);
}

const char* const RowChangedMeanwhileText = "Der Datensatz wurde zwischenzeitlich ge\xE4ndert oder gel\xF6scht";

// ---- TWriteBack ----

namespace {

bool IsAutoIncDef(const fw::TFieldDef& D) { return D.DataType == fw::ftAutoInc || D.AutoIncrement; }

// The log of a failed statement; a log that cannot be written must not hide the database's error.
void LogFailedStatement(const std::string& Message, const std::string& Statement) {
  IgnoreError("the error reaches the user even when the log file cannot be written", [&] {
    WriteSqlErrorLog("SQLFehler: " + Message);
    WriteSqlErrorLog(Statement);
  });
}

}  // namespace

TWriteBack::TWriteBack(fw::TCustomADODataSet& DataSet, TWriteBackOptions Options)
    : DataSet_(DataSet), Options_(Options) {}

TWriteBack::~TWriteBack() {
  DropStructure();
  delete StatementCommand;
  StatementCommand = nullptr;
}

fw::TADOTable* TWriteBack::Structure() {
  if (!StructureDataSet) StructureDataSet = new fw::TADOTable(nullptr);
  return StructureDataSet;
}

void TWriteBack::DropStructure() {
  IgnoreError("a structure data set that cannot close is freed all the same", [&] {
    if (StructureDataSet && StructureDataSet->Active()) StructureDataSet->Close();
  });
  delete StructureDataSet;
  StructureDataSet = nullptr;
}

fw::TADOCommand* TWriteBack::Command() {
  if (!StatementCommand) StatementCommand = new fw::TADOCommand(nullptr);
  StatementCommand->SetConnection(DataSet_.Connection());
  StatementCommand->SetConnectionString(DataSet_.ConnectionString());
  return StatementCommand;
}

long long TWriteBack::Execute(const std::string& Sql) {
  fw::TADOCommand* C = Command();
  C->SetCommandText(Sql);
  long long N = -1;
  C->Execute(N);
  return N;
}

std::string TWriteBack::Scalar(const std::string& Sql) {
  fw::TADOCommand* C = Command();
  C->SetCommandText(Sql);
  auto R = C->Execute();
  if (!R || R->FieldCount() == 0 || R->RecordCount() == 0) return std::string();
  return fw::VarToStr(R->Fields(0));
}

void TWriteBack::ExecuteForRow(const std::string& Sql, TProviderKind Kind, const std::string& RowCheck) {
  if (Execute(Sql) != 0) return;
  // MySQL counts only rows whose values changed; a row that already held them was found.
  if (Kind == pkMySql && !RowCheck.empty()) {
    std::string N;
    IgnoreError("a row that cannot be counted counts as not found", [&] { N = Scalar(RowCheck); });
    if (!N.empty() && N != "0") return;
  }
  fw::DatabaseError(RowChangedMeanwhileText);
}

void TWriteBack::BeforePost(TProviderKind Kind) {
  Saved_.clear();
  for (const char* Name : {"NVX_dummy", "NVX_CHANGE_LOG"})
    if (fw::TField* F = DataSet_.FindField(Name)) Saved_.emplace_back(F->FieldName, F->NewValue());
  InsertMarker.clear();
  PostState = DataSet_.State();
  PostedBySql = false;
  if (PostState == fw::dsInsert && Kind == pkMySql) {
    if (!IgnoreError("a record without NVX_dummy is inserted without a marker", [&] {
          InsertMarker = InsertMarkerText(CurrentUserID, fw::Now(), fw::GetTickCount());
          DataSet_.FieldByName("NVX_dummy")->SetAsString(InsertMarker);
        }))
      InsertMarker.clear();
  }
}

void TWriteBack::RestoreBeforePostValues() {
  for (const auto& Entry : Saved_) {
    IgnoreError("a field that cannot take its old value back keeps the new one", [&] {
      if (fw::TField* F = DataSet_.FindField(Entry.first)) F->SetValue(Entry.second);
    });
  }
  InsertMarker.clear();
}

void TWriteBack::FailPost(const std::string& Message) {
  RestoreBeforePostValues();
  PostedBySql = false;
  fw::DatabaseError(Message);
}

void TWriteBack::WriteRecord(const TWritePost& Post) {
  PostedBySql = true;
  fw::TADOTable* S = StructureDataSet;
  if (!S) FailPost(SaveFailedText("die Struktur der Tabelle ist unbekannt."));
  try {
    Command();
    S->FieldDefs.Update();
  } catch (const fw::Exception& E) {
    FailPost(SaveFailedText(E.Message));
  }
  const fw::TFieldDefs& Defs = S->FieldDefs;
  if (Defs.Count() == 0) FailPost(SaveFailedText("die Tabelle " + S->CommandText() + " hat keine Spalten."));
  const TIdentQuotes Q = IdentQuotes(Post.Kind);
  const bool Insert = DataSet_.State() == fw::dsInsert;
  const bool ExplicitKey = Options_.ExplicitKeyRules && Post.ExplicitKey;
  const int First = IsAutoIncDef(Defs[0]) && !ExplicitKey ? 1 : 0;
  std::string Cols, Vals, Sets;
  for (int I = First; I < Defs.Count(); ++I) {
    const fw::TFieldDef& D = Defs[I];
    fw::TField* F = DataSet_.FindField(D.Name);
    if (!F) {
      if (Options_.SkipMissingColumns) continue;
      FailPost(
          SaveFailedText("die Spalte " + D.Name + " der Tabelle " + S->CommandText() + " fehlt in der Datenmenge."));
    }
    if (Insert) {
      if (!fw::Trim(Cols).empty()) {
        Cols += ",";
        Vals += ",";
      }
      Cols += Q.Open + D.Name + Q.Close;
      std::string V = FieldToSqlLiteral(F);
      if (I == 0 && ExplicitKey && V == "NULL" && IsAutoIncDef(Defs[0])) V = fw::IntToStr(Post.Tag);
      Vals += V;
    } else if (!(Options_.SkipChangeLogColumn && fw::UpperCase(D.Name) == "NVX_CHANGE_LOG") &&
               fw::VarToStr(F->OldValue()) != fw::VarToStr(F->NewValue())) {
      if (!fw::Trim(Sets).empty()) Sets += ",";
      Sets += Q.Open + D.Name + Q.Close + "=" + FieldToSqlLiteral(F);
    }
  }
  const std::string Table = S->CommandText();
  if (Insert) {
    if (fw::Trim(Cols).empty())
      FailPost(SaveFailedText("der Datensatz hat keine Spalte, die geschrieben werden kann."));
    const std::string Stmt = InsertStatement(Post.Kind, Table, Cols, Vals);
    try {
      Execute(Stmt);
    } catch (const fw::Exception& E) {
      LogFailedStatement(E.Message, Stmt);
      FailPost(SaveFailedText(E.Message));
    }
    return;
  }
  if (fw::Trim(Sets).empty()) {
    PostedBySql = false;
    return;
  }
  // The row is found by the key as it was read, so that a changed key writes this record and no
  // other.
  const std::string KeyName = Defs[0].Name;
  fw::TField* Key = DataSet_.FindField(KeyName);
  if (!Key) FailPost(SaveFailedText("die Schl\xFCsselspalte " + KeyName + " fehlt in der Datenmenge."));
  const std::string KeyLiteral = FieldOldValueToSqlLiteral(Key);
  const std::string Stmt = UpdateStatement(Post.Kind, Table, Sets, KeyName, KeyLiteral);
  const std::string RowCheck =
      "SELECT COUNT(*) FROM " + Q.Open + Table + Q.Close + " WHERE " + KeyName + "=" + KeyLiteral;
  try {
    ExecuteForRow(Stmt, Post.Kind, RowCheck);
  } catch (const fw::Exception& E) {
    const bool RowGone = E.Message == RowChangedMeanwhileText;
    if (!RowGone && Post.Recover && Post.Recover(E, Stmt)) return;
    LogFailedStatement(E.Message, Stmt);
    FailPost(RowGone ? E.Message : SaveFailedText(E.Message));
  }
}

}  // namespace NVXQuery
