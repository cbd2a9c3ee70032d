/*
 * Builds a record's change-log text and, after the data layer's own post has failed, writes the
 * record with separate INSERT or UPDATE statements. BeforePost remembers field values and sets the
 * MySQL marker; WriteRecord then takes the layer's error, reads the column list from the structure
 * data set and runs the statement. Failures reported through FailPost put the remembered values
 * back before they are thrown. Updates, deletes by key and PlaceOfCurrent share one cached catalog
 * key, which lasts until the structure is dropped or another table is asked for. MakeStructure
 * must come before WriteRecord, which fails the post without a structure.
 */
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

// The first marker ends a creation entry, the other two enclose the items of a change entry. "#@#"
// does not occur inside "#@@#", so a search for the start marker cannot stop at an end marker. The
// trimming depends on that.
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
      // At most Pat.size() window characters are added, enough to complete an occurrence that
      // begins on the last prefix character.
      Junction.append(Src_, Start_, std::min(End_ - Start_, Pat.size()));
      std::size_t P = Junction.find(Pat);
      // A hit that begins in the window part of the junction is left to the window search below,
      // which finds it at the same position.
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
    // Example: with the prefix "ab" and the window "cdefgh", Cut(3, 5, 2) appends "c" to the
    // prefix, moves the window to "fgh" and limits it to "fg", so the text becomes "abcfg".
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
    // The prefix is finished before Start_ moves, because the append reads the window from its old
    // start. A and B count from the start of the whole text, hence the subtraction of OldOut.
    if (A <= OldOut)
      Out_.resize(A);
    else
      Out_.append(Src_, Start_, A - OldOut);
    Start_ = std::min(Start_ + (B - OldOut), End_);
    End_ = std::min(End_, Start_ + Limit);
  }

  std::string Text() const { return Out_ + Src_.substr(Start_, End_ - Start_); }

 private:
  // Members are initialised in this order: End_ takes its value from Src_.size(), so Src_ must
  // stay declared before End_.
  std::string Src_;
  std::string Out_;
  std::size_t Start_;
  std::size_t End_;
};

// Makes "-1" and "1" the same text, so that two spellings of true do not count as a change.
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
    // The names are compared with regard to case, so a field spelled "Update" is logged like any
    // other.
    if (F.FieldName == "UPDATE" || F.FieldName == "NVX_CHANGE_LOG" || F.FieldName == "SELEKT") continue;
    std::string Old = F.IsBoolean ? WithoutFirstMinus(F.OldText) : F.OldText;
    std::string New = F.IsBoolean ? WithoutFirstMinus(F.NewText) : F.NewText;
    // This test comes before the memo case, so an unchanged memo leaves no item either. A boolean
    // going from "-1" to "0" is logged as "1->0", because the stripped texts are the ones written.
    if (Old == New) continue;
    if (F.IsMemo)
      Items += F.FieldName + ";";
    else
      Items += F.FieldName + ":" + Old + "->" + New + ";";
  }
  return Items;
}

// Works in three stages, each tried only while the text is still longer than ChangeLogMaxLength:
// cut item blocks from the oldest on, keep only the creation entry plus a short change entry,
// replace everything by a clear-overflow entry. A text of exactly the maximum length is returned
// unchanged.
std::string TrimChangeLog(std::string L, fw::TDateTime Now) {
  if (L.size() <= ChangeLogMaxLength) return L;
  {
    // Removes the items of the oldest change entry per pass. The prefix before the first "#@#"
    // holds no marker of its own, so each search starts a few characters before the last cut.
    TLogCursor C(std::move(L));
    std::size_t A = C.Find(kItemsStart, 0);
    std::size_t B = C.Find(kItemsEnd, 0);
    int Passes = 0;
    // The loop also ends when a marker is missing or the first end marker stands before the first
    // start marker, since there is then no block to cut.
    while (A != std::string::npos && B != std::string::npos && A < B && C.Length() > ChangeLogMaxLength &&
           Passes < ChangeLogMaxPasses) {
      // Both markers go with the items, while the entry's header stays: "h1#@#a;#@@#h2#@#b;#@@#"
      // becomes "h1h2#@#b;#@@#". Text more than ChangeLogRestLimit characters past the cut is
      // dropped from the end.
      C.Cut(A, B + kItemsEnd.size(), ChangeLogRestLimit);
      ++Passes;
      // A cut joins two pieces of text, and a marker formed across the seam can begin up to three
      // characters before it. Stepping back by the four characters of the end marker covers that;
      // near the start the search begins at 0.
      std::size_t From = A >= kItemsEnd.size() ? A - kItemsEnd.size() : 0;
      A = C.Find(kItemsStart, From);
      B = C.Find(kItemsEnd, From);
    }
    L = C.Text();
  }
  if (L.size() > ChangeLogMaxLength) {
    // Keeps the creation entry with its marker and the character after it.
    int P = fw::Pos(kCreateMarker, L);
    // Positions count from 1 here: with the marker at position 10, 13 characters are kept, nine
    // before it, the three of the marker and one more.
    L = fw::Copy(L, 1, P + 3) + ChangeLogShortChange(Now);
  }
  // Still reached when the creation entry, or the user and place in the new entry, are very long
  // themselves.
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
  // E is built from the same user, place and time as a creation entry, so equal text means the
  // record was created at this moment and needs no change entry yet.
  if (Current == E && !AlwaysLogChange) return false;
  std::string L = Current + ChangeLogChangeHeader(Now);
  std::string Items = ChangeLogItems(Fields);
  // Without items the entry ends at its start marker: no end marker is added, and the text does
  // not pass through TrimChangeLog.
  if (Items.empty()) {
    NewText = L;
    return true;
  }
  NewText = TrimChangeLog(L + Items + std::string(kItemsEnd), Now);
  return true;
}

// The tick count tells apart two inserts by the same user within one second.
std::string InsertMarkerText(long long UserId, fw::TDateTime Now, unsigned long Ticks) {
  return fw::IntToStr(UserId) + "_" + fw::DateTimeToStr(Now) + "_" + fw::IntToStr(static_cast<long long>(Ticks));
}

TIdentQuotes IdentQuotes(TProviderKind Kind) {
  if (Kind == pkMySql) return {"`", "`"};
  return {"[", "]"};
}

std::string QuotedIdent(TProviderKind Kind, std::string_view Name) {
  const TIdentQuotes Q = IdentQuotes(Kind);
  return fw::ado::QuoteIdentifier(Name, Q.Open[0], Q.Close[0]);
}

TWriteStatement InsertStatement(TProviderKind Kind, std::string_view Table,
                                const std::vector<fw::ado::TBindValue>& Values) {
  TWriteStatement R;
  std::string Cols, Marks;
  // Columns and markers grow in the same loop, so the n-th "?" belongs to the n-th entry of
  // Params. Two values A and B give INSERT INTO [T] ([A],[B]) VALUES (?,?) with bracket quotes.
  for (const auto& V : Values) {
    Cols += (Cols.empty() ? "" : ",") + QuotedIdent(Kind, V.Name);
    Marks += Marks.empty() ? "?" : ",?";
  }
  R.Sql = "INSERT INTO " + QuotedIdent(Kind, Table) + " (" + Cols + ") VALUES (" + Marks + ")";
  R.Params = Values;
  return R;
}

namespace {

fw::ado::TDialect DialectOf(TProviderKind Kind) {
  switch (Kind) {
    case pkMySql:
      return fw::ado::TDialect::MySql;
    case pkJet:
      return fw::ado::TDialect::Jet;
    case pkSqlServer:
      return fw::ado::TDialect::SqlServer;
    // An undetected provider leaves the switch and gets the Other dialect. With no default label,
    // compilers can warn when a new kind is not handled.
    case pkUndetected:
      break;
  }
  return fw::ado::TDialect::Other;
}

}  // namespace

fw::ado::TRowWrite UpdateStatement(TProviderKind Kind, const std::string& Table,
                                   const std::vector<fw::ado::TBindValue>& Sets,
                                   const std::vector<fw::ado::TBindValue>& Key,
                                   const std::vector<fw::ado::TBindValue>& Compared) {
  fw::ado::TRowWrite W;
  W.Table = Table;
  std::string S;
  // The markers of the SET list follow the order of Sets, which is bound unchanged as HeadParams.
  // The key and comparison tests are kept apart from the head and bring their own values.
  for (const auto& V : Sets) S += (S.empty() ? "" : ",") + QuotedIdent(Kind, V.Name) + "=?";
  W.Head = "UPDATE " + QuotedIdent(Kind, Table) + " SET " + S;
  W.HeadParams = Sets;
  for (const auto& K : Key) W.Key.Add(QuotedIdent(Kind, K.Name), K.Name, K.Value, K.DataType);
  for (const auto& C : Compared)
    W.Compared.AddUnchanged(QuotedIdent(Kind, C.Name), C.Name, C.Value, C.DataType, DialectOf(Kind));
  return W;
}

fw::ado::TRowWrite DeleteStatement(TProviderKind Kind, const std::string& Table,
                                   const std::vector<fw::ado::TBindValue>& Key) {
  fw::ado::TRowWrite W;
  W.Table = Table;
  W.Head = "DELETE FROM " + QuotedIdent(Kind, Table);
  // Only the key is tested and Compared stays empty, so changes to other columns since the record
  // was read do not stop the delete.
  for (const auto& K : Key) W.Key.Add(QuotedIdent(Kind, K.Name), K.Name, K.Value, K.DataType);
  return W;
}

// Digits are required on both sides of a point: "-12.50" and "007" pass, while "5.", ".5", "+5",
// "1e3" and the empty text do not. The check is plain ASCII and independent of the locale.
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
  // Only NULL in capitals stays bare; "null" is put between quotes like other text.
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
  // A number such as -3.5 stays bare, while it's becomes 'it''s'. The empty text is no number and
  // gives a pair of quotes.
  if (IsPlainNumber(V)) return std::string(V);
  return "'" + EscapedLiteralText(V, ProviderKind) + "'";
}

std::string SaveFailedText(std::string_view DatabaseMessage) {
  return "Der Datensatz konnte nicht gespeichert werden: " + std::string(DatabaseMessage);
}

// Kept apart from SaveFailedText because the record is already in the table: the message asks the
// user not to enter it again, which would store it twice.
std::string SavedButNotShownText(std::string_view DatabaseMessage) {
  return "Der Datensatz wurde gespeichert, die Daten konnten danach aber nicht neu gelesen werden (bitte nicht noch "
         "einmal erfassen): " +
         std::string(DatabaseMessage);
}

// ---- TWriteBack ----

namespace {

// A column can be marked as autoincrement by its type or by the flag, so both are asked.
bool IsAutoIncDef(const fw::TFieldDef& D) { return D.DataType == fw::ftAutoInc || D.AutoIncrement; }

// The log of a failed statement; a log that cannot be written must not hide the database's error.
void LogFailedStatement(const std::string& Message, const std::string& Statement) {
  IgnoreError("the error reaches the user even when the log file cannot be written", [&] {
    WriteSqlErrorLog("SQLFehler: " + Message);
    WriteSqlErrorLog(Statement);
  });
}

// A hex escape takes in every hex digit that follows it. Here it ends because the next letter is
// s; a letter from a to f would need the literal to be split.
constexpr const char* kCannotDelete = "Der Datensatz kann nicht gel\xF6scht werden: ";

}  // namespace

TWriteBack::TWriteBack(fw::TCustomADODataSet& DataSet, TWriteBackOptions Options)
    : DataSet_(DataSet), Options_(Options) {}

TWriteBack::~TWriteBack() { DropStructure(); }

fw::TADOTable* TWriteBack::MakeStructure() {
  if (!Structure_) Structure_ = std::make_unique<fw::TADOTable>(nullptr);
  return Structure_.get();
}

// The cached key is cleared together with the structure, so the next RowKey call reads the catalog
// again. References obtained from RowKey must not be used across this call.
void TWriteBack::DropStructure() {
  IgnoreError("a structure data set that cannot close is freed all the same", [&] {
    if (Structure_ && Structure_->Active()) Structure_->Close();
  });
  Structure_.reset();
  KeyTable_.clear();
  RowKey_ = {};
}

fw::TADOCommand* TWriteBack::Command() {
  if (!Command_) Command_ = std::make_unique<fw::TADOCommand>(nullptr);
  // Set on each call, not only when the command is made, so the command follows a data set that
  // has been given another connection since.
  Command_->SetConnection(DataSet_.Connection());
  Command_->SetConnectionString(DataSet_.ConnectionString());
  return Command_.get();
}

fw::ado::TProvider& TWriteBack::StatementProvider() {
  fw::ado::TProvider* P = Command()->Provider();
  P->SetCommandTimeout(DataSet_.CommandTimeout);
  return *P;
}

std::string TWriteBack::Scalar(const std::string& Sql) {
  fw::TADOCommand* C = Command();
  C->SetCommandText(Sql);
  auto R = C->Execute();
  // An empty result therefore does not tell a missing row from an empty value.
  if (!R || R->FieldCount() == 0 || R->RecordCount() == 0) return std::string();
  return fw::VarToStr(R->Fields(0));
}

void TWriteBack::MarkerShown() {
  InsertMarker_.clear();
  PostState_ = fw::dsEdit;
}

void TWriteBack::BeforePost(TProviderKind Kind, int RecNo) {
  Saved_.clear();
  // The values are remembered before the marker is written below; otherwise a failed post would
  // put the marker back in place of what the user had. A field the data set lacks is passed over.
  for (const char* Name : {"NVX_dummy", "NVX_CHANGE_LOG"})
    if (fw::TField* F = DataSet_.FindField(Name)) Saved_.emplace_back(F->FieldName, F->NewValue());
  InsertMarker_.clear();
  SavedRecNo_ = RecNo;
  // The state is kept here because the data set's own state no longer tells an insert from an edit
  // once the post is done.
  PostState_ = DataSet_.State();
  PostedBySql_ = false;
  if (PostState_ == fw::dsInsert && Kind == pkMySql) {
    if (!IgnoreError("a record without NVX_dummy is inserted without a marker", [&] {
          InsertMarker_ = InsertMarkerText(CurrentUserID, fw::Now(), fw::GetTickCount());
          DataSet_.FieldByName("NVX_dummy")->SetAsString(InsertMarker_);
        }))
      InsertMarker_.clear();
  }
}

void TWriteBack::RestoreBeforePostValues() {
  for (const auto& Entry : Saved_) {
    // Each field has its own guard, so one that refuses its value does not keep the other from
    // being restored.
    IgnoreError("a field that cannot take its old value back keeps the new one", [&] {
      if (fw::TField* F = DataSet_.FindField(Entry.first)) F->SetValue(Entry.second);
    });
  }
  InsertMarker_.clear();
}

// The static type of Error decides what is thrown, because throw copies it as that type. A caller
// holding only a reference to the base class must cast first, as RefuseAfterLayerError does, or
// the derived type and its data are lost.
template <class TError>
void TWriteBack::FailPost(const TError& Error) {
  RestoreBeforePostValues();
  PostedBySql_ = false;
  throw Error;
}

const fw::ado::TRowKey& TWriteBack::RowKey(const std::string& Table) {
  // Table names are compared without regard to case. A key without columns is kept too, so a table
  // without one is not looked up again for each post.
  if (KeyTable_.empty() || !fw::SameText(KeyTable_, Table)) {
    // A failed catalog read is not kept: the next post asks again.
    KeyTable_.clear();
    RowKey_ = fw::ado::CatalogRowKey(StatementProvider(), Table);
    KeyTable_ = Table;
  }
  return RowKey_;
}

// Lead opens the error messages, so the same checks serve saving and deleting. The errors are
// thrown directly and not through FailPost, because a delete has no remembered values to put back;
// WriteUpdate catches them and does that itself.
std::vector<fw::ado::TBindValue> TWriteBack::KeyValues(const fw::ado::TRowKey& Key, bool Old, const std::string& Lead) {
  std::vector<fw::ado::TBindValue> R;
  for (const auto& Name : Key.Columns) {
    fw::TField* F = DataSet_.FindField(Name);
    if (!F) throw fw::ENotUpdatable(Lead + "die Schl\xFCsselspalte " + Name + " fehlt in der Datenmenge.");
    const fw::Variant V = Old ? F->OldValue() : F->Value();
    // A unique index lets several rows hold NULL: such a key finds no single row.
    if (Key.MayBeNull && V.IsNullOrEmpty())
      throw fw::ENotUpdatable(Lead + "seine Schl\xFCsselspalte " + Name + " ist leer.");
    R.push_back({Name, V, F->DataType});
  }
  return R;
}

void TWriteBack::RefuseAfterLayerError(const fw::Exception& LayerError) {
  // Writing the record by key would overwrite what the other user saved.
  if (const auto* Changed = dynamic_cast<const fw::ERowChanged*>(&LayerError)) FailPost(*Changed);
  // The layer's statement may have reached the database before the connection broke: writing
  // again could save the record twice. The next post connects anew.
  if (const auto* Lost = dynamic_cast<const fw::EConnectionLost*>(&LayerError))
    FailPost(fw::EConnectionLost(SaveFailedText(Lost->Message), Lost->SqlState));
}

const fw::TFieldDefs& TWriteBack::TableColumns() {
  fw::TADOTable* S = Structure_.get();
  if (!S) FailPost(fw::EDatabaseError(SaveFailedText("die Struktur der Tabelle ist unbekannt.")));
  try {
    S->FieldDefs.Update();
  } catch (const fw::EAbort&) {
    throw;
  } catch (const fw::Exception& E) {
    FailPost(fw::EDatabaseError(SaveFailedText(E.Message)));
  }
  // WriteInsert reads Defs[0] without a check of its own and relies on this test.
  if (S->FieldDefs.Count() == 0)
    FailPost(fw::EDatabaseError(SaveFailedText("die Tabelle " + S->CommandText() + " hat keine Spalten.")));
  return S->FieldDefs;
}

void TWriteBack::WriteRecord(const fw::Exception& LayerError, const TWritePost& Post) {
  // Set before the statement runs; FailPost takes it back on failure, and WriteUpdate when there
  // is nothing to write.
  PostedBySql_ = true;
  RefuseAfterLayerError(LayerError);
  if (DataSet_.State() == fw::dsInsert)
    WriteInsert(Post);
  else
    WriteUpdate(Post);
}

fw::TField* TWriteBack::FieldOfColumn(const std::string& Column, const std::string& Table) {
  fw::TField* F = DataSet_.FindField(Column);
  if (!F && !Options_.SkipMissingColumns)
    FailPost(fw::EDatabaseError(
        SaveFailedText("die Spalte " + Column + " der Tabelle " + Table + " fehlt in der Datenmenge.")));
  return F;
}

void TWriteBack::WriteInsert(const TWritePost& Post) {
  const fw::TFieldDefs& Defs = TableColumns();
  const std::string Table = Structure_->CommandText();
  const bool ExplicitKey = Options_.ExplicitKeyRules && Post.ExplicitKey;
  // Only the first column is treated as a key the database fills. With ID (autoincrement) and NAME
  // the INSERT names just NAME, unless the owner writes the key itself.
  const int First = IsAutoIncDef(Defs[0]) && !ExplicitKey ? 1 : 0;
  std::vector<fw::ado::TBindValue> Values;
  for (int I = First; I < Defs.Count(); ++I) {
    const fw::TFieldDef& D = Defs[I];
    fw::TField* F = FieldOfColumn(D.Name, Table);
    if (!F) continue;
    fw::Variant V = F->Value();
    // An application that writes the key itself and left it empty gets the component's Tag.
    if (I == 0 && ExplicitKey && fw::VarToStr(V).empty() && IsAutoIncDef(Defs[0])) V = fw::Variant(Post.Tag);
    Values.push_back({D.Name, V, F->DataType});
  }
  if (Values.empty())
    FailPost(fw::EDatabaseError(SaveFailedText("der Datensatz hat keine Spalte, die geschrieben werden kann.")));
  const TWriteStatement St = InsertStatement(Post.Kind, Table, Values);
  try {
    StatementProvider().Execute(St.Sql, St.Params);
  } catch (const fw::EAbort&) {
    throw;
  } catch (const fw::Exception& E) {
    // The logged statement holds "?" markers, so the record's values do not appear in this log
    // line.
    LogFailedStatement(E.Message, St.Sql);
    FailPost(fw::EDatabaseError(SaveFailedText(E.Message)));
  }
}

void TWriteBack::WriteUpdate(const TWritePost& Post) {
  const fw::TFieldDefs& Defs = TableColumns();
  const std::string Table = Structure_->CommandText();
  std::vector<fw::ado::TBindValue> Sets, Compared;
  // Only changed columns are set and compared. If NAME goes from A to B in the row with ID 7, the
  // UPDATE sets NAME to B where ID is 7 and NAME is still A. Another user's change to a column
  // this edit does not touch is neither noticed nor overwritten.
  for (int I = 0; I < Defs.Count(); ++I) {
    const fw::TFieldDef& D = Defs[I];
    fw::TField* F = FieldOfColumn(D.Name, Table);
    if (!F) continue;
    if (Options_.SkipChangeLogColumn && fw::UpperCase(D.Name) == "NVX_CHANGE_LOG") continue;
    if (!fw::ado::ValueChanged(F->OldValue(), F->NewValue())) continue;
    Sets.push_back({D.Name, F->NewValue(), F->DataType});
    // Long texts and binary values are not compared (the layer's own post does the same).
    if (!fw::IsBlobFieldType(F->DataType)) Compared.push_back({D.Name, F->OldValue(), F->DataType});
  }
  // Tested before the key is read, so that posting an unchanged record succeeds even for a table
  // without a usable key.
  if (Sets.empty()) {
    PostedBySql_ = false;
    return;
  }
  // A pointer, because the reference from RowKey is needed after the try block. It points into the
  // cached key, which stays valid here as no other table is asked for.
  const fw::ado::TRowKey* Key = nullptr;
  try {
    Key = &RowKey(Table);
  } catch (const fw::EAbort&) {
    throw;
  } catch (const fw::Exception& E) {
    FailPost(fw::EDatabaseError(SaveFailedText(E.Message)));
  }
  if (Key->Columns.empty()) FailPost(fw::ENotUpdatable(SaveFailedText(fw::ado::NoRowKeyReason(Table))));
  // The row is found by its key as it was read, so that a changed key writes this record and no
  // other; the key columns are tested there, and once more exactly as read where the UPDATE
  // changes a key text that the key test compares without regard to case or trailing blanks.
  std::vector<fw::ado::TBindValue> Keys;
  try {
    Keys = KeyValues(*Key, true, SaveFailedText(""));
  } catch (const fw::ENotUpdatable& E) {
    FailPost(E);
  }
  const auto IsKey = [&](const fw::ado::TBindValue& C) {
    return !fw::ado::UnchangedIsStricter(C.DataType, DialectOf(Post.Kind)) &&
           std::any_of(Keys.begin(), Keys.end(),
                       [&](const fw::ado::TBindValue& K) { return fw::SameText(K.Name, C.Name); });
  };
  // A column the key test already covers is dropped from Compared: where the exact test is no
  // stricter, changing ID from 5 to 6 needs ID = 5 only once. Columns with a stricter exact test
  // stay in both lists.
  Compared.erase(std::remove_if(Compared.begin(), Compared.end(), IsKey), Compared.end());
  const fw::ado::TRowWrite W = UpdateStatement(Post.Kind, Table, Sets, Keys, Compared);
  try {
    fw::ado::ExecuteRowWrite(StatementProvider(), W);
  } catch (const fw::ERowChanged& E) {
    LogFailedStatement(E.Message, W.Sql());
    FailPost(E);
  } catch (const fw::EAbort&) {
    throw;
  } catch (const fw::Exception& E) {
    // Recover is asked before anything is logged, so a failure it repairs leaves no entry here.
    // PostedBySql_ stays true in that case. A row changed by another user is handled above and
    // never offered to it.
    if (Post.Recover && Post.Recover(E, W.Sql())) return;
    LogFailedStatement(E.Message, W.Sql());
    FailPost(fw::EDatabaseError(SaveFailedText(E.Message)));
  }
}

void TWriteBack::DeleteRecord(TProviderKind Kind, const std::string& Table) {
  std::vector<fw::ado::TBindValue> Key;
  // On MySQL a record that the write-back inserted is shown before its identity is known; it is
  // found by the marker it wrote.
  const std::string First = DataSet_.Fields[0]->AsString();
  fw::TField* Dummy = Kind == pkMySql && (First.empty() || First == "0") ? DataSet_.FindField("NVX_dummy") : nullptr;
  // A shorter text is not taken for a marker, and the delete then goes by the table's key.
  if (Dummy && Dummy->AsString().size() >= 9) {
    Key.push_back({Dummy->FieldName, fw::Variant(Dummy->AsString()), Dummy->DataType});
  } else {
    const fw::ado::TRowKey& K = RowKey(Table);
    if (K.Columns.empty()) throw fw::ENotUpdatable(kCannotDelete + fw::ado::NoRowKeyReason(Table));
    // Errors here go straight to the caller: no post is under way, so there are no remembered
    // values to put back.
    Key = KeyValues(K, false, kCannotDelete);
  }
  fw::ado::ExecuteRowWrite(StatementProvider(), DeleteStatement(Kind, Table, Key));
}

TWriteBack::TRecordPlace TWriteBack::PlaceOfCurrent(const std::string& Table) {
  TRecordPlace R;
  std::vector<std::string> Names;
  IgnoreError("without the catalog's key the record is found by its first field",
              [&] { Names = RowKey(Table).Columns; });
  std::vector<fw::Variant> Values;
  for (const auto& N : Names) {
    fw::TField* F = DataSet_.FindField(N);
    if (!F) {
      // A part of a key could match another record, so one missing column discards the whole key
      // and the first field is used instead.
      Values.clear();
      break;
    }
    R.Fields += (R.Fields.empty() ? "" : ";") + F->FieldName;
    Values.push_back(F->Value());
  }
  if (Values.empty()) {
    R.Fields = DataSet_.Fields[0]->FieldName;
    R.Values = fw::Variant(DataSet_.Fields[0]->AsString());
  } else {
    // The shape follows what Locate expects: a key of A and B gives the fields "A;B" with an array
    // of two values, a single column gives the bare value.
    R.Values = Values.size() == 1 ? Values[0] : fw::VarArrayOf(Values);
  }
  return R;
}

bool TWriteBack::TRecordPlace::LocateIn(fw::TDataSet& D) const { return D.Locate(Fields, Values); }

}  // namespace NVXQuery
