#pragma once
// Fields, field definitions and index definitions of a data set.
//
// A TField is a component (owned by its data set unless created otherwise) that reads and writes one
// column of the data set's current record. Text forms are German: "1,5", "02.01.2013",
// "02.01.2013 14:05:09", Booleans "Wahr"/"Falsch". A value that cannot be converted raises
// fw::EConvertError with a German message naming the text and the field.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Component.h"
#include "framework/core/DateTime.h"
#include "framework/core/Variant.h"
#include "framework/db/SetOf.h"

namespace fw {

class TDataSet;

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftVariant,
  ftGuid,
  ftWideMemo,
};

// The type's name as written in the code ("ftString"); "ftUnknown" for values outside the list.
const char* FieldTypeName(TFieldType T);
// Type groups used by conversions, filters and Locate.
bool IsStringFieldType(TFieldType T);   // ftString, ftFixedChar, ftWideString, ftMemo, ftFmtMemo, ftWideMemo, ftGuid
bool IsIntegerFieldType(TFieldType T);  // ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint
bool IsFloatFieldType(TFieldType T);    // ftFloat, ftCurrency, ftBCD
bool IsDateFieldType(TFieldType T);     // ftDate, ftTime, ftDateTime
bool IsBlobFieldType(TFieldType T);     // ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftWideMemo

class TField : public TComponent {
 public:
  explicit TField(TComponent* Owner);
  ~TField() override;

  // Column name; matched ASCII case-insensitively by FieldByName and FindField.
  std::string FieldName;
  TFieldType DataType = ftUnknown;
  // Characters of text fields (0: no limit; a longer text is refused with EDatabaseError), else 0.
  int Size = 0;
  int Precision = 0;
  std::string DisplayLabel;  // empty: DisplayName() is the FieldName
  bool ReadOnly = false;     // writing raises EDatabaseError
  bool Required = false;
  bool Visible = true;
  int DisplayWidth = 0;

  // The data set the field belongs to (nullptr when detached). SetDataSet moves it into that data
  // set's field list (taking it out of the previous one); the data set must be closed.
  TDataSet* DataSet() const { return DataSet_; }
  void SetDataSet(TDataSet* D);
  // 1-based column of the data set's records (FieldDefs position + 1); 0 when the field has no
  // column (then it keeps a value of its own).
  int FieldNo() const { return FieldNo_; }
  // Position in the data set's field list, 0-based; -1 when detached.
  int Index() const;
  std::string DisplayName() const;

  // The value of the current record: Null when the column holds none. Reading on a closed data set
  // raises EDatabaseError. Writing needs edit or insert state (EDatabaseError otherwise), converts
  // to the field's type (EConvertError) and marks the record modified.
  Variant Value() const;
  void SetValue(const Variant& V);
  // The value before the current edit began (edit state), Null for a record being inserted, else
  // the current value. Kept until the post completes.
  Variant OldValue() const;
  // The value as it is now in the record buffer, in every state.
  Variant NewValue() const;
  bool IsNull() const;
  // Sets the value to Null.
  void Clear();

  // Converting reads. Null reads as "", 0, 0.0, 30.12.1899 and false.
  std::string AsString() const;
  long long AsInteger() const;
  long long AsLargeInt() const { return AsInteger(); }
  double AsFloat() const;
  double AsCurrency() const { return AsFloat(); }
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  Variant AsVariant() const { return Value(); }
  // The UTF-8 of a text the database gave with characters Windows-1252 cannot hold (AsString
  // shows them as '?'); nullptr for every other value. Valid while the record is unchanged.
  const std::string* Utf8Original() const { return ValueRef().Utf8Original(); }
  // Converting writes. SetAsString("") on a non-text field stores Null; text is parsed in the
  // German forms; a Boolean field accepts Wahr/Falsch/True/False/Ja/Nein/1/0/-1 in any case.
  // Setting a text field to the text it shows keeps the value's UTF-8 original: an edit that
  // writes back what it displayed changes nothing.
  void SetAsString(std::string_view S);
  void SetAsInteger(long long V);
  void SetAsLargeInt(long long V) { SetAsInteger(V); }
  void SetAsFloat(double V);
  void SetAsCurrency(double V) { SetAsFloat(V); }
  void SetAsDateTime(TDateTime V);
  void SetAsBoolean(bool V);

  // Text for display and editing: OnGetText when installed, else AsString.
  std::string DisplayText() const;
  std::string Text() const;
  // OnSetText when installed, else SetAsString.
  void SetText(std::string_view S);

  bool IsBlob() const { return IsBlobFieldType(DataType); }
  // False for read-only fields and read-only or closed data sets.
  bool CanModify() const;
  // Asks the data-aware control showing this field to take the focus.
  void FocusControl();

  // Fired after the value changed (SetValue and all setters).
  std::function<void(TField* Sender)> OnChange;
  // Fired before a new value is stored; may raise to refuse it.
  std::function<void(TField* Sender)> OnValidate;
  std::function<void(TField* Sender, std::string& Text, bool DisplayText)> OnGetText;
  std::function<void(TField* Sender, std::string_view Text)> OnSetText;

 private:
  friend class TDataSet;
  friend class TFields;
  const Variant& ValueRef() const;
  // Stores an already converted value (checks state, fires OnValidate/OnChange).
  void StoreValue(Variant V);

  TDataSet* DataSet_ = nullptr;
  int FieldNo_ = 0;
  Variant Own_;  // value of a field without a column
};

// The ordered field list of a data set. Fields(0) and Fields[0] are the first field.
class TFields {
 public:
  explicit TFields(TDataSet* DataSet) : DataSet_(DataSet) {}
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  int Count() const { return static_cast<int>(List_.size()); }
  // Field at a 0-based index; EDatabaseError when the index is outside the list.
  TField* operator[](int Index) const;
  TField* operator()(int Index) const { return (*this)[Index]; }
  // ASCII case-insensitive; nullptr when absent.
  TField* FindField(std::string_view Name) const;
  // As FindField; raises EDatabaseError "Feld 'Name' nicht gefunden" when absent.
  TField* FieldByName(std::string_view Name) const;
  int IndexOf(const TField* F) const;
  std::vector<TField*>::const_iterator begin() const { return List_.begin(); }
  std::vector<TField*>::const_iterator end() const { return List_.end(); }

  // The list only refers to fields; freeing is the owner's business (deleting a field takes it
  // out of the list).
  void Add(TField* F);
  void Remove(TField* F);

 private:
  friend class TDataSet;
  TDataSet* DataSet_;
  std::vector<TField*> List_;
};

// Column attribute bits a provider reports (as ADO's field attributes).
constexpr unsigned faUpdatable = 0x4;
constexpr unsigned faFixed = 0x10;

// One column of a data set's result, as the provider describes it.
class TFieldDef {
 public:
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  int Precision = 0;
  bool Required = false;
  bool ReadOnly = false;
  unsigned Attributes = 0;     // provider's attribute bits (faUpdatable, faFixed, ...)
  std::string BaseTableName;   // table the column comes from; empty for expressions
  std::string BaseColumnName;  // the column's name there
  bool AutoIncrement = false;  // the database fills the column on insert
  std::string DisplayName() const { return Name; }
};

class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet* DataSet) : DataSet_(DataSet) {}
  TFieldDefs(const TFieldDefs&) = delete;
  TFieldDefs& operator=(const TFieldDefs&) = delete;

  int Count() const { return static_cast<int>(Items_.size()); }
  // 0-based; EDatabaseError outside the list. References stay valid until Clear.
  TFieldDef& operator[](int Index);
  const TFieldDef& operator[](int Index) const;
  TFieldDef& Items(int Index) { return (*this)[Index]; }
  TFieldDef& AddFieldDef();
  TFieldDef& Add(std::string Name, TFieldType DataType, int Size = 0, bool Required = false);
  // ASCII case-insensitive; -1 / nullptr when absent.
  int IndexOf(std::string_view Name) const;
  TFieldDef* Find(std::string_view Name);
  const TFieldDef* Find(std::string_view Name) const;
  void Clear();
  void Assign(const TFieldDefs& Source);
  // Reads the definitions anew from the data set's source (TDataSet::InitFieldDefs), also while the
  // data set is closed.
  void Update();

 private:
  TDataSet* DataSet_;
  std::vector<std::unique_ptr<TFieldDef>> Items_;
};

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
using TIndexOptions = TSetOf<TIndexOption>;

class TIndexDef {
 public:
  std::string Name;
  std::string Fields;  // column names separated by ";" ("A;B")
  TIndexOptions Options;
  std::string DescFields;
  std::string CaseInsFields;
  std::string DisplayName() const { return Name; }
};

class TIndexDefs {
 public:
  explicit TIndexDefs(TDataSet* DataSet) : DataSet_(DataSet) {}
  TIndexDefs(const TIndexDefs&) = delete;
  TIndexDefs& operator=(const TIndexDefs&) = delete;

  int Count() const { return static_cast<int>(Items_.size()); }
  TIndexDef& operator[](int Index);
  const TIndexDef& operator[](int Index) const;
  TIndexDef& Items(int Index) { return (*this)[Index]; }
  TIndexDef& AddIndexDef();
  TIndexDef& Add(std::string Name, std::string Fields, TIndexOptions Options = {});
  // By name, ASCII case-insensitive; -1 / nullptr when absent.
  int IndexOf(std::string_view Name) const;
  TIndexDef* Find(std::string_view Name);
  const TIndexDef* Find(std::string_view Name) const;
  // The first index whose Fields text equals Fields (ignoring case), nullptr when none.
  TIndexDef* GetIndexForFields(std::string_view Fields);
  void Clear();
  // Copies every definition of Source (the lists stay independent).
  void Assign(const TIndexDefs& Source);
  // Reads the indexes anew from the data set's source (TDataSet::UpdateIndexDefs).
  void Update();

 private:
  TDataSet* DataSet_;
  std::vector<std::unique_ptr<TIndexDef>> Items_;
};

}  // namespace fw
