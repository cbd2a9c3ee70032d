/*
 * Keeps rows in memory with a cursor over those that pass the filter, holds one edit buffer, and
 * tells the attached data sources about changes. Cur_ and the other positions count visible rows;
 * VisibleToRow turns them into storage rows. Opening runs through dsOpening to dsBrowse, Edit and
 * Insert fill Edit_, and Post hands it to InternalPost, whose default stores it with CommitBuffer,
 * before Resync settles the cursor. A subclass replaces the Internal... steps. Code that changes
 * rows must reset CacheRow_ and raise VisibleVersion_, because field reads and indexed searches
 * depend on them.
 */
#include "framework/db/DataSet.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Text.h"
#include "framework/db/DataSource.h"
#include "framework/db/FieldConvert.h"
#include "framework/db/LocateIndex.h"
#include "framework/db/Params.h"

namespace fw {

namespace {

// One lasting NULL, so that FieldValueRef can return a reference even where no value is stored.
const Variant& NullValue() {
  static const Variant N = Variant::Null();
  return N;
}

// Blank parts are dropped: "A; B;;C" gives A, B and C. The loop ends because Start moves past the
// text once no ';' is left.
std::vector<std::string> SplitNames(std::string_view Text) {
  std::vector<std::string> R;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t E = Text.find(';', Start);
    if (E == std::string_view::npos) E = Text.size();
    std::string N = Trim(Text.substr(Start, E - Start));
    if (!N.empty()) R.push_back(std::move(N));
    Start = E + 1;
  }
  return R;
}

// The Variant kind a field of type T holds after conversion; Empty for "any".
TVarKind KindOf(TFieldType T) { return dbconv::StoredKind(T); }

// Decides whether a stored value matches a search key. The scan uses it for every comparison and
// IndexedFind uses it to confirm a hit, so both give the same answer.
bool KeyEquals(TFieldType T, const Variant& Value, const Variant& Key, TLocateOptions Options) {
  const bool ValueNull = Value.IsNullOrEmpty();
  const bool KeyNull = Key.IsNullOrEmpty();
  if (IsStringFieldType(T) || T == ftUnknown || T == ftVariant) {
    // The empty text and no text are the same for text fields.
    std::string A, B;
    try {
      A = ValueNull ? std::string() : VarToStr(Value);
      // An array has no text form and raises; for a search that is simply no match.
      B = KeyNull ? std::string() : VarToStr(Key);
    } catch (const Exception&) {
      return false;
    }
    if (Options.Contains(loCaseInsensitive)) {
      A = UpperCase(A);
      B = UpperCase(B);
    }
    // The key must be a prefix of the value: "Mei" finds "Meier", but "Meier" does not find "Mei".
    // An empty key matches any text.
    if (Options.Contains(loPartialKey)) return A.compare(0, B.size(), B) == 0;
    return A == B;
  }
  // Outside the text types, NULL and empty match each other and nothing else.
  if (ValueNull || KeyNull) return ValueNull && KeyNull;
  Variant V, K;
  // Both sides are brought to the field's type first, so the key "5" can find the integer 5. What
  // cannot be converted does not match.
  if (!dbconv::TryToFieldValue(T, Value, V) || !dbconv::TryToFieldValue(T, Key, K)) return false;
  if (V.Kind() == TVarKind::Int && K.Kind() == TVarKind::Int) return V.AsInt() == K.AsInt();
  if (V.Kind() == TVarKind::Bool) return V.AsBool() == K.AsBool();
  // The exact text of a DECIMAL or BIGINT UNSIGNED value matches the number it is.
  int Exact = 0;
  if ((V.Kind() == TVarKind::String || K.Kind() == TVarKind::String) && dbconv::CompareExactNumbers(V, K, Exact))
    return Exact == 0;
  if (V.Kind() == TVarKind::String) return V.AsString() == K.AsString();
  return V.AsFloat() == K.AsFloat();
}

}  // namespace

// MasterLink_ lives as long as the data set, but the destructor drops it first; DataSource and
// CopyMasterValuesToParams therefore test it for null.
TDataSet::TDataSet(TComponent* Owner)
    : TComponent(Owner),
      Fields(this),
      FieldDefs(this),
      IndexDefs(this),
      MasterLink_(std::make_unique<TMasterDataLink>(this)) {}

TDataSet::~TDataSet() {
  // A subclass closes in its own destructor; what is left is dropped here without events.
  MasterLink_.reset();
  for (TDataSource* S : Sources_) S->DataSetGone();
  Sources_.clear();
  State_ = dsInactive;
  DestroyDefaultFields();
  // Fields still listed belong to another owner and may outlive this object, so their links to it
  // are cut.
  for (TField* F : Fields.List_) {
    F->DataSet_ = nullptr;
    F->FieldNo_ = 0;
  }
  Fields.List_.clear();
}

std::string TDataSet::Prefix() const { return Name.empty() ? std::string() : Name + ": "; }

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(Prefix() + "Operation bei geschlossener Datenmenge nicht m\xF6glich");
}

void TDataSet::CheckInactive() const {
  if (State_ != dsInactive)
    DatabaseError(Prefix() +
                  "Operation bei ge\xF6"
                  "ffneter Datenmenge nicht m\xF6glich");
}

// ---- state ----

void TDataSet::SetState(TDataSetState Value) {
  if (State_ == Value) return;
  State_ = Value;
  // A real change of state clears the modified mark, so a new edit starts unmodified. Setting the
  // same state again returns above and leaves the mark alone.
  Modified_ = false;
  DataEvent(deUpdateState);
}

// dsOpening does not count as active, so CheckActive refuses operations called while OpenCursor is
// still running.
bool TDataSet::Active() const { return State_ != dsInactive && State_ != dsOpening; }

void TDataSet::SetActive(bool Value) {
  if (Value)
    Open();
  else
    Close();
}

// Does nothing when already open. An exception from BeforeOpen leaves the data set closed, since
// the state has not changed yet.
void TDataSet::Open() {
  if (State_ != dsInactive) return;
  DoBeforeOpen();
  SetState(dsOpening);
  try {
    OpenCursor();
  } catch (...) {
    // CloseCursor clears up what the failed opening left. Its own errors are swallowed so that the
    // caller gets the original one.
    try {
      CloseCursor();
    } catch (...) {
    }
    SetState(dsInactive);
    throw;
  }
  SetState(dsBrowse);
  DoAfterOpen();
  if (!IsEmpty()) DoAfterScroll();
}

// A pending edit is dropped, not posted; a BeforeClose handler that wants to keep it must post it.
// Sources hear of the inactive state while the rows and fields still exist, because CloseCursor
// comes after SetState.
void TDataSet::Close() {
  if (State_ == dsInactive) return;
  DoBeforeClose();
  DropEditBuffer();
  SetState(dsInactive);
  CloseCursor();
  DoAfterClose();
}

// The order matters: parameters take the master's values before InternalOpen loads rows, and
// fields are bound before ApplyFilter looks up their column numbers.
void TDataSet::OpenCursor() {
  CopyMasterValuesToParams();
  ++Generation_;
  // Rows that InternalOpen appends are not filtered one by one, as the fields are not bound yet;
  // ApplyFilter goes through them afterwards.
  UseVisible_ = false;
  Visible_.clear();
  ++VisibleVersion_;
  Cur_ = -1;
  InternalOpen();
  if (Fields.Count() == 0) {
    CreateFields();
    // CloseCursor reads this flag to decide between deleting the fields and merely unbinding them.
    DefaultFields_ = true;
  } else {
    BindFields();
    DefaultFields_ = false;
  }
  if (Filtered_) ApplyFilter();
  ResetPosition();
}

// Also runs after a failed opening, so it must cope with a cursor that was only partly set up.
void TDataSet::CloseCursor() {
  InternalClose();
  if (DefaultFields_) {
    DestroyDefaultFields();
  } else {
    for (TField* F : Fields.List_) F->FieldNo_ = 0;
  }
  DefaultFields_ = false;
  ++Generation_;
  Visible_.clear();
  UseVisible_ = false;
  ++VisibleVersion_;
  // The index and the parsed filter refer to columns of this opening and must not survive into the
  // next one.
  LocateIndex_.reset();
  FilterExpr_.reset();
  Cur_ = CursorRow_ = -1;
  Bof_ = Eof_ = true;
  CacheRow_ = -1;
  Cache_.clear();
}

void TDataSet::CreateFields() {
  for (int I = 0; I < FieldDefs.Count(); ++I) {
    const TFieldDef& D = FieldDefs[I];
    TField* F = new TField(this);
    F->FieldName = D.Name;
    F->DataType = D.DataType;
    F->Size = D.Size;
    F->Precision = D.Precision;
    F->Required = D.Required;
    F->ReadOnly = D.ReadOnly;
    Fields.Add(F);
    // FieldNo_ is the column plus one: column 0 has number 1, and 0 means that the field has no
    // column.
    F->FieldNo_ = I + 1;
  }
  DataEvent(deLayoutChange);
}

void TDataSet::BindFields() {
  for (TField* F : Fields.List_) {
    const int I = FieldDefs.IndexOf(F->FieldName);
    // A name without a definition gives I = -1 and so number 0; WriteField then keeps the field's
    // value in Own_.
    F->FieldNo_ = I + 1;
    if (I >= 0 && F->DataType == ftUnknown) {
      F->DataType = FieldDefs[I].DataType;
      F->Size = FieldDefs[I].Size;
    }
  }
}

void TDataSet::DestroyDefaultFields() {
  // The framework created these fields; free them (each takes itself out of the list).
  std::vector<TField*> Own;
  // Collected first, because each deletion changes the list being walked.
  for (TField* F : Fields.List_)
    if (F->Owner() == this) Own.push_back(F);
  for (TField* F : Own) delete F;
}

// A record being inserted counts as content even when no row is stored yet.
bool TDataSet::IsEmpty() const {
  if (!Active()) return true;
  if (State_ == dsInsert) return false;
  return VisibleCount() == 0;
}

std::vector<std::string> TDataSet::GetFieldNames() const {
  std::vector<std::string> R;
  for (TField* F : Fields) R.push_back(F->FieldName);
  return R;
}

// ---- rows ----

int TDataSet::VisibleCount() const { return UseVisible_ ? static_cast<int>(Visible_.size()) : Rows_.Count(); }

// Maps a position among the visible rows to a storage row. With Visible_ = {2, 5, 7}, position 1
// gives row 5 and position 3 gives -1. Without a filter both numbers are the same.
int TDataSet::VisibleToRow(int V) const {
  if (V < 0 || V >= VisibleCount()) return -1;
  return UseVisible_ ? Visible_[static_cast<size_t>(V)] : V;
}

int TDataSet::CurrentRow() const { return VisibleToRow(Cur_); }

// Brings values to the kind their column stores, in place. NULL and empty stay, and so do values
// beyond the defined columns.
void TDataSet::Canonicalize(std::vector<Variant>& Values) const {
  const int N = std::min(static_cast<int>(Values.size()), FieldDefs.Count());
  for (int I = 0; I < N; ++I) {
    Variant& V = Values[static_cast<size_t>(I)];
    if (V.IsNullOrEmpty()) continue;
    const TFieldType T = FieldDefs[I].DataType;
    const TVarKind Want = KindOf(T);
    if (Want == TVarKind::Empty || V.Kind() == Want) continue;
    Variant C;
    // A value the type cannot take stays as it came; reading it converts or raises then.
    if (dbconv::TryToFieldValue(T, V, C)) V = std::move(C);
  }
}

// Raising Generation_ tells a Post in progress that its buffer no longer belongs to these rows.
void TDataSet::ClearRows() {
  Rows_.Clear();
  Visible_.clear();
  ++VisibleVersion_;
  ++Generation_;
  CacheRow_ = -1;
  Cur_ = CursorRow_ = -1;
  Bof_ = Eof_ = true;
}

void TDataSet::AppendRow(const std::vector<Variant>& Values) {
  // Values already in their fields' kinds (the usual case) are stored without a copy.
  bool Convert = false;
  const int N = std::min(static_cast<int>(Values.size()), FieldDefs.Count());
  for (int I = 0; I < N && !Convert; ++I) {
    const Variant& V = Values[static_cast<size_t>(I)];
    const TVarKind Want = KindOf(FieldDefs[I].DataType);
    Convert = !V.IsNullOrEmpty() && Want != TVarKind::Empty && V.Kind() != Want;
  }
  if (Convert) {
    std::vector<Variant> V = Values;
    Canonicalize(V);
    Rows_.Append(V);
  } else {
    Rows_.Append(Values);
  }
  const int Row = Rows_.Count() - 1;
  if (UseVisible_ && RecordVisible(Row)) Visible_.push_back(Row);
  // The first row that becomes visible takes the cursor; later rows leave it where it is. No event
  // is sent here, so RowsChanged has to follow when an open data set is refilled.
  if (!UseVisible_ || (!Visible_.empty() && Visible_.back() == Row)) {
    if (Cur_ < 0) {
      Cur_ = CursorRow_ = 0;
      Bof_ = true;
      Eof_ = false;
    }
  }
}

// To be called after rows were replaced. It refilters, keeps the cursor position as far as the new
// count allows and notifies the sources.
void TDataSet::RowsChanged() {
  ++Generation_;
  ++VisibleVersion_;
  CacheRow_ = -1;
  if (Filtered_ && Active()) BuildVisible();
  const int N = VisibleCount();
  if (N == 0) {
    Cur_ = CursorRow_ = -1;
    Bof_ = Eof_ = true;
  } else {
    // With four rows left, position 9 becomes 3; -1 becomes 0.
    Cur_ = std::clamp(Cur_, 0, N - 1);
    CursorRow_ = Cur_;
    // Both flags together mean an empty data set, which no longer holds once there are rows.
    if (Bof_ && Eof_) Eof_ = false;
  }
  DataEvent(deDataSetChange);
}

void TDataSet::ResetPosition() {
  const int N = VisibleCount();
  Cur_ = CursorRow_ = N > 0 ? 0 : -1;
  CursorKnown_ = true;
  Bof_ = true;
  Eof_ = N == 0;
  CacheRow_ = -1;
}

// Reads from one of three places, in this order: the row being filtered, the edit buffer, the
// current row. The reference points into a buffer that a later read or edit may overwrite, so it
// should be used at once.
const Variant& TDataSet::FieldValueRef(int Column) const {
  if (Column < 0) return NullValue();
  // FilterRow_ is set while OnFilterRecord runs, so the handler's field reads see the candidate
  // row and not the current one.
  if (FilterRow_ >= 0) {
    Rows_.Decode(FilterRow_, FieldDefs.Count(), FilterCache_);
    return Column < static_cast<int>(FilterCache_.size()) ? FilterCache_[static_cast<size_t>(Column)] : NullValue();
  }
  if (EditKind_ != dsInactive)
    return Column < static_cast<int>(Edit_.size()) ? Edit_[static_cast<size_t>(Column)] : NullValue();
  // Just dsInactive is refused: fields may be read during opening, when CheckActive alone would
  // raise.
  if (State_ == dsInactive) CheckActive();
  const int Row = CurrentRow();
  if (Row < 0) return NullValue();
  // Decoding happens once per row. Whoever changes a stored row must set CacheRow_ to -1, or old
  // values would be returned.
  if (CacheRow_ != Row) {
    Rows_.Decode(Row, FieldDefs.Count(), Cache_);
    CacheRow_ = Row;
  }
  return Column < static_cast<int>(Cache_.size()) ? Cache_[static_cast<size_t>(Column)] : NullValue();
}

// During an edit this is the snapshot taken by Edit, during an insert NULL, and otherwise simply
// the current value.
Variant TDataSet::OldFieldValue(int Column) const {
  if (EditKind_ == dsInsert) return Variant::Null();
  if (EditKind_ == dsEdit)
    return Column >= 0 && Column < static_cast<int>(OldValues_.size()) ? OldValues_[static_cast<size_t>(Column)]
                                                                       : Variant::Null();
  return FieldValueRef(Column);
}

void TDataSet::WriteField(TField* F, Variant V) {
  // A field without a column keeps its value itself. It can be written in any state and does not
  // mark the record as modified.
  if (F->FieldNo_ <= 0) {
    if (F->ReadOnly) DatabaseError("Feld '" + F->FieldName + "' kann nicht ge\xE4ndert werden");
    const Variant Old = F->Own_;
    F->Own_ = std::move(V);
    try {
      if (F->OnValidate) F->OnValidate(F);
    } catch (...) {
      F->Own_ = Old;
      throw;
    }
    if (F->OnChange) F->OnChange(F);
    return;
  }
  if (State_ != dsEdit && State_ != dsInsert)
    DatabaseError(Prefix() + "Datenmenge ist nicht im Bearbeitungs- oder Einf\xFCgemodus");
  if (F->ReadOnly) DatabaseError("Feld '" + F->FieldName + "' kann nicht ge\xE4ndert werden");
  const size_t C = static_cast<size_t>(F->FieldNo_ - 1);
  // The buffer may be shorter than the column list; the gap is filled with NULL.
  if (C >= Edit_.size()) Edit_.resize(C + 1, Variant::Null());
  Variant Old = Edit_[C];
  // Stored before OnValidate runs, so that the handler reads the new value through the field. If
  // it raises, the old value returns.
  Edit_[C] = std::move(V);
  try {
    if (F->OnValidate) F->OnValidate(F);
  } catch (...) {
    Edit_[C] = std::move(Old);
    throw;
  }
  // Set here as well as in DataEvent, which returns before its own assignment while controls are
  // disabled.
  Modified_ = true;
  DataEvent(deFieldChange, F);
  if (F->OnChange) F->OnChange(F);
}

// Changes the edit buffer directly: no OnValidate, no event, no modified mark. Outside an edit or
// insert it does nothing.
void TDataSet::SetCurrentValue(int Column, const Variant& V) {
  if (EditKind_ == dsInactive || Column < 0) return;
  if (static_cast<size_t>(Column) >= Edit_.size()) Edit_.resize(static_cast<size_t>(Column) + 1, Variant::Null());
  Edit_[static_cast<size_t>(Column)] = V;
  // The record may be stored with it; searches do not trust what was derived before.
  ++VisibleVersion_;
}

// ---- navigation ----

void TDataSet::First() {
  // Posts or cancels a pending edit first. That can change the number of rows, so the count is
  // read afterwards.
  CheckBrowseMode();
  DoBeforeScroll();
  const int N = VisibleCount();
  Cur_ = CursorRow_ = N > 0 ? 0 : -1;
  Bof_ = true;
  Eof_ = N == 0;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  const int N = VisibleCount();
  // For an empty data set N - 1 is -1, the mark for no current row.
  Cur_ = CursorRow_ = N - 1;
  Eof_ = true;
  Bof_ = N == 0;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

// Returns the distance really moved. With 10 rows and Cur_ = 7, a Distance of 5 aims at 12, stops
// at 9, sets Eof_ and returns 2. A Distance of 2 also lands on 9 but leaves Eof_ false: the flag
// is set by trying to pass the end, not by reaching it.
int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  int Result = 0;
  DoBeforeScroll();
  if ((Distance > 0 && !Eof_) || (Distance < 0 && !Bof_)) {
    Bof_ = false;
    Eof_ = false;
    const int N = VisibleCount();
    if (N == 0) {
      Bof_ = Eof_ = true;
      Cur_ = -1;
    } else {
      // Computed in 64 bits because Cur_ plus a large Distance could overflow an int.
      long long Target = static_cast<long long>(Cur_) + Distance;
      if (Target >= N) {
        Target = N - 1;
        Eof_ = true;
      }
      if (Target < 0) {
        Target = 0;
        Bof_ = true;
      }
      Result = static_cast<int>(Target) - Cur_;
      Cur_ = static_cast<int>(Target);
    }
    CursorRow_ = Cur_;
    DataEvent(deDataSetScroll);
    DoAfterScroll();
  }
  return Result;
}

// 1-based, 0 without a record. A record inserted before the third row (InsertAt_ = 2) shows 3; one
// appended to five rows shows 6.
int TDataSet::RecNo() const {
  if (!Active()) return 0;
  if (State_ == dsInsert || EditKind_ == dsInsert) return InsertAt_ < 0 ? VisibleCount() + 1 : InsertAt_ + 1;
  return Cur_ < 0 ? 0 : Cur_ + 1;
}

// Out-of-range numbers go to the nearest end: with five rows, 0 selects the first and 9 the last.
// Choosing the current record fires no events.
void TDataSet::SetRecNo(int Value) {
  CheckBrowseMode();
  const int N = VisibleCount();
  if (N == 0) return;
  const int Target = std::clamp(Value, 1, N) - 1;
  if (Target == Cur_) return;
  DoBeforeScroll();
  Cur_ = CursorRow_ = Target;
  Bof_ = Eof_ = false;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

int TDataSet::RecordCount() const { return Active() ? VisibleCount() : 0; }

// ---- editing ----

void TDataSet::DropEditBuffer() {
  // Resets the buffer but neither State_ nor the cursor; callers set those themselves.
  EditKind_ = dsInactive;
  Edit_.clear();
  OldValues_.clear();
  InsertAt_ = -1;
  BufferCommitted_ = false;
}

void TDataSet::Edit() {
  CheckActive();
  if (State_ == dsEdit || State_ == dsInsert) return;
  // With no row to edit, the call becomes an insert.
  if (VisibleCount() == 0) {
    Insert();
    return;
  }
  if (!CanModify())
    DatabaseError(Prefix() + "Die Datenmenge ist schreibgesch\xFCtzt und kann nicht ge\xE4ndert werden");
  DoBeforeEdit();
  UpdateCursorPos();
  Rows_.Decode(CurrentRow(), FieldDefs.Count(), Edit_);
  // Snapshot for OldFieldValue, untouched by later writes.
  OldValues_ = Edit_;
  // Set before SetState notifies the sources, since EditKind_ is what sends field reads to Edit_.
  EditKind_ = dsEdit;
  BufferCommitted_ = false;
  SetState(dsEdit);
  DataEvent(deRecordChange);
  DoAfterEdit();
}

void TDataSet::BeginInsert(bool AtEnd) {
  CheckActive();
  if (!CanModify())
    DatabaseError(Prefix() + "Die Datenmenge ist schreibgesch\xFCtzt und kann nicht ge\xE4ndert werden");
  // Settles a previous edit first, so that the position saved below is one that can be returned
  // to.
  CheckBrowseMode();
  DoBeforeInsert();
  DoBeforeScroll();
  SavedCur_ = Cur_;
  SavedBof_ = Bof_;
  SavedEof_ = Eof_;
  // -1 stands for the end. It is also used when there is no current row to insert before.
  InsertAt_ = AtEnd || Cur_ < 0 ? -1 : Cur_;
  Edit_.assign(static_cast<size_t>(FieldDefs.Count()), Variant::Null());
  InternalInitRecord(Edit_);
  OldValues_.clear();
  EditKind_ = dsInsert;
  BufferCommitted_ = false;
  Bof_ = Eof_ = false;
  SetState(dsInsert);
  // If OnNewRecord raises, the insert is undone: buffer dropped, cursor and flags restored, state
  // back to browse, and the error passed on.
  try {
    DoOnNewRecord();
  } catch (...) {
    DropEditBuffer();
    Cur_ = CursorRow_ = SavedCur_;
    Bof_ = SavedBof_;
    Eof_ = SavedEof_;
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    throw;
  }
  // Values set by OnNewRecord do not count as changes. A record that nobody touches afterwards is
  // cancelled by CheckBrowseMode instead of posted.
  Modified_ = false;
  DataEvent(deDataSetChange);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() { BeginInsert(false); }

void TDataSet::Append() { BeginInsert(true); }

// Moves the edit buffer into the row store. BufferCommitted_ makes a second call harmless, which
// matters because both InternalPost and Post may call this. The filter is not applied again, so a
// posted record stays visible even if it no longer passes.
void TDataSet::CommitBuffer() {
  if (BufferCommitted_ || EditKind_ == dsInactive) return;
  std::vector<Variant> V = Edit_;
  Canonicalize(V);
  if (EditKind_ == dsInsert) {
    const int N = VisibleCount();
    const int At = InsertAt_ < 0 || InsertAt_ >= N ? N : InsertAt_;
    // At is a visible position, Row a storage row. With Visible_ = {1, 4, 6} and At = 1, Row is 4;
    // the entries from 4 up move on by one, and the list becomes {1, 4, 5, 7}.
    const int Row = At < N ? VisibleToRow(At) : Rows_.Count();
    Rows_.Insert(Row, V);
    if (UseVisible_) {
      for (int& R : Visible_)
        if (R >= Row) ++R;
      Visible_.insert(Visible_.begin() + At, Row);
    }
    Cur_ = CursorRow_ = At;
  } else {
    const int Row = CurrentRow();
    if (Row >= 0) Rows_.Replace(Row, V);
  }
  CacheRow_ = -1;
  ++VisibleVersion_;
  BufferCommitted_ = true;
}

// Repeats Op until it succeeds or the handler gives up. True means that Op itself finished; false
// means that the handler left the data set in browse state and the caller accepts that as done.
bool TDataSet::RunOperation(void (TDataSet::*Op)(), const TDataSetErrorEvent& Handler, bool BrowseCountsAsDone) {
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*Op)();
      return true;
    } catch (const EAbort&) {
      // A silent abort is passed on without asking the handler.
      throw;
    } catch (const Exception& E) {
      // Without a handler the action stays daFail and the error reaches the caller.
      TDataAction Action = daFail;
      if (Handler) Handler(this, E, Action);
      if (Action == daFail) throw;
      if (Action == daAbort) Abort();
      // Retry: a handler that already wrote the record and went back to browse state ends it.
      if (BrowseCountsAsDone && State_ == dsBrowse) return false;
    }
  }
}

// If InternalPost fails for good, the exception leaves before the buffer is dropped, so the record
// stays in edit or insert state with its values and can be corrected.
void TDataSet::Post() {
  CheckActive();
  if (State_ == dsSetKey) {
    SetState(dsBrowse);
    return;
  }
  if (State_ != dsEdit && State_ != dsInsert) return;
  // Lets the attached sources write outstanding input into the fields before the record is checked
  // and stored.
  UpdateRecord();
  DataEvent(deCheckBrowseMode);
  DoBeforePost();
  // A BeforePost handler may itself have posted or cancelled the record; then nothing is left to
  // do.
  if (State_ != dsEdit && State_ != dsInsert) return;
  const unsigned long long Gen = Generation_;
  // The generation is compared because a handler may have reloaded the rows, in which case the
  // buffer's position no longer fits them.
  const bool ByOperation = RunOperation(&TDataSet::InternalPost, OnPostError, true);
  // Done by the post-error handler: the record keeps the values it was posted with.
  if (!ByOperation && Gen == Generation_) CommitBuffer();
  DropEditBuffer();
  SetState(dsBrowse);
  Bof_ = Eof_ = false;
  // Resync takes the cursor from CursorRow_, which CommitBuffer or the subclass has set to the
  // stored record.
  Resync();
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (State_ != dsEdit && State_ != dsInsert) {
    if (State_ == dsSetKey) SetState(dsBrowse);
    return;
  }
  DataEvent(deCheckBrowseMode);
  DoBeforeCancel();
  // Must be read before DropEditBuffer, which resets EditKind_.
  const bool WasInsert = EditKind_ == dsInsert;
  DropEditBuffer();
  // BeginInsert cleared the flags, so the saved ones come back; an edit leaves the cursor where it
  // was.
  if (WasInsert) {
    Cur_ = SavedCur_;
    Bof_ = SavedBof_;
    Eof_ = SavedEof_;
  }
  CursorRow_ = Cur_;
  CacheRow_ = -1;
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  DoAfterCancel();
}

// A record that is still being inserted was never stored, so deleting it is just a cancel.
void TDataSet::Delete() {
  CheckActive();
  if (State_ == dsInsert || State_ == dsSetKey) {
    Cancel();
    return;
  }
  if (VisibleCount() == 0) DatabaseError(Prefix() + "L\xF6schen nicht m\xF6glich: die Datenmenge ist leer");
  if (!CanModify())
    DatabaseError(Prefix() + "Die Datenmenge ist schreibgesch\xFCtzt und kann nicht ge\xE4ndert werden");
  DataEvent(deCheckBrowseMode);
  DoBeforeDelete();
  DoBeforeScroll();
  // Changes made to the record are thrown away, since the row itself is about to go.
  if (State_ == dsEdit) {
    DropEditBuffer();
    SetState(dsBrowse);
  }
  // Passes false because browse is the normal state here and says nothing about whether a handler
  // did the work.
  RunOperation(&TDataSet::InternalDelete, OnDeleteError, false);
  DropEditBuffer();
  SetState(dsBrowse);
  Resync();
  DoAfterDelete();
  DoAfterScroll();
}

// Brings the data set back to browse state before a move, search or filter change: a modified
// record is posted, an untouched one cancelled. An error from Post stops the caller's operation.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (State_ == dsEdit || State_ == dsInsert) {
    // Comes before the test because input written back by the sources can set Modified_.
    UpdateRecord();
    if (Modified_)
      Post();
    else
      Cancel();
  } else if (State_ == dsSetKey) {
    Post();
  }
}

void TDataSet::UpdateRecord() {
  if (State_ != dsEdit && State_ != dsInsert)
    DatabaseError(Prefix() + "Datenmenge ist nicht im Bearbeitungs- oder Einf\xFCgemodus");
  DataEvent(deUpdateRecord);
}

void TDataSet::ClearFields() {
  if (State_ != dsEdit && State_ != dsInsert)
    DatabaseError(Prefix() + "Datenmenge ist nicht im Bearbeitungs- oder Einf\xFCgemodus");
  for (Variant& V : Edit_) V = Variant::Null();
  Modified_ = true;
  DataEvent(deRecordChange);
}

// Values go by the order of Fields, and surplus ones are ignored. An Empty entry leaves its field
// as the new record has it, while a Null entry writes NULL.
void TDataSet::AppendRecord(const std::vector<Variant>& Values) {
  Append();
  const int N = std::min(static_cast<int>(Values.size()), Fields.Count());
  for (int I = 0; I < N; ++I)
    if (!Values[static_cast<size_t>(I)].IsEmpty()) Fields[I]->SetValue(Values[static_cast<size_t>(I)]);
  Post();
}

// Treats values as AppendRecord does but places the record before the current one.
void TDataSet::InsertRecord(const std::vector<Variant>& Values) {
  Insert();
  const int N = std::min(static_cast<int>(Values.size()), Fields.Count());
  for (int I = 0; I < N; ++I)
    if (!Values[static_cast<size_t>(I)].IsEmpty()) Fields[I]->SetValue(Values[static_cast<size_t>(I)]);
  Post();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  UpdateCursorPos();
  // Remembered because InternalRefresh may clear the rows and with them Cur_. The position is
  // restored by number, not by key, and RowsChanged clamps it.
  const int Old = Cur_;
  InternalRefresh();
  if (Old >= 0) Cur_ = Old;
  RowsChanged();
}

// ---- overridable steps of the subclass ----

void TDataSet::InternalOpen() {}

void TDataSet::InternalClose() { ClearRows(); }

// By default the row store is the data itself, so committing the buffer is the entire post.
void TDataSet::InternalPost() { CommitBuffer(); }

// The cursor keeps its position and so lands on the following record. With Visible_ = {1, 4, 6}
// and Cur_ = 1, row 4 goes, the list becomes {1, 5}, and the cursor is on row 5.
void TDataSet::InternalDelete() {
  const int Row = CurrentRow();
  if (Row < 0) return;
  Rows_.Delete(Row);
  if (UseVisible_) {
    Visible_.erase(Visible_.begin() + Cur_);
    for (int& R : Visible_)
      if (R > Row) --R;
  }
  const int N = VisibleCount();
  if (N == 0) {
    Cur_ = -1;
    Bof_ = Eof_ = true;
  } else if (Cur_ >= N) {
    // The last record was deleted, so the one before it becomes current.
    Cur_ = N - 1;
  }
  CursorRow_ = Cur_;
  CacheRow_ = -1;
  ++VisibleVersion_;
}

void TDataSet::InternalRefresh() {}

// Called when the master has moved and the parameters hold new values.
void TDataSet::InternalRequery() { InternalRefresh(); }

void TDataSet::InternalInitRecord(std::vector<Variant>& /*Values*/) {}

void TDataSet::InitFieldDefs() {}

void TDataSet::UpdateIndexDefs() {}

// ---- search ----

std::vector<int> TDataSet::KeyColumns(std::string_view KeyFields) const {
  std::vector<int> Cols;
  // A field without a column yields -1, which the searches treat as matching nothing and Lookup
  // returns as NULL.
  for (const std::string& N : SplitNames(KeyFields)) Cols.push_back(FieldByName(N)->FieldNo_ - 1);
  if (Cols.empty()) DatabaseError(Prefix() + "Kein Suchfeld angegeben");
  return Cols;
}

// Returns the first match as a visible position, or -1, and leaves the cursor alone. Stored rows
// are compared, not the edit buffer, which is why Locate and Lookup settle a pending edit first.
int TDataSet::FindRecord(std::string_view KeyFields, const Variant& KeyValues, TLocateOptions Options) const {
  CheckActive();
  const std::vector<int> Cols = KeyColumns(KeyFields);
  std::vector<Variant> Keys;
  if (KeyValues.IsArray())
    Keys = KeyValues.AsArray();
  else
    Keys.push_back(KeyValues);
  // Missing key values are an error; surplus ones are ignored.
  if (Keys.size() < Cols.size())
    DatabaseError(Prefix() + "F\xFCr " + IntToStr(static_cast<long long>(Cols.size())) + " Suchfelder sind nur " +
                  IntToStr(static_cast<long long>(Keys.size())) + " Suchwerte angegeben");
  std::vector<TFieldType> Types;
  for (int C : Cols) Types.push_back(C >= 0 ? FieldDefs[C].DataType : ftUnknown);
  const int N = VisibleCount();
  // The index is tried for whole keys on real columns, and only when there are enough rows.
  // Everything else, and any kScan answer, goes through the loop below.
  if (IndexedSearch && !Options.Contains(loPartialKey) && N >= kIndexedSearchMinRows &&
      std::find(Cols.begin(), Cols.end(), -1) == Cols.end()) {
    const int Found = IndexedFind(Cols, Types, Keys, Options);
    if (Found != kScan) return Found;
  }
  for (int V = 0; V < N; ++V) {
    const int Row = VisibleToRow(V);
    bool All = true;
    for (size_t I = 0; I < Cols.size() && All; ++I) {
      if (Cols[I] < 0) {
        All = false;
        break;
      }
      All = KeyEquals(Types[I], Rows_.Value(Row, Cols[I]), Keys[I], Options);
    }
    if (All) return V;
  }
  return -1;
}

// Answers with a visible position, with -1 for certainly absent, or with kScan when the caller has
// to scan. The index is tied to the rows' version and to VisibleVersion_, so a change to either
// makes it start again.
int TDataSet::IndexedFind(const std::vector<int>& Cols, const std::vector<TFieldType>& Types,
                          const std::vector<Variant>& Keys, TLocateOptions Options) const {
  TLocateIndex::TKeyShape Shape{Cols, Types, Options.Contains(loCaseInsensitive)};
  const unsigned long long RowsVersion = Rows_.Version();
  if (!LocateIndex_) LocateIndex_ = std::make_unique<TLocateIndex>();
  TLocateIndex& X = *LocateIndex_;
  if (!X.Tracks(Shape, RowsVersion, VisibleVersion_)) {
    // The first search of this kind over these records scans; the index is built only when the
    // same search comes again before the records change.
    X.Reset(Shape, RowsVersion, VisibleVersion_);
    return kScan;
  }
  const int* Visible = UseVisible_ ? Visible_.data() : nullptr;
  if (!X.Built() && (X.Unusable() || !X.Build(Rows_, Visible, VisibleCount()))) return kScan;
  std::string Key;
  // A key that cannot occur ends the search at once; one that the index cannot express exactly is
  // left to the scan.
  switch (TLocateIndex::SearchKey(Shape, Keys, Key)) {
    case TLocateIndex::TKeyResult::NoMatch:
      return -1;
    case TLocateIndex::TKeyResult::Inexact:
      return kScan;
    case TLocateIndex::TKeyResult::Ok:
      break;
  }
  const int V = X.Find(Key, Rows_, Visible);
  if (V < 0) return -1;
  // The record found is checked as the scan compares; a disagreement leaves the answer to the scan.
  const int Row = VisibleToRow(V);
  for (size_t I = 0; I < Cols.size(); ++I)
    if (!KeyEquals(Types[I], Rows_.Value(Row, Cols[I]), Keys[I], Options)) return kScan;
  return V;
}

size_t TDataSet::SearchIndexBytes() const { return LocateIndex_ ? LocateIndex_->ByteSize() : 0; }

// BeforeScroll fires even when nothing is found, but then the cursor stays and AfterScroll is not
// called.
bool TDataSet::Locate(std::string_view KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  CheckBrowseMode();
  const int Found = FindRecord(KeyFields, KeyValues, Options);
  DoBeforeScroll();
  if (Found < 0) return false;
  Cur_ = CursorRow_ = Found;
  Bof_ = Eof_ = false;
  CacheRow_ = -1;
  DataEvent(deDataSetChange);
  DoAfterScroll();
  return true;
}

// Reads from a matching record without moving the cursor. One result field gives its bare value,
// several give an array in the order named, and no match gives NULL.
Variant TDataSet::Lookup(std::string_view KeyFields, const Variant& KeyValues, std::string_view ResultFields) {
  CheckBrowseMode();
  const int Found = FindRecord(KeyFields, KeyValues, {});
  // Resolved before the test for a match, so a bad result list is reported even when no record is
  // found.
  const std::vector<int> Cols = KeyColumns(ResultFields);
  if (Found < 0) return Variant::Null();
  const int Row = VisibleToRow(Found);
  if (Cols.size() == 1) return Cols[0] < 0 ? Variant::Null() : Rows_.Value(Row, Cols[0]);
  std::vector<Variant> R;
  for (int C : Cols) R.push_back(C < 0 ? Variant::Null() : Rows_.Value(Row, C));
  return VarArrayOf(std::move(R));
}

// ---- filter ----

void TDataSet::ApplyFilter() {
  FilterExpr_.reset();
  FilterColumns_.clear();
  FilterTypes_.clear();
  if (!FilterText_.empty() && !Trim(FilterText_).empty()) {
    // The expression and its columns are prepared in locals and moved in together, so an unknown
    // field cannot leave them half set. Columns are looked up once here so that RecordVisible need
    // not search by name for each row.
    auto E = std::make_unique<TFilterExpression>(FilterText_);
    std::vector<int> Cols;
    std::vector<TFieldType> Types;
    for (const std::string& N : E->FieldNames()) {
      TField* F = FindField(N);
      if (!F || F->FieldNo_ <= 0)
        DatabaseError("Filterausdruck '" + FilterText_ + "': Feld '" + N + "' nicht gefunden");
      Cols.push_back(F->FieldNo_ - 1);
      Types.push_back(F->DataType);
    }
    FilterExpr_ = std::move(E);
    FilterColumns_ = std::move(Cols);
    FilterTypes_ = std::move(Types);
  }
  BuildVisible();
}

bool TDataSet::RecordVisible(int Row) {
  if (FilterExpr_) {
    std::vector<Variant> Values;
    Values.reserve(FilterColumns_.size());
    for (int C : FilterColumns_) Values.push_back(Rows_.Value(Row, C));
    if (!FilterExpr_->Evaluate(FilterTypes_, Values, FilterOptions_)) return false;
  }
  // The handler is asked only about rows that the expression has accepted; both must agree.
  if (OnFilterRecord) {
    bool Accept = true;
    const TDataSetState Saved = State_;
    // Assigned directly because SetState would notify the sources and clear Modified_ for every
    // row tested.
    State_ = dsFilter;
    FilterRow_ = Row;
    try {
      OnFilterRecord(this, Accept);
    } catch (...) {
      // Restored on an error too, or field reads would stay on the tested row.
      FilterRow_ = -1;
      State_ = Saved;
      throw;
    }
    FilterRow_ = -1;
    State_ = Saved;
    return Accept;
  }
  return true;
}

void TDataSet::BuildVisible() {
  ++VisibleVersion_;
  Visible_.clear();
  // Filtering switched on without an expression or handler hides nothing, so no list is kept and
  // positions equal storage rows.
  UseVisible_ = Filtered_ && (FilterExpr_ != nullptr || static_cast<bool>(OnFilterRecord));
  if (!UseVisible_) return;
  const int N = Rows_.Count();
  for (int R = 0; R < N; ++R)
    if (RecordVisible(R)) Visible_.push_back(R);
  CacheRow_ = -1;
}

void TDataSet::SetFilter(const std::string& Value) {
  if (Active() && Filtered_) {
    CheckBrowseMode();
    const std::string Old = FilterText_;
    FilterText_ = Value;
    try {
      ApplyFilter();
    } catch (...) {
      FilterText_ = Old;
      // ApplyFilter clears the previous expression before it can fail, so the old text has to be
      // applied again.
      ApplyFilter();
      throw;
    }
    First();
    return;
  }
  // Field names are not checked on this path; that happens when the filter is applied.
  if (!Trim(Value).empty()) TFilterExpression Check(Value);  // a text that cannot parse is refused at once
  FilterText_ = Value;
}

void TDataSet::SetFiltered(bool Value) {
  if (Value == Filtered_) return;
  // While closed, the wish is just recorded; OpenCursor applies the filter.
  if (!Active()) {
    Filtered_ = Value;
    return;
  }
  CheckBrowseMode();
  Filtered_ = Value;
  try {
    ApplyFilter();
  } catch (...) {
    Filtered_ = !Value;
    ApplyFilter();
    throw;
  }
  First();
}

void TDataSet::SetFilterOptions(TFilterOptions Value) {
  if (Value == FilterOptions_) return;
  FilterOptions_ = Value;
  if (Active() && Filtered_) {
    CheckBrowseMode();
    // The parsed expression stays valid because the options are handed over at evaluation;
    // retesting the rows is enough.
    BuildVisible();
    First();
  }
}

// ---- controls ----

void TDataSet::DisableControls() {
  // Calls nest. The outermost one records the state that EnableControls later compares with.
  if (DisableCount_ == 0) {
    DisableState_ = State_;
    PendingChange_ = false;
  }
  ++DisableCount_;
}

// When the last nested call is undone, the changes held back are reported as one deDataSetChange.
// A surplus call does nothing.
void TDataSet::EnableControls() {
  if (DisableCount_ == 0) return;
  if (--DisableCount_ > 0) return;
  if (DisableState_ != State_) DataEvent(deUpdateState);
  if (PendingChange_ && Active()) {
    PendingChange_ = false;
    DataEvent(deDataSetChange);
  }
  PendingChange_ = false;
}

void TDataSet::DataEvent(TDataEvent Event, TField* Field) {
  if (DisableCount_ > 0) {
    // The three events left out are requests to the controls, not changes of data, so there is
    // nothing to catch up on later.
    if (Event != deUpdateRecord && Event != deCheckBrowseMode && Event != deFocusControl) PendingChange_ = true;
    return;
  }
  if (Event == deFieldChange) Modified_ = true;
  // Works on a copy because a notified source may attach or detach others; the search below skips
  // those that have gone meanwhile.
  const std::vector<TDataSource*> Sources = Sources_;
  for (TDataSource* S : Sources)
    if (std::find(Sources_.begin(), Sources_.end(), S) != Sources_.end()) S->Notify(Event, Field);
}

// ---- cursor ----

void TDataSet::CursorPosChanged() { CursorKnown_ = false; }

// Takes the internal position CursorRow_ over into Cur_, clamped to the rows present.
// UpdateCursorPos copies the other way.
void TDataSet::Resync(TResyncMode /*Mode*/) {
  if (!Active()) return;
  const int N = VisibleCount();
  if (N == 0) {
    Cur_ = CursorRow_ = -1;
    Bof_ = Eof_ = true;
  } else {
    CursorRow_ = std::clamp(CursorRow_, 0, N - 1);
    Cur_ = CursorRow_;
  }
  CursorKnown_ = true;
  CacheRow_ = -1;
  DataEvent(deDataSetChange);
}

void TDataSet::UpdateCursorPos() {
  CursorRow_ = Cur_;
  CursorKnown_ = true;
}

// Cur_ follows at the next Resync, so a subclass can call this inside InternalPost to say where
// the record ended up.
void TDataSet::SetCursorRow(int VisibleIndex) {
  const int N = VisibleCount();
  CursorRow_ = N == 0 ? -1 : std::clamp(VisibleIndex, 0, N - 1);
}

// ---- master link ----

TDataSource* TDataSet::DataSource() const { return MasterLink_ ? MasterLink_->DataSource() : nullptr; }

void TDataSet::SetDataSource(TDataSource* Value) {
  // Follows the chain of masters upwards. If A already depends on B, making B depend on A meets B
  // again and is refused before anything is linked.
  for (TDataSource* S = Value; S != nullptr;) {
    TDataSet* M = S->DataSet();
    if (M == this)
      DatabaseError(Prefix() + "Zirkul\xE4re Datenverbindung: die Datenmenge kann nicht ihr eigener Master sein");
    S = M ? M->DataSource() : nullptr;
  }
  MasterLink_->SetDataSource(Value);
}

// Parameters and master fields are paired by name. A parameter without such a field keeps its
// value, so callers can mix both sorts.
void TDataSet::CopyMasterValuesToParams() {
  TParams* P = GetParameters();
  TDataSet* M = MasterLink_ ? MasterLink_->DataSet() : nullptr;
  if (!P || !M || !M->Active()) return;
  for (int I = 0; I < P->Count(); ++I) {
    TParam& Prm = (*P)[I];
    TField* F = M->FindField(Prm.Name);
    if (!F) continue;
    Prm.DataType = F->DataType;
    Prm.SetValue(F->Value());
  }
}

void TDataSet::MasterChangedDefault() {
  if (!Active()) return;
  // A pending detail record is settled while the parameters still hold the old master's values.
  CheckBrowseMode();
  TParams* P = GetParameters();
  if (!P || P->Count() == 0) return;
  CopyMasterValuesToParams();
  InternalRequery();
  RowsChanged();
  First();
}

void TDataSet::AttachSource(TDataSource* S) {
  // A source is listed once, so it is not notified twice about the same event.
  if (std::find(Sources_.begin(), Sources_.end(), S) == Sources_.end()) Sources_.push_back(S);
}

void TDataSet::DetachSource(TDataSource* S) {
  Sources_.erase(std::remove(Sources_.begin(), Sources_.end(), S), Sources_.end());
}

// ---- events ----

void TDataSet::DoBeforeOpen() {
  // An unset handler is skipped. The Before... handlers run ahead of the step they announce, so an
  // exception from one prevents that step.
  if (BeforeOpen) BeforeOpen(this);
}
void TDataSet::DoAfterOpen() {
  if (AfterOpen) AfterOpen(this);
}
void TDataSet::DoBeforeClose() {
  if (BeforeClose) BeforeClose(this);
}
void TDataSet::DoAfterClose() {
  if (AfterClose) AfterClose(this);
}
void TDataSet::DoBeforePost() {
  if (BeforePost) BeforePost(this);
}
void TDataSet::DoAfterPost() {
  if (AfterPost) AfterPost(this);
}
void TDataSet::DoBeforeScroll() {
  if (BeforeScroll) BeforeScroll(this);
}
void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(this);
}
void TDataSet::DoBeforeInsert() {
  if (BeforeInsert) BeforeInsert(this);
}
void TDataSet::DoAfterInsert() {
  if (AfterInsert) AfterInsert(this);
}
void TDataSet::DoBeforeEdit() {
  if (BeforeEdit) BeforeEdit(this);
}
void TDataSet::DoAfterEdit() {
  if (AfterEdit) AfterEdit(this);
}
void TDataSet::DoBeforeDelete() {
  if (BeforeDelete) BeforeDelete(this);
}
void TDataSet::DoAfterDelete() {
  if (AfterDelete) AfterDelete(this);
}
void TDataSet::DoBeforeCancel() {
  if (BeforeCancel) BeforeCancel(this);
}
void TDataSet::DoAfterCancel() {
  if (AfterCancel) AfterCancel(this);
}
void TDataSet::DoOnNewRecord() {
  // Runs with the insert buffer in place and the state already dsInsert, so the handler can assign
  // default values to fields.
  if (OnNewRecord) OnNewRecord(this);
}

}  // namespace fw
