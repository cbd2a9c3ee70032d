// Field values and their German text forms, field and index definitions, and the row store.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/db/MemDataSet.h"
#include "framework/db/RowStore.h"
#include "tests/db/DbFixture.h"

using namespace fw;

namespace {

// One open data set with a single field of type T holding V.
struct OneField {
  // No owner is passed, so D lives and dies with the struct. F points at a field of D and must not
  // be used once the OneField is gone.
  TMemDataSet D{nullptr};
  TField* F = nullptr;
  // The column is defined before the row is added, and both before Open. Opening leaves D on its
  // only record, so F reads V straight away without a First call.
  OneField(TFieldType T, const Variant& V, int Size = 0) {
    D.AddField("Feld", T, Size);
    D.AddRow({V});
    D.Open();
    F = D.Fields(0);
  }
};

// Computed on use, not during static initialisation.
TDateTime Day() { return EncodeDate(2013, 1, 2); }
// A time is a fraction of a day: 14:05:09 is 50709 of 86400 seconds, about 0.5869. That is why
// Day() + Time1405() gives the moment on that day.
TDateTime Time1405() { return EncodeTime(14, 5, 9, 0); }

// Reads each type through its German text form: decimal comma without a thousands separator, day
// before month, Wahr and Falsch. A date-time at midnight shows the date alone. The literal
// "Gr\xFC\xDF" "e" is split because a hex escape swallows every hex digit after it, and e is one.
TEST(FieldText, AsStringPerType) {
  const struct {
    TFieldType Type;
    Variant Value;
    const char* Text;
  } Cases[] = {
      {ftString,
       "Gr\xFC\xDF"
       "e",
       "Gr\xFC\xDF"
       "e"},
      {ftInteger, 17, "17"},
      {ftLargeint, 9000000000LL, "9000000000"},
      {ftAutoInc, -5, "-5"},
      {ftFloat, 1.5, "1,5"},
      {ftFloat, 1234.5, "1234,5"},
      {ftFloat, -0.25, "-0,25"},
      {ftCurrency, 12.34, "12,34"},
      {ftBCD, Variant::FromCurrency(10.5), "10,5"},
      {ftDate, Variant::FromDateTime(Day()), "02.01.2013"},
      {ftDateTime, Variant::FromDateTime(Day() + Time1405()), "02.01.2013 14:05:09"},
      {ftDateTime, Variant::FromDateTime(Day()), "02.01.2013"},
      {ftTime, Variant::FromDateTime(Time1405()), "14:05:09"},
      {ftBoolean, true, "Wahr"},
      {ftBoolean, false, "Falsch"},
      {ftMemo, "Zeile 1\r\nZeile 2", "Zeile 1\r\nZeile 2"},
      {ftInteger, Variant::Null(), ""},
      {ftDate, Variant::Null(), ""},
      {ftBoolean, Variant::Null(), ""},
  };
  for (const auto& C : Cases) {
    OneField O(C.Type, C.Value);
    EXPECT_EQ(O.F->AsString(), C.Text) << FieldTypeName(C.Type) << " " << C.Text;
    EXPECT_EQ(O.F->DisplayText(), C.Text);
    // Null and an empty text both read as "", so the text alone cannot tell them apart; IsNull has
    // to be compared too.
    EXPECT_EQ(O.F->IsNull(), C.Value.IsNull());
  }
}

// Input is read more loosely than it is shown: blanks around numbers, a two-digit year ("2.1.13"
// is 2 January 2013), the ISO form and several words for a truth value are all taken. Blank input
// gives Null for integer and date fields, while a string field keeps "" as a value of its own.
TEST(FieldText, SetAsStringParsesGermanForms) {
  const struct {
    TFieldType Type;
    const char* Text;
    Variant Expected;
  } Cases[] = {
      {ftFloat, "1,5", 1.5},
      {ftFloat, " -12,25 ", -12.25},
      {ftCurrency, "0,01", 0.01},
      {ftInteger, " 42 ", 42},
      {ftSmallint, "-7", -7},
      {ftDate, "02.01.2013", Variant::FromDateTime(Day())},
      {ftDate, "2.1.13", Variant::FromDateTime(Day())},
      {ftDate, "2013-01-02", Variant::FromDateTime(Day())},
      {ftDate, "02.01.2013 14:05:09", Variant::FromDateTime(Day())},  // a date field keeps the day
      {ftDateTime, "02.01.2013 14:05:09", Variant::FromDateTime(Day() + Time1405())},
      {ftDateTime, "2013-01-02 14:05:09", Variant::FromDateTime(Day() + Time1405())},
      {ftTime, "14:05:09", Variant::FromDateTime(Time1405())},
      {ftBoolean, "Wahr", true},
      {ftBoolean, "falsch", false},
      {ftBoolean, "TRUE", true},
      {ftBoolean, "False", false},
      {ftBoolean, "1", true},
      {ftBoolean, "0", false},
      {ftBoolean, "-1", true},
      {ftBoolean, "ja", true},
      {ftInteger, "", Variant::Null()},
      {ftDate, "  ", Variant::Null()},
      {ftString, "", ""},
      {ftString, "O'Neil \\ \"x\"", "O'Neil \\ \"x\""},
  };
  for (const auto& C : Cases) {
    // The field starts as Null, so a value found later can only come from the text.
    OneField O(C.Type, Variant::Null());
    // The record must be in edit state before a field is written.
    O.D.Edit();
    O.F->SetAsString(C.Text);
    // The conversion is done by SetAsString itself, so the typed value is visible before Post; the
    // second check makes sure that storing the record does not change it.
    EXPECT_EQ(O.F->Value(), C.Expected) << FieldTypeName(C.Type) << " '" << C.Text << "'";
    O.D.Post();
    EXPECT_EQ(O.F->Value(), C.Expected) << "after post: " << C.Text;
  }
}

// The messages quote the rejected text and the field name, so they depend on OneField calling its
// column "Feld". "1.5" is refused for a float field because the decimal sign is a comma, and
// 31.02.2013 because that day does not exist.
TEST(FieldText, ConversionErrorsAreGermanAndNameTextAndField) {
  const struct {
    TFieldType Type;
    const char* Text;
    const char* Message;
  } Cases[] = {
      {ftInteger, "abc", "'abc' ist kein g\xFCltiger Integerwert f\xFCr das Feld 'Feld'"},
      {ftInteger, "1,5", "'1,5' ist kein g\xFCltiger Integerwert f\xFCr das Feld 'Feld'"},
      {ftFloat, "1.5", "'1.5' ist kein g\xFCltiger Gleitkommawert f\xFCr das Feld 'Feld'"},
      {ftFloat, "zwei", "'zwei' ist kein g\xFCltiger Gleitkommawert f\xFCr das Feld 'Feld'"},
      {ftDate, "31.02.2013", "'31.02.2013' ist kein g\xFCltiges Datum f\xFCr das Feld 'Feld'"},
      {ftDateTime, "morgen", "'morgen' ist kein g\xFCltiges Datum f\xFCr das Feld 'Feld'"},
      {ftTime, "25:00", "'25:00' ist keine g\xFCltige Uhrzeit f\xFCr das Feld 'Feld'"},
      {ftBoolean, "vielleicht", "'vielleicht' ist kein g\xFCltiger Wahrheitswert f\xFCr das Feld 'Feld'"},
  };
  for (const auto& C : Cases) {
    OneField O(C.Type, Variant::Null());
    O.D.Edit();
    try {
      O.F->SetAsString(C.Text);
      // ADD_FAILURE records the failure without leaving the function, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted " << C.Text;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message, C.Message);
    }
    // A refused text leaves the field as it was, here Null.
    EXPECT_TRUE(O.F->IsNull()) << C.Text;
    // A text column holding the same text fails the same way when read as that type.
    OneField T(ftString, C.Text);
    switch (C.Type) {
      case ftInteger:
        // A text is not rounded when read as an integer: "1,5" throws here, whereas a float field
        // holding 2.5 reads as 2.
        EXPECT_THROW(T.F->AsInteger(), EConvertError);
        break;
      case ftFloat:
        EXPECT_THROW(T.F->AsFloat(), EConvertError);
        break;
      case ftBoolean:
        EXPECT_THROW(T.F->AsBoolean(), EConvertError);
        break;
      // Takes the date, date-time and time cases, which share AsDateTime as their reader.
      default:
        EXPECT_THROW(T.F->AsDateTime(), EConvertError);
        break;
    }
  }
}

TEST(FieldValue, ReadsAcrossTypes) {
  OneField Text(ftString, "12,5");
  EXPECT_DOUBLE_EQ(Text.F->AsFloat(), 12.5);
  OneField DateText(ftString, "02.01.2013 14:05:09");
  EXPECT_DOUBLE_EQ(DateText.F->AsDateTime(), Day() + Time1405());
  OneField BoolText(ftString, "Wahr");
  EXPECT_TRUE(BoolText.F->AsBoolean());
  OneField Int(ftInteger, 7);
  EXPECT_DOUBLE_EQ(Int.F->AsFloat(), 7);
  // Any number but zero is meant by true here; 7 stands for the values other than 1.
  EXPECT_TRUE(Int.F->AsBoolean());
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, and -2.5 gives -2. Everything
  // else goes to the nearest integer, so -7.6 gives -8 and is not cut to -7.
  const struct {
    double Value;
    long long Rounded;
  } Rounding[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {-7.6, -8}};
  for (const auto& R : Rounding) {
    OneField Float(ftFloat, R.Value);
    EXPECT_EQ(Float.F->AsInteger(), R.Rounded) << R.Value;
  }
  // Null reads as zero, false or "" and does not throw. Code that must tell Null from a real 0 has
  // to ask IsNull.
  OneField Null(ftFloat, Variant::Null());
  EXPECT_EQ(Null.F->AsInteger(), 0);
  EXPECT_DOUBLE_EQ(Null.F->AsFloat(), 0);
  EXPECT_DOUBLE_EQ(Null.F->AsDateTime(), 0);
  EXPECT_FALSE(Null.F->AsBoolean());
  EXPECT_EQ(Null.F->AsString(), "");
}

// Writes values of a foreign kind through the setters and checks that each field stores them in
// its own type. All steps work on one appended record, so each check builds on the value left by
// the step before.
TEST(FieldValue, WritesOtherKindsInTheFieldsType) {
  TMemDataSet D(nullptr);
  // The size of 5 is the limit that the length checks below run into; T has no size given and
  // takes the ten characters of a date.
  D.AddField("S", ftString, 5);
  D.AddField("I", ftInteger);
  D.AddField("B", ftBoolean);
  D.AddField("T", ftString);
  D.Open();
  // Append opens a new record for writing, and the fields stay writable until Post.
  D.Append();
  TField* S = D.FieldByName("S");
  TField* I = D.FieldByName("I");
  TField* B = D.FieldByName("B");
  TField* T = D.FieldByName("T");
  S->SetAsFloat(1.5);
  EXPECT_EQ(S->AsString(), "1,5");
  // A text longer than the field is refused whole, never cut; one that fits exactly is taken.
  try {
    S->SetAsString("abcdefgh");
    ADD_FAILURE() << "zu langer Text angenommen";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message, "Der Text f\xFCr das Feld 'S' ist zu lang: 8 Zeichen, erlaubt sind 5.");
  }
  // The refused text of eight characters has not touched the earlier value.
  EXPECT_EQ(S->AsString(), "1,5");
  S->SetAsString("abcde");
  EXPECT_EQ(S->AsString(), "abcde");
  T->SetAsBoolean(true);
  EXPECT_EQ(T->AsString(), "Wahr");
  T->SetAsDateTime(Day());
  EXPECT_EQ(T->AsString(), "02.01.2013");
  I->SetAsFloat(2.5);
  EXPECT_EQ(I->AsInteger(), 2);
  I->SetValue(Variant("17"));
  // The text "17" is converted on the way in, so the field holds an integer and not the text.
  EXPECT_EQ(I->Value().Kind(), TVarKind::Int);
  EXPECT_EQ(I->AsInteger(), 17);
  // A text that is no number throws before anything is stored, so 17 is still there afterwards.
  EXPECT_THROW(I->SetValue(Variant("siebzehn")), EConvertError);
  EXPECT_EQ(I->AsInteger(), 17);
  B->SetAsInteger(0);
  EXPECT_EQ(B->AsString(), "Falsch");
  B->Clear();
  EXPECT_TRUE(B->IsNull());
  int Changes = 0;
  I->OnChange = [&](TField*) { ++Changes; };
  I->SetAsInteger(3);
  EXPECT_EQ(Changes, 1);
  D.Post();
  EXPECT_EQ(I->AsInteger(), 3);
}

// Rows added by AddRow are treated more leniently than SetValue: what fits the field's type is
// converted, and what does not fit is kept instead of being refused. The error then appears only
// when the value is read as that type.
TEST(FieldValue, ProviderValuesAreStoredInTheFieldsKind) {
  TMemDataSet D(nullptr);
  D.AddField("ID", ftInteger);
  D.AddField("Betrag", ftFloat);
  D.AddField("Datum", ftDateTime);
  D.AddField("Gebucht", ftBoolean);
  D.AddField("Text", ftString);
  // As a database without strict types may answer: texts and integers for everything.
  D.AddRow({"17", "1,5", "2013-01-02 14:05:09", 1, 42});
  // No value in this row suits its column except the Null, yet adding the row and opening the data
  // set must succeed.
  D.AddRow({"kein", "x", "y", "z", Variant::Null()});
  D.Open();
  EXPECT_EQ(D.FieldByName("ID")->Value().Kind(), TVarKind::Int);
  EXPECT_EQ(D.FieldByName("ID")->AsInteger(), 17);
  EXPECT_DOUBLE_EQ(D.FieldByName("Betrag")->AsFloat(), 1.5);
  EXPECT_EQ(D.FieldByName("Datum")->AsString(), "02.01.2013 14:05:09");
  EXPECT_EQ(D.FieldByName("Gebucht")->AsString(), "Wahr");
  EXPECT_EQ(D.FieldByName("Text")->AsString(), "42");
  D.Next();
  // Values the type cannot take stay as they came and fail when read as that type.
  EXPECT_EQ(D.FieldByName("ID")->AsString(), "kein");
  EXPECT_THROW(D.FieldByName("ID")->AsInteger(), EConvertError);
  EXPECT_THROW(D.FieldByName("Datum")->AsDateTime(), EConvertError);
}

// A data set whose definitions come from a catalog of its own (as a provider reads them).
class CatalogDataSet : public TMemDataSet {
 public:
  using TMemDataSet::TMemDataSet;
  std::vector<std::pair<std::string, TFieldType>> Columns;
  // A std::map iterates in key order, so IX_Name comes before PrimaryKey whatever order a test
  // writes them in.
  std::map<std::string, std::string> Indexes;  // name -> fields
  // Clears first, so that repeated updates rebuild the list instead of adding the same columns
  // again.
  void InitFieldDefs() override {
    FieldDefs.Clear();
    for (const auto& C : Columns) FieldDefs.Add(C.first, C.second);
  }
  // Rebuilds the list from Indexes. Only the exact name PrimaryKey receives the primary and unique
  // options; other indexes get none.
  void UpdateIndexDefs() override {
    IndexDefs.Clear();
    for (const auto& [Name, Fields] : Indexes)
      IndexDefs.Add(Name, Fields, Name == "PrimaryKey" ? TIndexOptions{ixPrimary, ixUnique} : TIndexOptions{});
  }
};

TEST(Definitions, FieldDefsAndIndexDefs) {
  CatalogDataSet D(nullptr);
  D.Columns = {{"ID", ftAutoInc}, {"Name", ftString}, {"Betrag", ftCurrency}};
  D.Indexes = {{"PrimaryKey", "ID"}, {"IX_Name", "Name;Betrag"}};
  // Filling Columns changes nothing in FieldDefs by itself; Update calls InitFieldDefs, which
  // copies them over.
  D.FieldDefs.Update();
  ASSERT_EQ(D.FieldDefs.Count(), 3);
  EXPECT_EQ(D.FieldDefs[0].DataType, ftAutoInc);
  // Lookups ignore case and positions count from zero, so "betrag" is found at 2, and 3 is already
  // out of range.
  EXPECT_EQ(D.FieldDefs.IndexOf("betrag"), 2);
  ASSERT_NE(D.FieldDefs.Find("NAME"), nullptr);
  EXPECT_EQ(D.FieldDefs.Find("NAME")->Name, "Name");
  EXPECT_EQ(D.FieldDefs.Find("Fehlt"), nullptr);
  EXPECT_THROW(D.FieldDefs[3], EDatabaseError);

  D.IndexDefs.Update();
  ASSERT_EQ(D.IndexDefs.Count(), 2);
  // Pk points into D.IndexDefs, so it must not be used after the later Update, which clears that
  // list.
  const TIndexDef* Pk = D.IndexDefs.Find("primarykey");
  ASSERT_NE(Pk, nullptr);
  EXPECT_TRUE(Pk->Options.Contains(ixPrimary));
  EXPECT_TRUE(Pk->Options.Contains(ixUnique));
  EXPECT_FALSE(Pk->Options.Contains(ixDescending));
  EXPECT_EQ(D.IndexDefs.Find("IX_Name")->Fields, "Name;Betrag");
  EXPECT_EQ(D.IndexDefs.GetIndexForFields("name;betrag")->Name, "IX_Name");
  EXPECT_EQ(D.IndexDefs.Find("DEFAULT"), nullptr);

  // Assign copies; the copy is independent of later changes of the source.
  TMemDataSet Table(nullptr);
  // This entry shows that Assign replaces the list: two definitions remain afterwards, not three.
  Table.IndexDefs.Add("alt", "X");
  Table.IndexDefs.Assign(D.IndexDefs);
  Table.FieldDefs.Assign(D.FieldDefs);
  D.Indexes = {{"Neu", "Betrag"}};
  D.IndexDefs.Update();
  ASSERT_EQ(Table.IndexDefs.Count(), 2);
  // Position 1 follows from the key order of the map, not from the order in which the test names
  // the indexes.
  EXPECT_EQ(Table.IndexDefs[1].Name, "PrimaryKey");
  EXPECT_EQ(Table.FieldDefs.Count(), 3);
  EXPECT_EQ(D.IndexDefs.Count(), 1);
  Table.IndexDefs.Clear();
  EXPECT_EQ(Table.IndexDefs.Count(), 0);
  // Opening creates one field per definition.
  D.Open();
  ASSERT_EQ(D.FieldCount(), 3);
  EXPECT_EQ(D.Fields(2)->FieldName, "Betrag");
  EXPECT_EQ(D.Fields(2)->DataType, ftCurrency);
  // Index counts from zero and FieldNo from one, so the third column has 2 and 3.
  EXPECT_EQ(D.Fields(2)->Index(), 2);
  EXPECT_EQ(D.Fields(2)->FieldNo(), 3);
}

TEST(RowStore, ValuesSurviveTheEncoding) {
  const std::string Long(300, 'x');
  // The length is given because the constructor would otherwise stop at the zero byte; the string
  // holds four bytes.
  const std::string WithZero("a\0b\xFF", 4);
  // Holds the edge values of each kind: both ends of the 64-bit range, an empty and a long text,
  // and integers around 7 and 14 bits (127, 128, 16384).
  const std::vector<Variant> Row = {Variant::Null(),
                                    true,
                                    false,
                                    0,
                                    1,
                                    -1,
                                    LLONG_MIN,
                                    LLONG_MAX,
                                    1.5,
                                    -0.0,
                                    Variant::FromCurrency(12.3456),
                                    Variant::FromDateTime(Day() + Time1405()),
                                    "",
                                    Long,
                                    WithZero,
                                    127,
                                    128,
                                    16384};
  TRowStore S;
  S.Append(Row);
  // Rows need not have the same number of columns.
  S.Append({1, 2});
  std::vector<Variant> Out;
  // Asks for two columns more than the row holds; the surplus must come back as Null.
  S.Decode(0, static_cast<int>(Row.size()) + 2, Out);
  ASSERT_EQ(Out.size(), Row.size() + 2);
  for (size_t I = 0; I < Row.size(); ++I) {
    // The kind is compared as well as the value, so true has to return as a boolean and 1 as an
    // integer.
    EXPECT_EQ(Out[I].Kind(), Row[I].Kind()) << "column " << I;
    EXPECT_EQ(Out[I], Row[I]) << "column " << I;
    EXPECT_EQ(S.Value(0, static_cast<int>(I)), Row[I]) << "column " << I;
  }
  EXPECT_TRUE(Out[Row.size()].IsNull());
  EXPECT_EQ(S.Value(1, 1).AsInt(), 2);
  EXPECT_TRUE(S.Value(1, 5).IsNull());
  // A row past the end reads as Null, just like a column past the end of its row.
  EXPECT_TRUE(S.Value(7, 0).IsNull());
  // The insert moves the long row to 1 and {1, 2} to 2. Replace(2) then overwrites {1, 2}, and
  // Delete(1) removes the long row, which leaves "vorn" and "ersetzt".
  S.Insert(0, {"vorn"});
  S.Replace(2, {"ersetzt"});
  S.Delete(1);
  ASSERT_EQ(S.Count(), 2);
  EXPECT_EQ(S.Value(0, 0).AsString(), "vorn");
  EXPECT_EQ(S.Value(1, 0).AsString(), "ersetzt");
}

TEST(RowStore, RecordsCostLittleMoreThanTheirText) {
  // Payment records as the SEPA table holds them; the store must stay within three times the text.
  TRowStore S;
  size_t Text = 0;
  const int Rows = 5000;
  for (int I = 0; I < Rows; ++I) {
    // The dates are day counts: 41276 is 2 January 2013, and 41276.5 is noon on that day.
    const std::vector<Variant> R = {I + 1,
                                    "CORE",
                                    "Erika Mustermann",
                                    "DE89370400440532013000",
                                    "COBADEFFXXX",
                                    "MANDAT-" + std::to_string(I),
                                    "Rechnung " + std::to_string(I),
                                    "",
                                    123.45 + I,
                                    Variant::FromDateTime(41276.5),
                                    I % 7,
                                    Variant::FromDateTime(41276),
                                    I % 2 == 0,
                                    Variant::FromDateTime(41276)};
    // The measure is the length of every value as text, numbers and dates included; the empty
    // column adds nothing to it.
    for (const Variant& V : R) Text += VarToStr(V).size();
    S.Append(R);
  }
  EXPECT_LE(S.ByteSize(), 3 * Text) << "bytes per row " << S.ByteSize() / Rows << ", text per row " << Text / Rows;
  // Reads the last row back, so the small size is not bought with lost data: column 5 must be
  // "MANDAT-4999".
  EXPECT_EQ(S.Value(Rows - 1, 5).AsString(), "MANDAT-" + std::to_string(Rows - 1));
}

}  // namespace
