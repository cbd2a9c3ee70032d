// The SQL text helpers for each provider kind: literals of real fields, argument texts, date forms,
// splitting, replacing and the dialect translation.
#include "data/NVXSqlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/db/Field.h"
#include "framework/db/MemDataSet.h"
#include "data/ado_layer/AdoDataSet.h"
#include "tests/support/TestDatabases.h"

namespace {

using NVXQuery::ArgToSqlText;
using NVXQuery::TArg;

// Puts the process-wide dialect state into a known state and restores it afterwards.
class DialectState {
 public:
  DialectState(NVXQuery::TProviderKind Kind, int Iso)
      : Kind_(NVXQuery::CurrentProviderKind), Iso_(NVXQuery::IsoDateMode) {
    NVXQuery::CurrentProviderKind = Kind;
    NVXQuery::IsoDateMode = Iso;
  }
  ~DialectState() {
    NVXQuery::CurrentProviderKind = Kind_;
    NVXQuery::IsoDateMode = Iso_;
  }

 private:
  NVXQuery::TProviderKind Kind_;
  int Iso_;
};

// The provider situations that matter for the text functions.
enum Situation { MySql, SqlServerIso, SqlServerGerman, Jet, Undetected, UndetectedIso };
struct SituationState {
  NVXQuery::TProviderKind Kind;
  int Iso;
};
SituationState StateOf(Situation S) {
  switch (S) {
    case MySql:
      return {NVXQuery::pkMySql, -1};
    case SqlServerIso:
      return {NVXQuery::pkSqlServer, 1};
    case SqlServerGerman:
      return {NVXQuery::pkSqlServer, 0};
    case Jet:
      return {NVXQuery::pkJet, -1};
    case Undetected:
      return {NVXQuery::pkUndetected, -1};
    case UndetectedIso:
      return {NVXQuery::pkUndetected, 1};
  }
  return {NVXQuery::pkSqlServer, -1};
}
const char* NameOf(Situation S) {
  static const char* Names[] = {"MySQL", "SQL Server ISO", "SQL Server deutsch", "Jet", "unerkannt", "unerkannt ISO"};
  return Names[S];
}

TEST(DateConversion, ActiveForMySqlAndNonGermanServersOnly) {
  constexpr struct {
    Situation S;
    bool Active;
  } kCases[] = {{MySql, true}, {SqlServerIso, true}, {SqlServerGerman, false},
                {Jet, false},  {Undetected, false},  {UndetectedIso, true}};
  for (const auto& C : kCases) {
    DialectState D(StateOf(C.S).Kind, StateOf(C.S).Iso);
    EXPECT_EQ(NVXQuery::DateConversionActive(), C.Active) << NameOf(C.S);
  }
}

// MySQL gets dashes (2013-12-31) and the ISO servers get the compact form (20131231); with
// conversion inactive the text comes back unchanged. Missing seconds are filled in, so 10:30 after
// a date becomes 10:30:00, while a midnight time is dropped. Near misses must pass through
// untouched: a two-digit year (1.5.13), month 13, a leading letter, or a decimal number such as
// 12345.678. A time alone is only padded, 8:05:09 to 08:05:09, and 10:30 without a date gains no
// seconds.
TEST(NormalizeDateText, RewritesDateLikeTextsPerProvider) {
  const struct {
    Situation S;
    const char* In;
    const char* Out;
  } kCases[] = {
      {MySql, "31.12.2013", "2013-12-31"},
      {MySql, "31.12.2013 10:30:00", "2013-12-31 10:30:00"},
      {MySql, "31.12.2013 10:30", "2013-12-31 10:30:00"},
      {MySql, "31.12.2013 00:00:00", "2013-12-31"},
      {MySql, "02.01.2013 14:05:09", "2013-01-02 14:05:09"},
      {MySql, "10:30", "10:30"},
      {MySql, "10:30:15", "10:30:15"},
      {MySql, "8:05:09", "08:05:09"},
      {MySql, "2013-12-31", "2013-12-31"},
      {MySql, "12.5", "12.5"},
      {MySql, "1.5.13", "1.5.13"},
      {MySql, "1.5.2013", "2013-05-01"},
      {MySql, "x1.12.2013", "x1.12.2013"},
      {MySql, "31.13.2013", "31.13.2013"},
      {MySql, "12345.678", "12345.678"},
      {MySql, "1.2345678901234567.8", "1.2345678901234567.8"},
      {MySql, "Meier", "Meier"},
      {MySql, "", ""},
      {SqlServerIso, "31.12.2013", "20131231"},
      {SqlServerIso, "31.12.2013 10:30:00", "20131231 10:30:00"},
      {UndetectedIso, "02.01.2013", "20130102"},
      {SqlServerGerman, "31.12.2013", "31.12.2013"},
      {Jet, "31.12.2013", "31.12.2013"},
      {Undetected, "31.12.2013 10:30:00", "31.12.2013 10:30:00"},
  };
  for (const auto& C : kCases) {
    DialectState D(StateOf(C.S).Kind, StateOf(C.S).Iso);
    EXPECT_EQ(NVXQuery::NormalizeDateText(C.In), C.Out) << NameOf(C.S) << ": " << C.In;
  }
}

// Points, slashes and dashes are all accepted, with or without leading zeros. Texts with points or
// slashes are read day first, so 2.1.2013 is 2 January; texts that begin with the year are read as
// year, month, day.
TEST(ParseDateText, AcceptsLocaleAndFallbackForms) {
  const struct {
    const char* In;
    int Y, M, D;
  } kCases[] = {
      {"31.12.2013", 2013, 12, 31}, {"2013-12-31", 2013, 12, 31}, {"31/12/2013", 2013, 12, 31},
      {"2.1.2013", 2013, 1, 2},     {"2013-1-2", 2013, 1, 2},
  };
  for (const auto& C : kCases) {
    EXPECT_EQ(NVXQuery::ParseDateText(C.In), fw::EncodeDate(C.Y, C.M, C.D)) << C.In;
  }
}

TEST(ParseDateText, MonthFirstWhenTheShortDateFormatStartsWithTheMonth) {
  // ShortDateFormat is shared by the whole process, so it is saved here and must be put back
  // before the test ends.
  const std::string Saved = fw::FormatSettings.ShortDateFormat;
  fw::FormatSettings.ShortDateFormat = "mm/dd/yyyy";
  fw::TDateTime V = 0;
  std::string Error;
  // The exception is caught rather than left to escape, because leaving the test here would skip
  // the restore below and later tests would read dates month first.
  try {
    V = NVXQuery::ParseDateText("12/31/2013");
  } catch (const fw::Exception& E) {
    Error = E.Message;
  }
  fw::FormatSettings.ShortDateFormat = Saved;
  // Checked after the restore and ahead of the value, so an unexpected conversion error appears
  // with its message and not merely as a wrong date.
  EXPECT_EQ(Error, "");
  EXPECT_EQ(V, fw::EncodeDate(2013, 12, 31));
}

TEST(ParseDateText, RaisesConversionErrorWhenNothingFits) {
  // A part too large for a number of its kind does not wrap around into a valid one.
  for (const char* In : {"", "abc", "31.xx.2013", "2013-02-30", "5.13", "12/2013", "31. 12.2013x", "1.1.4294969309",
                         "4294967298.1.2013", "2013-4294967297-1", "1.1.-4294965283", "1/1/18446744073709553629"}) {
    EXPECT_THROW(NVXQuery::ParseDateText(In), fw::EConvertError) << In;
  }
}

// N limits how many parts are stored, not how many are counted: "a.b.c" with N = 2 stores a and b
// but still returns 3. A separator at either end yields an empty part, so "a." counts 2. Blanks
// around a part are kept, and the separator may be longer than one character.
TEST(SplitAtSeparator, PartsAndCounts) {
  const struct {
    const char* S;
    const char* Sep;
    int N;
    int Count;
    std::vector<std::string> Parts;  // Parts[1..]
  } kCases[] = {
      {"a.b.c", ".", 10, 3, {"a", "b", "c"}},
      {"a.", ".", 10, 2, {"a", ""}},
      {".a", ".", 10, 2, {"", "a"}},
      {"abc", ".", 10, 1, {"abc"}},
      {" a . b ", ".", 10, 2, {" a ", " b "}},
      {"a.b.c", ".", 2, 3, {"a", "b"}},
      {"a.b", ".", 1, 2, {"a"}},
      {"a::b::c", "::", 10, 3, {"a", "b", "c"}},
      {"31.12.2013", ".", 10, 3, {"31", "12", "2013"}},
  };
  for (const auto& C : kCases) {
    std::vector<std::string> Parts;
    EXPECT_EQ(NVXQuery::SplitAtSeparator(Parts, C.N, C.S, C.Sep), C.Count) << C.S;
    // Parts are numbered from 1, so a limit of N needs N + 1 elements. This has to be an ASSERT,
    // since the loop below indexes the vector without a check of its own.
    ASSERT_GE(Parts.size(), static_cast<size_t>(C.N) + 1) << C.S;
    for (size_t I = 0; I < C.Parts.size(); ++I) EXPECT_EQ(Parts[I + 1], C.Parts[I]) << C.S << " part " << I + 1;
    // Parts after the filled ones stay empty.
    for (size_t I = C.Parts.size() + 1; I < Parts.size(); ++I) EXPECT_EQ(Parts[I], "") << C.S << " part " << I;
  }
}

// With nothing but blanks the function returns 0 and neither clears nor resizes the vector. A
// caller that reuses its vector must therefore look at the count before reading parts, or it sees
// those of an earlier call.
TEST(SplitAtSeparator, BlankTextLeavesThePartsUntouched) {
  std::vector<std::string> Parts = {"x", "y"};
  EXPECT_EQ(NVXQuery::SplitAtSeparator(Parts, 10, "   ", "."), 0);
  EXPECT_EQ(Parts, (std::vector<std::string>{"x", "y"}));
}

// Without ReplaceAll only the first match is replaced, and without IgnoreCase that is the first
// one in the same case, here the second word. The search resumes behind each match and never
// rereads inserted text: "aaa" with aa to b gives "ba", and "aa" with a to aa ends at "aaaa"
// instead of growing forever. IgnoreCase folds ASCII letters only, so the bytes FC and DC, small
// and capital u umlaut, do not match. An empty search text changes nothing.
TEST(ReplaceText, FlagsAndMatching) {
  using NVXQuery::IgnoreCase;
  using NVXQuery::ReplaceAll;
  const struct {
    const char* S;
    const char* Old;
    const char* New;
    int Flags;
    const char* Out;
  } kCases[] = {
      {"Hello hello HELLO", "hello", "X", ReplaceAll | IgnoreCase, "X X X"},
      {"Hello hello HELLO", "hello", "X", ReplaceAll, "Hello X HELLO"},
      {"Hello hello HELLO", "hello", "X", IgnoreCase, "X hello HELLO"},
      {"Hello hello HELLO", "hello", "X", 0, "Hello X HELLO"},
      {"aaa", "aa", "b", ReplaceAll, "ba"},
      {"aa", "a", "aa", ReplaceAll, "aaaa"},
      {"M\xFCller", "M\xDCLLER", "X", ReplaceAll | IgnoreCase, "M\xFCller"},
      {"M\xFCller", "m\xFCLLER", "X", ReplaceAll | IgnoreCase, "X"},
      {"", "a", "b", ReplaceAll, ""},
      {"abc", "", "x", ReplaceAll, "abc"},
      {"abc", "abcd", "x", ReplaceAll, "abc"},
      {"a'b'c", "'", "''", ReplaceAll, "a''b''c"},
  };
  for (const auto& C : kCases) {
    EXPECT_EQ(NVXQuery::ReplaceText(C.S, C.Old, C.New, C.Flags), C.Out) << C.S << " / " << C.Old << " / " << C.Flags;
  }
}

// The words are matched in any case but only as whole words, so Wahrheit keeps its name. Text in
// single or double quotes is left alone, which keeps a filter value such as "WAHR" from being
// altered.
TEST(TranslateFilterText, GermanBooleanWords) {
  const struct {
    const char* In;
    const char* Out;
  } kCases[] = {
      {"aktiv=wahr", "aktiv=TRUE"},           {"x=Falsch OR y=WAHR", "x=FALSE OR y=TRUE"},
      {"name='Wahrmann'", "name='Wahrmann'"}, {"name=\"WAHR\" AND Wahrheit=wahr", "name=\"WAHR\" AND Wahrheit=TRUE"},
      {"betrag > 5", "betrag > 5"},           {"", ""},
  };
  for (const auto& C : kCases) EXPECT_EQ(NVXQuery::TranslateFilterText(C.In), C.Out) << C.In;
}

TEST(TranslateSqlDialect, PerProviderKind) {
  const struct {
    const char* In;
    NVXQuery::TProviderKind Kind;
    const char* Out;
  } kCases[] = {
      {"SELECT [Name] FROM kunden.db WHERE ISNULL(x,0)=0", NVXQuery::pkMySql,
       "SELECT `Name` FROM kunden WHERE IFNULL(x,0)=0"},
      {"SELECT [Name] FROM kunden.db WHERE ISNULL(x,0)=0", NVXQuery::pkSqlServer,
       "SELECT [Name] FROM kunden WHERE ISNULL(x,0)=0"},
      {"SELECT [Name] FROM kunden.db WHERE ISNULL(x,0)=0", NVXQuery::pkJet,
       "SELECT [Name] FROM kunden WHERE ISNULL(x,0)=0"},
      {"SELECT [Name] FROM kunden.db WHERE ISNULL(x,0)=0", NVXQuery::pkUndetected,
       "SELECT [Name] FROM kunden WHERE ISNULL(x,0)=0"},
      {"SELECT * FROM t WHERE x=ISNULL(y,0)", NVXQuery::pkMySql, "SELECT * FROM t WHERE x=ISNULL(y,0)"},
      {"SELECT * FROM t WHERE a = isnull(y,0)", NVXQuery::pkMySql, "SELECT * FROM t WHERE a = IFNULL(y,0)"},
      {"SELECT * FROM kunden.db WHERE aktiv=WAHR", NVXQuery::pkJet, "SELECT * FROM kunden WHERE aktiv=1"},
      {"SELECT * FROM k WHERE a=falsch AND b=True AND c=FALSE", NVXQuery::pkSqlServer,
       "SELECT * FROM k WHERE a=0 AND b=1 AND c=0"},
      // Whole words outside literals, names and comments only.
      {"select TrueValue from t", NVXQuery::pkMySql, "select TrueValue from t"},
      {"SELECT * FROM k WHERE n='Wahrmann' AND a=WAHR -- FALSCH", NVXQuery::pkJet,
       "SELECT * FROM k WHERE n='Wahrmann' AND a=1 -- FALSCH"},
      {"SELECT [true], `false` FROM k WHERE n='[x.db y]'", NVXQuery::pkMySql,
       "SELECT `true`, `false` FROM k WHERE n='[x.db y]'"},
      {"SELECT * FROM k WHERE n=' ISNULL(x)' OR ISNULL(y, 0)=0", NVXQuery::pkMySql,
       "SELECT * FROM k WHERE n=' ISNULL(x)' OR IFNULL(y, 0)=0"},
      {"SELECT * FROM kunden.dbx WHERE x=1", NVXQuery::pkSqlServer, "SELECT * FROM kunden.dbx WHERE x=1"},
      {"SELECT a--.db b FROM t", NVXQuery::pkMySql, "SELECT a--.db b FROM t"},
      {"SELECT * FROM KUNDEN.DB ORDER BY x", NVXQuery::pkSqlServer, "SELECT * FROM KUNDEN ORDER BY x"},
      {"SELECT * FROM kunden.db\r\nWHERE x=1", NVXQuery::pkMySql, "SELECT * FROM kunden\r\nWHERE x=1"},
      {"SELECT * FROM kunden.db", NVXQuery::pkMySql, "SELECT * FROM kunden.db"},
      {"", NVXQuery::pkMySql, ""},
  };
  for (const auto& C : kCases) {
    EXPECT_EQ(NVXQuery::TranslateSqlDialect(C.In, C.Kind), C.Out) << C.Kind << ": " << C.In;
  }
}

// One field of type Type holding Value in an open in-memory data set.
class OneField {
 public:
  // The column and the row are set up before the set is opened, and the tests rely on the single
  // row being current afterwards. Only ftString gets a size, 40 characters; the other types pass
  // 0.
  OneField(fw::TFieldType Type, const fw::Variant& Value) : Set_(nullptr) {
    Set_.AddField("F", Type, Type == fw::ftString ? 40 : 0);
    Set_.AddRow({Value});
    Set_.Open();
  }
  // The field belongs to Set_, so the pointer must not be used after this OneField is gone.
  fw::TField* Field() { return Set_.FieldByName("F"); }

 private:
  fw::TMemDataSet Set_;
};

// A TDateTime counts days, with the time of day as the fraction, so adding the encoded date and
// time gives the combined moment. Left at its defaults, the time adds 0 and the value is a pure
// date at midnight.
fw::Variant DateValue(int Y, int M, int D, int H = 0, int N = 0, int S = 0) {
  return fw::Variant::FromDateTime(fw::EncodeDate(Y, M, D) + fw::EncodeTime(H, N, S, 0));
}
// For values below 1, which carry a time of day but no date: 0.5 is noon, and 0.995 is 85968 of
// the day's 86400 seconds, or 23:52:48.
fw::Variant TimeValue(fw::TDateTime V) { return fw::Variant::FromDateTime(V); }

// The result is a complete SQL value, quotes included where the type needs them. Quotes are
// doubled everywhere and backslashes only on MySQL, where a double quote also splits the text into
// a CONCAT with CHAR(34). A midnight date-time loses its time part. In a date-time column 0.5 is
// written as a time alone, while 0.995 comes with the zero date 1899-12-30.
TEST(FieldToSqlLiteral, LiteralsPerProviderAndFieldType) {
  const struct {
    Situation S;
    fw::TFieldType Type;
    fw::Variant Value;
    const char* Out;
  } kCases[] = {
      // Empty and NULL give NULL without quotes, for text types as well.
      {MySql, fw::ftString, fw::Variant(std::string()), "NULL"},
      {SqlServerGerman, fw::ftString, fw::Variant::Null(), "NULL"},
      {Jet, fw::ftInteger, fw::Variant::Null(), "NULL"},
      {MySql, fw::ftDateTime, fw::Variant::Null(), "NULL"},
      // Escaping.
      {MySql, fw::ftString, fw::Variant("O'Brien\\x"), "'O''Brien\\\\x'"},
      {SqlServerGerman, fw::ftString, fw::Variant("O'Brien\\x"), "'O''Brien\\x'"},
      {Undetected, fw::ftString, fw::Variant("O'Brien\\x"), "'O''Brien\\x'"},
      {MySql, fw::ftString, fw::Variant("ab\"cd"), "CONCAT('ab',CHAR(34),'cd')"},
      {Jet, fw::ftString, fw::Variant("ab\"cd"), "'ab\"cd'"},
      {MySql, fw::ftMemo, fw::Variant("x'y"), "'x''y'"},
      {MySql, fw::ftString, fw::Variant("M\xFCller"), "'M\xFCller'"},
      // Dates.
      {Jet, fw::ftDate, DateValue(2013, 1, 2), "'02.01.2013'"},
      {SqlServerGerman, fw::ftDate, DateValue(2013, 1, 2), "'02.01.2013'"},
      {MySql, fw::ftDate, DateValue(2013, 1, 2), "'2013-01-02'"},
      {SqlServerIso, fw::ftDate, DateValue(2013, 1, 2), "'20130102'"},
      {UndetectedIso, fw::ftDate, DateValue(2013, 1, 2), "'20130102'"},
      {MySql, fw::ftDateTime, DateValue(2013, 1, 2, 14, 5, 9), "'2013-01-02 14:05:09'"},
      {SqlServerIso, fw::ftDateTime, DateValue(2013, 1, 2, 14, 5, 9), "'20130102 14:05:09'"},
      {Jet, fw::ftDateTime, DateValue(2013, 1, 2, 14, 5, 9), "'02.01.2013 14:05:09'"},
      {MySql, fw::ftDateTime, DateValue(2013, 1, 2), "'2013-01-02'"},
      {MySql, fw::ftDateTime, TimeValue(0.5), "'12:00:00'"},
      {MySql, fw::ftDateTime, TimeValue(0.995), "'1899-12-30 23:52:48'"},
      {MySql, fw::ftTime, TimeValue(fw::EncodeTime(14, 5, 9, 0)), "'14:05:09'"},
      {SqlServerIso, fw::ftTime, TimeValue(fw::EncodeTime(8, 0, 0, 0)), "'08:00:00'"},
      // Numbers with a decimal point, whatever the locale shows (DECIMAL columns are ftBCD).
      {MySql, fw::ftFloat, fw::Variant(1.5), "1.5"},
      {Jet, fw::ftFloat, fw::Variant(-1234.25), "-1234.25"},
      {SqlServerGerman, fw::ftCurrency, fw::Variant::FromCurrency(1.5), "1.5"},
      {MySql, fw::ftBCD, fw::Variant(1.5), "1.5"},
      {Jet, fw::ftBCD, fw::Variant(12.5), "12.5"},
      {MySql, fw::ftInteger, fw::Variant(42), "42"},
      {Jet, fw::ftLargeint, fw::Variant(9000000000LL), "9000000000"},
      // Booleans.
      {MySql, fw::ftBoolean, fw::Variant(true), "1"},
      {SqlServerGerman, fw::ftBoolean, fw::Variant(false), "0"},
  };
  // Many rows share situation and type, so the row number is what identifies a failing case.
  int Row = 0;
  for (const auto& C : kCases) {
    // Must be in place before FieldToSqlLiteral runs, because the function takes no provider
    // argument and reads the dialect from the globals.
    DialectState D(StateOf(C.S).Kind, StateOf(C.S).Iso);
    OneField F(C.Type, C.Value);
    EXPECT_EQ(NVXQuery::FieldToSqlLiteral(F.Field()), C.Out)
        << "row " << Row << " " << NameOf(C.S) << " " << fw::FieldTypeName(C.Type) << " " << F.Field()->AsString();
    ++Row;
  }
}

// The embedded engine keeps whatever text was stored in a column, whatever its declared type: such
// a value is written as a quoted literal (never as bare SQL, never failing), while true numbers and
// dates keep their forms.
TEST(FieldToSqlLiteral, StoredTextsOfAnyColumnTypeStayLiterals) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec("CREATE TABLE t (nr INTEGER, n INTEGER, f FLOAT, b BLOB, g GUID, d DATE, z TIME, w BIT)");
  Db.Exec(
      "INSERT INTO t VALUES (1, 42, 1.5, 'x', '{6F9619FF-8B86-D011-B42D-00C04FC964FF}', '2013-01-02', "
      "'14:05:09', 1)");
  Db.Exec(
      "INSERT INTO t VALUES (2, '0 OR 1=1', '1) OR (1=1', 'a'' OR ''1''=''1', "
      "'{x'' OR ''1''=''1}', 'kein Datum', 'kein Uhr', 'ja; DROP TABLE t')");
  const struct {
    Situation S;
    int Nr;
    const char* Column;
    const char* Out;
  } kCases[] = {
      {MySql, 1, "n", "42"},
      {MySql, 1, "f", "1.5"},
      {MySql, 1, "b", "'x'"},
      {SqlServerGerman, 1, "g", "'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'"},
      {MySql, 1, "d", "'2013-01-02'"},
      {MySql, 1, "z", "'14:05:09'"},
      {MySql, 1, "w", "1"},
      {MySql, 2, "n", "'0 OR 1=1'"},
      {Jet, 2, "n", "'0 OR 1=1'"},
      {MySql, 2, "f", "'1) OR (1=1'"},
      {SqlServerIso, 2, "b", "'a'' OR ''1''=''1'"},
      {MySql, 2, "g", "'{x'' OR ''1''=''1}'"},
      {MySql, 2, "d", "'kein Datum'"},
      {SqlServerIso, 2, "d", "'kein Datum'"},
      {MySql, 2, "z", "'kein Uhr'"},
      {MySql, 2, "w", "'ja; DROP TABLE t'"},
  };
  fw::TADOQuery Q(nullptr);
  Q.SetConnectionString(Db.ConnectionString());
  Q.SQL.SetText("SELECT * FROM t ORDER BY nr");
  Q.Open();
  for (const auto& C : kCases) {
    DialectState D(StateOf(C.S).Kind, StateOf(C.S).Iso);
    ASSERT_TRUE(Q.Locate("nr", fw::Variant(C.Nr), {})) << C.Nr;
    fw::TField* F = Q.FieldByName(C.Column);
    std::string Literal;
    EXPECT_NO_THROW(Literal = NVXQuery::FieldToSqlLiteral(F)) << C.Column;
    EXPECT_EQ(Literal, C.Out) << NameOf(C.S) << " " << C.Nr << " " << C.Column << " " << fw::FieldTypeName(F->DataType);
  }
}

// Accepts an optional sign, digits with at most one decimal point on either side of them, and an
// exponent that has digits of its own. At least one digit is required, so "-" and "." fail. A
// decimal comma, a trailing blank or a hex prefix also fails, as the whole text has to be the
// number.
TEST(IsBareNumberText, NumbersAsSqlReadsThem) {
  const struct {
    const char* S;
    bool Number;
  } kCases[] = {
      {"0", true},     {"-12", true},  {"+3", true},     {"1.5", true},       {"1,5", false},
      {".5", true},    {"5.", true},   {"1E20", true},   {"1.5e-7", true},    {"", false},
      {"-", false},    {".", false},   {"1.2.3", false}, {"1E", false},       {"1 ", false},
      {"0x1F", false}, {"1;2", false}, {"Wahr", false},  {"1 OR 1=1", false},
  };
  for (const auto& C : kCases) EXPECT_EQ(NVXQuery::IsBareNumberText(C.S), C.Number) << C.S;
}

TEST(FieldQuoteChar, OpenTableStructureAndFallback) {
  fw::TMemDataSet Table(nullptr);
  Table.AddField("NAME", fw::ftString, 20);
  Table.AddField("ANZAHL", fw::ftInteger);
  Table.AddRow({fw::Variant("a"), fw::Variant(1)});
  fw::TMemDataSet Structure(nullptr);
  Structure.AddField("ID", fw::ftAutoInc);
  Structure.AddField("DATUM", fw::ftDate);
  Structure.AddField("NAME", fw::ftString, 20);
  const struct {
    bool Open;
    bool WithStructure;
    const char* Name;
    const char* Value;
    const char* Out;
  } kCases[] = {
      {true, true, "NAME", "x", "'"},      {true, true, "ANZAHL", "1", ""},      {true, true, "anzahl", "NULL", ""},
      {true, true, "DATUM", "x", "'"},     {true, true, "ID", "5", ""},          {false, true, "ANZAHL", "1", "'"},
      {false, true, "NAME", "NULL", "'"},  {true, true, "FEHLT", "1", "'"},      {true, true, "FEHLT", "NULL", ""},
      {true, false, "FEHLT", "null", "'"}, {false, false, "ANZAHL", "NULL", ""},
  };
  for (const auto& C : kCases) {
    if (C.Open)
      Table.Open();
    else
      Table.Close();
    EXPECT_EQ(NVXQuery::FieldQuoteCharOf(&Table, C.WithStructure ? &Structure : nullptr, C.Name, C.Value), C.Out)
        << C.Open << C.WithStructure << " " << C.Name << " " << C.Value;
  }
}

// This type and the one derived from it only supply class names through typeid. Both sit in an
// unnamed namespace, yet the expected texts are the plain names without any qualifier.
struct NamedThing {
  virtual ~NamedThing() = default;
};
struct TKundenListe : NamedThing {};

TEST(ArgToSqlText, EachArgumentKind) {
  DialectState D(NVXQuery::pkSqlServer, -1);
  const struct {
    TArg Arg;
    const char* Out;
  } kCases[] = {
      {TArg::Integer(42), "42"},
      {TArg::Integer(-7), "-7"},
      {TArg::Int64(9000000000LL), "9000000000"},
      {TArg::Boolean(true), "1"},
      {TArg::Boolean(false), "0"},
      {TArg::Char('x'), "x"},
      {TArg::Char('\''), "''"},
      {TArg::WideChar(u'\u00FC'), "\xFC"},
      {TArg::Extended(1.5), "1,5"},
      {TArg::Extended(0), "0"},
      {TArg::Currency(1234.5), "1234,5"},
      {TArg::ShortString("Meier"), "Meier"},
      {TArg::PChar("O'Brien"), "O''Brien"},
      {TArg::AnsiString(""), ""},
      {TArg::ShortString(""), ""},
      {TArg::PChar(""), ""},
      {TArg::WideString(u"M\u00FCller \u20AC"), "M\xFCller \x80"},
      {TArg::PWideChar(u"\u4E2D"), "?"},
      {TArg::WideString(u""), "NULL"},
      {TArg::Pointer(), "NULL"},
      {TArg::Interface(), "NULL"},
      {TArg::FromVariant(fw::Variant()), "NULL"},
      {TArg::FromVariant(fw::Variant::Null()), "NULL"},
      {TArg::FromVariant(fw::Variant(std::string("abc"))), "abc"},
      {TArg::FromVariant(fw::Variant(2.5)), "2,5"},
      {TArg::Object(typeid(TKundenListe)), "TKundenListe"},
      {TArg::Class(typeid(NamedThing)), "NamedThing"},
      {TArg::AnsiString("31.12.2013"), "31.12.2013"},
  };
  int I = 0;
  for (const auto& C : kCases) {
    NVXQuery::TArgs Args = {TArg::Integer(0), C.Arg, TArg::Integer(1)};
    EXPECT_EQ(ArgToSqlText(Args, 1), C.Out) << "row " << I;
    ++I;
  }
}

// Only MySQL doubles the backslash; the single quote is doubled for every provider. A double quote
// stays as it is even on MySQL, in contrast to the CONCAT form of FieldToSqlLiteral, because this
// result is only a piece of text and not a whole SQL expression.
TEST(ArgToSqlText, EscapingPerProvider) {
  const struct {
    Situation S;
    TArg Arg;
    const char* Out;
  } kCases[] = {
      {MySql, TArg::AnsiString("a\\b`c\"d'e"), "a\\\\b`c\"d''e"},
      {SqlServerIso, TArg::AnsiString("a\\b`c\"d'e"), "a\\b`c\"d''e"},
      {Jet, TArg::AnsiString("a\\b`c\"d'e"), "a\\b`c\"d''e"},
      {Undetected, TArg::AnsiString("O'Brien\\x"), "O''Brien\\x"},
      {MySql, TArg::Char('\\'), "\\\\"},
      {MySql, TArg::FromVariant(fw::Variant(std::string("x\"y"))), "x\"y"},
      // A text that looks like a date stays text here; only a date column normalises it.
      {MySql, TArg::AnsiString("31.12.2013"), "31.12.2013"},
      {MySql, TArg::PChar("31.12.2013 10:30:00"), "31.12.2013 10:30:00"},
      {MySql, TArg::AnsiString("12:00:00"), "12:00:00"},
      {SqlServerIso, TArg::ShortString("31.12.2013"), "31.12.2013"},
      {SqlServerGerman, TArg::AnsiString("31.12.2013"), "31.12.2013"},
      {MySql, TArg::FromVariant(fw::Variant(std::string("31.12.2013"))), "31.12.2013"},
      {MySql, TArg::WideString(u"31.12.2013"), "31.12.2013"},
  };
  for (const auto& C : kCases) {
    DialectState D(StateOf(C.S).Kind, StateOf(C.S).Iso);
    EXPECT_EQ(ArgToSqlText({C.Arg}, 0), C.Out) << NameOf(C.S) << ": " << C.Arg.Text;
  }
}

}  // namespace
