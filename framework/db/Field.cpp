/*
 * Implements data set fields and the lists that hold fields, field definitions and index
 * definitions. A read goes through ValueRef, which picks either the data set's record value or the
 * field's own value, and the getter then converts it. Typed writes are converted by
 * dbconv::ToFieldValue and end in StoreValue, which checks the text length and hands the value to
 * the data set, or keeps it in Own_ when the field is detached. A field and its data set refer to
 * each other, so TFields::Add and Remove change the list and the field's back pointer together.
 */
#include "framework/db/Field.h"

#include <cmath>
#include <cstdlib>

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Text.h"
#include "framework/db/DataSet.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/FieldConvert.h"

namespace fw {

const char* FieldTypeName(TFieldType T) {
  // The table is indexed by the enum value, so its order must follow TFieldType exactly: ftDate
  // has the value 9 and finds Names[9].
  static const char* const Names[] = {"ftUnknown",    "ftString",   "ftSmallint", "ftInteger",  "ftWord",
                                      "ftBoolean",    "ftFloat",    "ftCurrency", "ftBCD",      "ftDate",
                                      "ftTime",       "ftDateTime", "ftBytes",    "ftVarBytes", "ftAutoInc",
                                      "ftBlob",       "ftMemo",     "ftGraphic",  "ftFmtMemo",  "ftFixedChar",
                                      "ftWideString", "ftLargeint", "ftVariant",  "ftGuid",     "ftWideMemo"};
  const int I = static_cast<int>(T);
  // An enumerator appended without a name here, or a number cast to the enum, gives "ftUnknown"
  // instead of a read past the table.
  if (I < 0 || I >= static_cast<int>(sizeof Names / sizeof Names[0])) return "ftUnknown";
  return Names[I];
}

bool IsStringFieldType(TFieldType T) {
  switch (T) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
    case ftGuid:
      return true;
    default:
      return false;
  }
}

bool IsIntegerFieldType(TFieldType T) {
  return T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc || T == ftLargeint;
}

bool IsFloatFieldType(TFieldType T) { return T == ftFloat || T == ftCurrency || T == ftBCD; }

bool IsDateFieldType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

// The memo types belong to this group and to the string group, so code that tests both groups must
// choose which test comes first.
bool IsBlobFieldType(TFieldType T) {
  return T == ftBlob || T == ftMemo || T == ftGraphic || T == ftFmtMemo || T == ftWideMemo;
}

// ---- TField ----

TField::TField(TComponent* Owner) : TComponent(Owner) {}

TField::~TField() {
  // Without this the list would keep a pointer to a destroyed field. Remove also tells the data
  // set that its layout changed.
  if (DataSet_) DataSet_->Fields.Remove(this);
}

void TField::SetDataSet(TDataSet* D) {
  if (D == DataSet_) return;
  // Both data sets are checked before anything is moved, so a refusal leaves the field where it
  // was.
  if (D) D->CheckInactive();
  if (DataSet_) {
    DataSet_->CheckInactive();
    DataSet_->Fields.Remove(this);
  }
  DataSet_ = nullptr;
  // The column number belonged to the old data set's records and means nothing in the new one.
  FieldNo_ = 0;
  // Add sets DataSet_; with D null the field stays detached and uses its own value.
  if (D) D->Fields.Add(this);
}

int TField::Index() const { return DataSet_ ? DataSet_->Fields.IndexOf(this) : -1; }

std::string TField::DisplayName() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }

const Variant& TField::ValueRef() const {
  // CheckActive is called here for the error it raises on a closed data set.
  if (DataSet_ && DataSet_->State() == dsInactive) DataSet_->CheckActive();
  // FieldNo_ counts from 1 and the data set's value index from 0, so column 1 is read at index 0.
  if (DataSet_ && FieldNo_ > 0) return DataSet_->FieldValueRef(FieldNo_ - 1);
  return Own_;
}

Variant TField::Value() const {
  const Variant& V = ValueRef();
  // Callers see one form of "no value": an empty Variant is handed out as Null.
  if (V.IsEmpty()) return Variant::Null();
  return V;
}

Variant TField::OldValue() const {
  // Only a field with a column has an old value in the data set; a field without one reports its
  // current value.
  if (DataSet_ && FieldNo_ > 0) return DataSet_->OldFieldValue(FieldNo_ - 1);
  return Value();
}

Variant TField::NewValue() const { return Value(); }

bool TField::IsNull() const { return ValueRef().IsNullOrEmpty(); }

std::string TField::AsString() const {
  const Variant& V = ValueRef();
  if (V.IsNullOrEmpty()) return std::string();
  Variant C;
  switch (DataType) {
    case ftBoolean:
      if (V.Kind() == TVarKind::Bool) return V.AsBool() ? "Wahr" : "Falsch";
      // A Boolean column may hold a number or a text: 1 or "Ja" shows as "Wahr". What cannot be
      // read as a Boolean shows in its plain form rather than raising.
      if (dbconv::TryToFieldValue(ftBoolean, V, C)) return C.AsBool() ? "Wahr" : "Falsch";
      return VarToStr(V);
    case ftDate:
    case ftTime:
    case ftDateTime: {
      // A text that is no date is shown as it stands. A text that converts leaves its value in C,
      // so "2013-01-02" in an ftDate field shows as "02.01.2013".
      if (V.Kind() == TVarKind::String && !dbconv::TryToFieldValue(DataType, V, C)) return V.AsString();
      const TDateTime D = V.Kind() == TVarKind::String ? C.AsDateTime() : V.AsFloat();
      if (DataType == ftDate) return DateToStr(D);
      if (DataType == ftTime) return TimeToStr(D);
      return DateTimeToStr(D);
    }
    case ftFloat:
    case ftCurrency:
      if (V.Kind() == TVarKind::String) return V.AsString();
      return FloatToStr(V.AsFloat());
    case ftBCD:
      if (V.Kind() == TVarKind::String) {
        // An exact decimal text shows with the decimal comma like every other amount.
        std::string S = V.AsString(), Dec;
        // DecimalText serves only as the test here, so that a text such as "1.2.3" keeps its
        // points. "12345.678901" passes and shows as "12345,678901" when the separator is a comma.
        if (S.find(',') == std::string::npos && dbconv::DecimalText(S, Dec))
          for (char& C : S)
            if (C == '.') C = FormatSettings.DecimalSeparator;
        return S;
      }
      return CurrToStr(V.AsFloat());
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      if (V.Kind() == TVarKind::Int) return IntToStr(V.AsInt());
      if (V.Kind() == TVarKind::String) return V.AsString();
      // A value held as a floating-point number is rounded, not cut, before it is shown as an
      // integer.
      return IntToStr(dbconv::RoundToInteger(V.AsFloat()));
    default:
      return VarToStr(V);
  }
}

long long TField::AsInteger() const {
  const Variant& V = ValueRef();
  if (V.IsNullOrEmpty()) return 0;
  // Taken directly, since a detour through double would lose digits above 2^53.
  if (V.Kind() == TVarKind::Int) return V.AsInt();
  std::string Dec;
  // An exact decimal text is no integer text, so it is parsed as a number and then rounded: "12,7"
  // becomes "12.7" and reads as 13.
  if (DataType == ftBCD && V.Kind() == TVarKind::String && dbconv::DecimalText(V.AsString(), Dec))
    return dbconv::RoundToInteger(std::strtod(Dec.c_str(), nullptr));
  return dbconv::ToFieldValue(ftLargeint, V, FieldName).AsInt();
}

double TField::AsFloat() const {
  const Variant& V = ValueRef();
  if (V.IsNullOrEmpty()) return 0;
  switch (V.Kind()) {
    case TVarKind::Int:
    case TVarKind::Float:
    case TVarKind::Currency:
    case TVarKind::DateTime:
      return V.AsFloat();
    default: {
      // The exact texts of DECIMAL and large unsigned integer columns carry a decimal point.
      std::string Dec;
      // DecimalText brings the text into the point form that strtod expects. The result is the
      // nearest double, so a 20-digit value loses its last digits here while AsString keeps them.
      if ((DataType == ftBCD || DataType == ftLargeint) && V.Kind() == TVarKind::String &&
          dbconv::DecimalText(V.AsString(), Dec))
        return std::strtod(Dec.c_str(), nullptr);
      return dbconv::ToFieldValue(ftFloat, V, FieldName).AsFloat();
    }
  }
}

TDateTime TField::AsDateTime() const {
  const Variant& V = ValueRef();
  if (V.IsNullOrEmpty()) return 0;
  // Both kinds already hold the date as a number of days and need no conversion.
  if (V.Kind() == TVarKind::DateTime || V.Kind() == TVarKind::Float) return V.AsFloat();
  // An ftTime field accepts a bare time such as "14:05"; the other types go through the date-time
  // parser.
  return dbconv::ToFieldValue(DataType == ftTime ? ftTime : ftDateTime, V, FieldName).AsDateTime();
}

bool TField::AsBoolean() const {
  const Variant& V = ValueRef();
  if (V.IsNullOrEmpty()) return false;
  if (V.Kind() == TVarKind::Bool) return V.AsBool();
  return dbconv::ToFieldValue(ftBoolean, V, FieldName).AsBool();
}

void TField::StoreValue(Variant V) {
  // Memo and blob types are not limited by Size, and neither is a text field whose Size is 0.
  if (V.Kind() == TVarKind::String && Size > 0 &&
      (DataType == ftString || DataType == ftFixedChar || DataType == ftWideString)) {
    // A longer text would be cut when the record is written: it is refused here, where the
    // user or the code that set it still has it.
    const std::size_t Length = V.AsString().size();
    // The limit counts bytes of the stored text: with Size 10, a text of 10 bytes passes and one
    // of 11 is refused.
    if (Length > static_cast<std::size_t>(Size))
      DatabaseError("Der Text f\xFCr das Feld '" + FieldName + "' ist zu lang: " +
                    IntToStr(static_cast<long long>(Length)) + " Zeichen, erlaubt sind " + IntToStr(Size) + ".");
  }
  // For an attached field the data set does the rest of the write; the code below serves detached
  // fields only.
  if (DataSet_) {
    DataSet_->WriteField(this, std::move(V));
    return;
  }
  if (ReadOnly) DatabaseError("Feld '" + FieldName + "' kann nicht ge\xE4ndert werden");
  const Variant Old = Own_;
  // The new value is put in place before OnValidate runs, so that the handler can read it through
  // the field. If the handler raises, the old value is put back and the exception goes on to the
  // caller.
  Own_ = std::move(V);
  try {
    if (OnValidate) OnValidate(this);
  } catch (...) {
    Own_ = Old;
    throw;
  }
  // This runs after the protected part: an exception from OnChange reaches the caller, but the new
  // value stays.
  if (OnChange) OnChange(this);
}

void TField::SetValue(const Variant& V) { StoreValue(dbconv::ToFieldValue(DataType, V, FieldName)); }

void TField::Clear() { StoreValue(Variant::Null()); }

void TField::SetAsString(std::string_view S) {
  // These types take the text as it is, so an empty text is stored as an empty text and not as
  // Null.
  if (IsStringFieldType(DataType) || IsBlobFieldType(DataType) || DataType == ftUnknown || DataType == ftVariant) {
    // ValueRef raises on a closed data set, so the comparison is skipped there and the write
    // itself meets the closed state.
    if (!DataSet_ || DataSet_->State() != dsInactive) {
      const Variant& Now = ValueRef();
      if (Now.Utf8Original() != nullptr && *Now.StringIf() == S) {
        // The stored Variant is copied because it carries the UTF-8 original, which a Variant
        // built from S would lose. The copy still passes through StoreValue like any other write.
        StoreValue(Variant(Now));
        return;
      }
    }
    StoreValue(Variant(S));
    return;
  }
  // A cleared input box means "no value" for numbers, dates and Booleans; blanks alone count as
  // empty too, instead of failing the conversion.
  if (Trim(S).empty()) {
    StoreValue(Variant::Null());
    return;
  }
  StoreValue(dbconv::ToFieldValue(DataType, Variant(S), FieldName));
}

void TField::SetAsInteger(long long V) { StoreValue(dbconv::ToFieldValue(DataType, Variant(V), FieldName)); }

void TField::SetAsFloat(double V) {
  // Refused for every field type before conversion, since ToFieldValue would pass NaN or infinity
  // on to a float field.
  if (!std::isfinite(V)) throw EConvertError("Ung\xFCltiger Gleitkommawert f\xFCr das Feld '" + FieldName + "'");
  StoreValue(dbconv::ToFieldValue(DataType, Variant(V), FieldName));
}

void TField::SetAsDateTime(TDateTime V) {
  StoreValue(dbconv::ToFieldValue(DataType, Variant::FromDateTime(V), FieldName));
}

void TField::SetAsBoolean(bool V) { StoreValue(dbconv::ToFieldValue(DataType, Variant(V), FieldName)); }

std::string TField::DisplayText() const {
  std::string S;
  if (OnGetText) {
    // The handler starts with an empty S and must fill it, or nothing is shown. It should read
    // AsString, because calling DisplayText or Text from within would call the handler again. The
    // cast is needed because the event takes a non-const sender.
    OnGetText(const_cast<TField*>(this), S, true);
    return S;
  }
  return AsString();
}

std::string TField::Text() const {
  std::string S;
  if (OnGetText) {
    // The last argument tells the handler that the text is for editing, not for display.
    OnGetText(const_cast<TField*>(this), S, false);
    return S;
  }
  return AsString();
}

void TField::SetText(std::string_view S) {
  // The handler replaces the write completely. It can call SetAsString itself, which does not come
  // back here.
  if (OnSetText)
    OnSetText(this, S);
  else
    SetAsString(S);
}

// A detached field reports false, although StoreValue accepts values for it unless it is ReadOnly.
bool TField::CanModify() const { return !ReadOnly && DataSet_ && DataSet_->CanModify(); }

void TField::FocusControl() {
  if (DataSet_) DataSet_->DataEvent(deFocusControl, this);
}

// ---- TFields ----

TField* TFields::operator[](int Index) const {
  // The message text is split after \xDF because the "e" that follows is a hex digit and would be
  // read as part of the escape.
  if (Index < 0 || Index >= Count())
    DatabaseError("Feldindex " + IntToStr(Index) +
                  " au\xDF"
                  "erhalb der Feldliste (" +
                  IntToStr(Count()) + " Felder)");
  return List_[static_cast<size_t>(Index)];
}

TField* TFields::FindField(std::string_view Name) const {
  // The length test skips most names cheaply before the case-insensitive comparison. With
  // duplicate names the first field in list order wins.
  for (TField* F : List_)
    if (F->FieldName.size() == Name.size() && SameText(F->FieldName, Name)) return F;
  return nullptr;
}

TField* TFields::FieldByName(std::string_view Name) const {
  TField* F = FindField(Name);
  if (!F) DatabaseError("Feld '" + std::string(Name) + "' nicht gefunden");
  return F;
}

int TFields::IndexOf(const TField* F) const {
  for (size_t I = 0; I < List_.size(); ++I)
    if (List_[I] == F) return static_cast<int>(I);
  return -1;
}

void TFields::Add(TField* F) {
  // Null and a field already in the list are ignored. Add does not take the field out of another
  // data set's list; SetDataSet does that first.
  if (!F || IndexOf(F) >= 0) return;
  List_.push_back(F);
  F->DataSet_ = DataSet_;
}

void TFields::Remove(TField* F) {
  const int I = IndexOf(F);
  if (I < 0) return;
  List_.erase(List_.begin() + I);
  // The links are cleared before the event is sent, so whoever handles the layout change finds the
  // field already detached.
  F->DataSet_ = nullptr;
  F->FieldNo_ = 0;
  if (DataSet_) DataSet_->DataEvent(deLayoutChange);
}

// ---- TFieldDefs ----

TFieldDef& TFieldDefs::operator[](int Index) {
  if (Index < 0 || Index >= Count())
    DatabaseError("Felddefinition " + IntToStr(Index) +
                  " au\xDF"
                  "erhalb der Liste (" +
                  IntToStr(Count()) + ")");
  return *Items_[static_cast<size_t>(Index)];
}

const TFieldDef& TFieldDefs::operator[](int Index) const { return const_cast<TFieldDefs&>(*this)[Index]; }

TFieldDef& TFieldDefs::AddFieldDef() {
  // Each definition is allocated on its own, so references handed out earlier survive when the
  // vector grows.
  Items_.push_back(std::make_unique<TFieldDef>());
  return *Items_.back();
}

TFieldDef& TFieldDefs::Add(std::string Name, TFieldType DataType, int Size, bool Required) {
  // The definition is in the list before its values are set; the returned reference lets the
  // caller fill in the rest, such as Precision or BaseTableName.
  TFieldDef& D = AddFieldDef();
  D.Name = std::move(Name);
  D.DataType = DataType;
  D.Size = Size;
  D.Required = Required;
  return D;
}

int TFieldDefs::IndexOf(std::string_view Name) const {
  for (size_t I = 0; I < Items_.size(); ++I)
    if (SameText(Items_[I]->Name, Name)) return static_cast<int>(I);
  return -1;
}

TFieldDef* TFieldDefs::Find(std::string_view Name) {
  const int I = IndexOf(Name);
  return I < 0 ? nullptr : Items_[static_cast<size_t>(I)].get();
}

const TFieldDef* TFieldDefs::Find(std::string_view Name) const { return const_cast<TFieldDefs*>(this)->Find(Name); }

void TFieldDefs::Clear() { Items_.clear(); }

void TFieldDefs::Assign(const TFieldDefs& Source) {
  // Without this test, assigning a list to itself would clear the source before it is copied.
  if (&Source == this) return;
  Items_.clear();
  // Each definition is copied into a new object. References into the old content of this list are
  // no longer valid.
  for (const auto& D : Source.Items_) Items_.push_back(std::make_unique<TFieldDef>(*D));
}

void TFieldDefs::Update() {
  if (DataSet_) DataSet_->InitFieldDefs();
}

// ---- TIndexDefs ----

TIndexDef& TIndexDefs::operator[](int Index) {
  if (Index < 0 || Index >= Count())
    DatabaseError("Indexdefinition " + IntToStr(Index) +
                  " au\xDF"
                  "erhalb der Liste (" +
                  IntToStr(Count()) + ")");
  return *Items_[static_cast<size_t>(Index)];
}

const TIndexDef& TIndexDefs::operator[](int Index) const { return const_cast<TIndexDefs&>(*this)[Index]; }

TIndexDef& TIndexDefs::AddIndexDef() {
  Items_.push_back(std::make_unique<TIndexDef>());
  return *Items_.back();
}

TIndexDef& TIndexDefs::Add(std::string Name, std::string Fields, TIndexOptions Options) {
  TIndexDef& D = AddIndexDef();
  D.Name = std::move(Name);
  D.Fields = std::move(Fields);
  D.Options = Options;
  return D;
}

int TIndexDefs::IndexOf(std::string_view Name) const {
  for (size_t I = 0; I < Items_.size(); ++I)
    if (SameText(Items_[I]->Name, Name)) return static_cast<int>(I);
  return -1;
}

TIndexDef* TIndexDefs::Find(std::string_view Name) {
  const int I = IndexOf(Name);
  return I < 0 ? nullptr : Items_[static_cast<size_t>(I)].get();
}

const TIndexDef* TIndexDefs::Find(std::string_view Name) const { return const_cast<TIndexDefs*>(this)->Find(Name); }

TIndexDef* TIndexDefs::GetIndexForFields(std::string_view Fields) {
  // The texts are compared as a whole, so "A;B" finds neither "B;A" nor "A; B".
  for (const auto& D : Items_)
    if (SameText(D->Fields, Fields)) return D.get();
  return nullptr;
}

void TIndexDefs::Clear() { Items_.clear(); }

void TIndexDefs::Assign(const TIndexDefs& Source) {
  // As in TFieldDefs::Assign, clearing first would destroy the source of a self-assignment.
  if (&Source == this) return;
  Items_.clear();
  for (const auto& D : Source.Items_) Items_.push_back(std::make_unique<TIndexDef>(*D));
}

void TIndexDefs::Update() {
  if (DataSet_) DataSet_->UpdateIndexDefs();
}

}  // namespace fw
