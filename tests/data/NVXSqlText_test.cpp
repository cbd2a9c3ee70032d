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

namespace {

using NVXQuery::ArgToSqlText;
using NVXQuery::TArg;

// Puts the process-wide dialect state into a known state and restores it afterwards.
class DialectState {
 public:
  DialectState(int Kind, int Iso) : Kind_(NVXQuery::CurrentProviderKind), Iso_(NVXQuery::IsoDateMode) {
    NVXQuery::CurrentProviderKind = Kind;
    NVXQuery::IsoDateMode = Iso;
  }
  ~DialectState() {
    NVXQuery::CurrentProviderKind = Kind_;
    NVXQuery::IsoDateMode = Iso_;
  }

 private:
  int Kind_;
  int Iso_;
};

// The provider situations that matter for the text functions.
enum Situation { MySql, SqlServerIso, SqlServerGerman, Jet, Undetected, UndetectedIso };
struct SituationState {
  int Kind;
  int Iso;
};
SituationState StateOf(Situation S) {
  switch (S) {
    case MySql: return {2, -1};
    case SqlServerIso: return {0, 1};
    case SqlServerGerman: return {0, 0};
    case Jet: return {1, -1};
    case Undetected: return {-1, -1};
    case UndetectedIso: return {-1, 1};
  }
  return {0, -1};
}
const char* NameOf(Situation S) {
  static const char* Names[] = {"MySQL", "SQL Server ISO", "SQL Server deutsch", "Jet", "unerkannt",
                                "unerkannt ISO"};
  return Names[S];
}

TEST(DateConversion, ActiveForMySqlAndNonGermanServersOnly) {
  constexpr struct {
    Situation S;
    bool Active;
  } kCases[] = {{MySql, true},      {SqlServerIso, true}, {SqlServerGerman, false},
                {Jet, false},       {Undetected, false},  {UndetectedIso, true}};
  for (const auto& C : kCases) {
    DialectState D(StateOf(C.S).Kind, StateOf(C.S).Iso);
    EXPECT_EQ(NVXQuery::DateConversionActive(), C.Active) << NameOf(C.S);
  }
}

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
  const std::string Saved = fw::FormatSettings.ShortDateFormat;
  fw::FormatSettings.ShortDateFormat = "mm/dd/yyyy";
  fw::TDateTime V = 0;
  std::string Error;
  try {
    V = NVXQuery::ParseDateText("12/31/2013");
  } catch (const fw::Exception& E) {
    Error = E.Message;
  }
  fw::FormatSettings.ShortDateFormat = Saved;
  EXPECT_EQ(Error, "");
  EXPECT_EQ(V, fw::EncodeDate(2013, 12, 31));
}

TEST(ParseDateText, RaisesConversionErrorWhenNothingFits) {
  for (const char* In : {"", "abc", "31.xx.2013", "2013-02-30", "5.13", "12/2013", "31. 12.2013x"}) {
    EXPECT_THROW(NVXQuery::ParseDateText(In), fw::EConvertError) << In;
  }
}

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
    ASSERT_GE(Parts.size(), static_cast<size_t>(C.N) + 1) << C.S;
    for (size_t I = 0; I < C.Parts.size(); ++I) EXPECT_EQ(Parts[I + 1], C.Parts[I]) << C.S << " part " << I + 1;
    // Parts after the filled ones stay empty.
    for (size_t I = C.Parts.size() + 1; I < Parts.size(); ++I) EXPECT_EQ(Parts[I], "") << C.S << " part " << I;
  }
}

TEST(SplitAtSeparator, BlankTextLeavesThePartsUntouched) {
  std::vector<std::string> Parts = {"x", "y"};
  EXPECT_EQ(NVXQuery::SplitAtSeparator(Parts, 10, "   ", "."), 0);
  EXPECT_EQ(Parts, (std::vector<std::string>{"x", "y"}));
}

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

TEST(TranslateFilterText, GermanBooleanWords) {
  const struct {
    const char* In;
    const char* Out;
  } kCases[] = {
      {"aktiv=wahr", "aktiv=TRUE"},
      {"x=Falsch OR y=WAHR", "x=FALSE OR y=TRUE"},
      {"name='Wahrmann'", "name='TRUEmann'"},
      {"betrag > 5", "betrag > 5"},
      {"", ""},
  };
  for (const auto& C : kCases) EXPECT_EQ(NVXQuery::TranslateFilterText(C.In), C.Out) << C.In;
}

TEST(TranslateSqlDialect, PerProviderKind) {
  const struct {
    const char* In;
    int Kind;
    const char* Out;
  } kCases[] = {
      {"SELECT [Name] FROM kunden.db WHERE ISNULL(x,0)=0", 2, "SELECT `Name` FROM kunden WHERE IFNULL(x,0)=0"},
      {"SELECT [Name] FROM kunden.db WHERE ISNULL(x,0)=0", 0, "SELECT [Name] FROM kunden WHERE ISNULL(x,0)=0"},
      {"SELECT [Name] FROM kunden.db WHERE ISNULL(x,0)=0", 1, "SELECT [Name] FROM kunden WHERE ISNULL(x,0)=0"},
      {"SELECT [Name] FROM kunden.db WHERE ISNULL(x,0)=0", -1, "SELECT [Name] FROM kunden WHERE ISNULL(x,0)=0"},
      {"SELECT * FROM t WHERE x=ISNULL(y,0)", 2, "SELECT * FROM t WHERE x=ISNULL(y,0)"},
      {"SELECT * FROM t WHERE a = isnull(y,0)", 2, "SELECT * FROM t WHERE a = IFNULL(y,0)"},
      {"SELECT * FROM kunden.db WHERE aktiv=WAHR", 1, "SELECT * FROM kunden WHERE aktiv=1"},
      {"SELECT * FROM k WHERE a=falsch AND b=True AND c=FALSE", 0, "SELECT * FROM k WHERE a=0 AND b=1 AND c=0"},
      {"select TrueValue from t", 2, "select 1Value from t"},
      {"SELECT * FROM KUNDEN.DB ORDER BY x", 0, "SELECT * FROM KUNDEN ORDER BY x"},
      {"SELECT * FROM kunden.db\r\nWHERE x=1", 2, "SELECT * FROM kunden\r\nWHERE x=1"},
      {"SELECT * FROM kunden.db", 2, "SELECT * FROM kunden.db"},
      {"", 2, ""},
  };
  for (const auto& C : kCases) {
    EXPECT_EQ(NVXQuery::TranslateSqlDialect(C.In, C.Kind), C.Out) << C.Kind << ": " << C.In;
  }
}

struct NamedThing {
  virtual ~NamedThing() = default;
};
struct TKundenListe : NamedThing {};

TEST(ArgToSqlText, EachArgumentKind) {
  DialectState D(0, -1);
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

TEST(ArgToSqlText, EscapingPerProvider) {
  const struct {
    Situation S;
    TArg Arg;
    const char* Out;
  } kCases[] = {
      {MySql, TArg::AnsiString("a\\b`c\"d'e"), "a\\\\b``c\"\"d''e"},
      {SqlServerIso, TArg::AnsiString("a\\b`c\"d'e"), "a\\b`c\"d''e"},
      {Jet, TArg::AnsiString("a\\b`c\"d'e"), "a\\b`c\"d''e"},
      {Undetected, TArg::AnsiString("O'Brien\\x"), "O''Brien\\x"},
      {MySql, TArg::Char('\\'), "\\\\"},
      {MySql, TArg::FromVariant(fw::Variant(std::string("x\"y"))), "x\"\"y"},
      // String kinds go through the date rewrite while date conversion is active; other kinds do not.
      {MySql, TArg::AnsiString("31.12.2013"), "2013-12-31"},
      {MySql, TArg::PChar("31.12.2013 10:30:00"), "2013-12-31 10:30:00"},
      {SqlServerIso, TArg::ShortString("31.12.2013"), "20131231"},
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
