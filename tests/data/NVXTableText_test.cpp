// The table's SQL texts and the change-log texts, built from settings alone (no database).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/NVXSqlText.h"
#include "data/NVXTable.h"
#include "data/NVXWriteBack.h"
#include "framework/core/DateTime.h"
#include "framework/core/Text.h"
#include "tests/support/ProviderKindGuard.h"

using namespace NVXQuery;

namespace {

// A name that holds ".db" in either letter case loses its last three characters, not the ".db"
// itself. So "x.dbf" becomes "x." and "a.db.old" becomes "a.db.", while a name without it comes
// back unchanged.
TEST(TableNames, BaseTableNameCutsThreeCharactersWhereverDbStands) {
  constexpr struct {
    const char* Name;
    const char* Base;
  } kCases[] = {{"KUNDEN", "KUNDEN"}, {"kunden.db", "kunden"}, {"KUNDEN.DB", "KUNDEN"},
                {"x.dbf", "x."},      {"a.db.old", "a.db."},   {"", ""}};
  for (const auto& C : kCases) EXPECT_EQ(BaseTableNameOf(C.Name), C.Base) << C.Name;
}

// Semicolon and comma both separate fields, and the result is joined with commas. Brackets already
// present are taken off before the flag decides whether to put them on, so "[A],[B]" does not
// become "[[A]],[[B]]". An empty list stays empty instead of turning into "[]".
TEST(IndexFields, FormattingWithAndWithoutBrackets) {
  constexpr struct {
    const char* Fields;
    bool Brackets;
    const char* Expected;
  } kCases[] = {
      {"NAME;ORT", true, "[NAME],[ORT]"}, {"NAME;ORT", false, "NAME,ORT"}, {"NAME", true, "[NAME]"}, {"", true, ""},
      {"[A],[B]", true, "[A],[B]"},       {"[A];[B]", false, "A,B"},       {"A,B", true, "[A],[B]"},
  };
  for (const auto& C : kCases)
    EXPECT_EQ(FormatIndexFields(C.Fields, C.Brackets), C.Expected) << C.Fields << " " << C.Brackets;
}

// TOP goes right after the leading SELECT, LIMIT goes at the end for MySQL, and an existing outer
// limit is replaced rather than doubled. A maximum of 0 takes the limit out. When a LIMIT is cut,
// the blank before it stays, so "FROM T limit 5" with 10 gives two blanks before LIMIT, and with 0
// the text ends in a blank. A statement that is not a SELECT passes unchanged.
TEST(RowLimit, ApplyMaxRecordsRewrites) {
  constexpr struct {
    const char* Sql;
    long long Max;
    TProviderKind Kind;
    const char* Expected;
  } kCases[] = {
      {"SELECT * FROM T", 100, pkSqlServer, "SELECT TOP 100 * FROM T"},
      {"SELECT TOP 100 * FROM T", 50, pkSqlServer, "SELECT TOP 50 * FROM T"},
      {"SELECT TOP 100 * FROM T", 0, pkSqlServer, "SELECT * FROM T"},
      {"select top 5 name from t", 10, pkJet, "SELECT TOP 10 name from t"},
      {"SELECT * FROM T", 0, pkSqlServer, "SELECT * FROM T"},
      {"SELECT * FROM KUNDEN", 500, pkJet, "SELECT TOP 500 * FROM KUNDEN"},
      // A TOP after " from " belongs to a sub-select and is not replaced.
      {"SELECT * FROM (SELECT TOP 5 * FROM T) X", 10, pkSqlServer, "SELECT TOP 10 * FROM (SELECT TOP 5 * FROM T) X"},
      {"UPDATE T SET A=1", 10, pkSqlServer, "UPDATE T SET A=1"},
      {"SELECT * FROM T limit 5", 10, pkMySql, "SELECT * FROM T  LIMIT 10"},
      {"SELECT * FROM T LIMIT 5", 0, pkMySql, "SELECT * FROM T "},
      {"SELECT * FROM KUNDEN", 500, pkMySql, "SELECT * FROM KUNDEN LIMIT 500"},
      {"SELECT * FROM KUNDEN", 0, pkMySql, "SELECT * FROM KUNDEN"},
  };
  for (const auto& C : kCases)
    EXPECT_EQ(ApplyMaxRecordsText(C.Sql, C.Max, C.Kind), C.Expected) << C.Sql << " / " << C.Max << " / " << C.Kind;
}

// The keywords are found after line breaks as well as blanks, and the white space around a
// replaced TOP shrinks to one blank. A "top", "limit" or "select" inside a literal does not count,
// nor does a LIMIT inside parentheses. After a trailing "-- alle" the LIMIT must start on a new
// line, because otherwise it would be part of the comment and have no effect.
TEST(RowLimit, KeywordsAfterAnyWhiteSpaceAndOutsideLiterals) {
  constexpr struct {
    const char* Sql;
    long long Max;
    TProviderKind Kind;
    const char* Expected;
  } kCases[] = {
      {"SELECT top 3\r\n a, b\r\nFROM t", 10, pkSqlServer, "SELECT TOP 10 a, b\r\nFROM t"},
      {"SELECT top 3\r\n a, b\r\nFROM t", 0, pkJet, "SELECT a, b\r\nFROM t"},
      {"SELECT\r\n*\r\nFROM t", 5, pkJet, "SELECT TOP 5 *\r\nFROM t"},
      {"SELECT TOP (3) a FROM t", 7, pkSqlServer, "SELECT TOP 7 a FROM t"},
      {"SELECT ' top 3 ' AS x FROM t", 7, pkSqlServer, "SELECT TOP 7 ' top 3 ' AS x FROM t"},
      {"SELECT *\r\nFROM t\r\nLIMIT 5", 10, pkMySql, "SELECT *\r\nFROM t\r\n LIMIT 10"},
      {"SELECT * FROM t WHERE n=' limit 3'", 10, pkMySql, "SELECT * FROM t WHERE n=' limit 3' LIMIT 10"},
      {"SELECT * FROM t WHERE x IN (SELECT y FROM u LIMIT 1)", 10, pkMySql,
       "SELECT * FROM t WHERE x IN (SELECT y FROM u LIMIT 1) LIMIT 10"},
      {"SELECT * FROM t -- alle", 10, pkMySql, "SELECT * FROM t -- alle\r\n LIMIT 10"},
      {"SELECT 'select' AS s", 10, pkSqlServer, "SELECT TOP 10 'select' AS s"},
      {"UPDATE t SET n='select'", 10, pkSqlServer, "UPDATE t SET n='select'"},
  };
  for (const auto& C : kCases)
    EXPECT_EQ(ApplyMaxRecordsText(C.Sql, C.Max, C.Kind), C.Expected) << C.Sql << " / " << C.Max << " / " << C.Kind;
  // HasRowLimit has to agree with the rewriting above about what a limit is: an outer TOP or LIMIT
  // after any white space counts, one in a literal or a sub-select does not.
  EXPECT_TRUE(HasRowLimit("SELECT *\r\nFROM t\r\nLIMIT 5", pkMySql));
  EXPECT_FALSE(HasRowLimit("SELECT * FROM t WHERE n=' limit 3'", pkMySql));
  EXPECT_TRUE(HasRowLimit("SELECT\r\nTOP 5 * FROM t", pkSqlServer));
  EXPECT_FALSE(HasRowLimit("SELECT * FROM (SELECT TOP 5 * FROM t) x", pkSqlServer));
}

// With a maximum of 1 the outer ORDER BY stays in the text, so "order by ID Desc" together with
// the limit fetches the row with the highest ID.
TEST(RowLimit, MaxRecordsTextWithTheGivenLimit) {
  constexpr struct {
    const char* Sql;
    TProviderKind Kind;
    const char* Expected;
  } kCases[] = {
      {"SELECT ID FROM KUNDEN order by ID Desc", pkSqlServer, "SELECT TOP 1 ID FROM KUNDEN order by ID Desc"},
      {"SELECT ID FROM KUNDEN order by ID Desc", pkMySql, "SELECT ID FROM KUNDEN order by ID Desc LIMIT 1"},
      {"SELECT * FROM T limit 5", pkMySql, "SELECT * FROM T  LIMIT 1"},
      {"SELECT * FROM T LIMIT 5", pkMySql, "SELECT * FROM T  LIMIT 1"},
      // A TOP of a sub-select is left to it.
      {"SELECT * FROM (SELECT TOP 5 * FROM T) X", pkSqlServer, "SELECT TOP 1 * FROM (SELECT TOP 5 * FROM T) X"},
  };
  for (const auto& C : kCases) EXPECT_EQ(ApplyMaxRecordsText(C.Sql, 1, C.Kind), C.Expected) << C.Sql;
}

// Unlike ApplyMaxRecordsText, ProviderSelectText respects a limit that is already there: TOP 3
// stays although the maximum is 500. Without one it adds the maximum in the provider's form, and
// for MySQL it also turns bracketed names into backticked ones. A maximum of 0 adds nothing.
TEST(RowLimit, ProviderStepKeepsALimitTheCallerWrote) {
  constexpr struct {
    const char* Sql;
    long long Max;
    TProviderKind Kind;
    const char* Expected;
  } kCases[] = {
      {"SELECT TOP 3 * FROM T", 500, pkSqlServer, "SELECT TOP 3 * FROM T"},
      {"SELECT * FROM T limit 3", 500, pkMySql, "SELECT * FROM T limit 3"},
      {"SELECT * FROM [T] ORDER BY [A]", 500, pkMySql, "SELECT * FROM `T` ORDER BY `A` LIMIT 500"},
      {"SELECT * FROM [T] ORDER BY [A]", 500, pkJet, "SELECT TOP 500 * FROM [T] ORDER BY [A]"},
      {"SELECT * FROM [T]", 0, pkUndetected, "SELECT * FROM [T]"},
  };
  for (const auto& C : kCases) EXPECT_EQ(ProviderSelectText(C.Sql, C.Max, C.Kind), C.Expected) << C.Sql;
}

// One row of the table below. Label is printed when a comparison fails, since the parts themselves
// have no short text form.
struct SelectCase {
  const char* Label;
  TSelectParts Parts;
  const char* Expected;
};

TEST(OpenSelect, ComposedTexts) {
  // Each case starts from a fresh TSelectParts for KUNDEN and sets just the parts it is about, so
  // everything else keeps its default value.
  auto Parts = [](auto Fill) {
    TSelectParts P;
    P.TableName = "KUNDEN";
    Fill(P);
    return P;
  };
  const SelectCase kCases[] = {
      {"plain", Parts([](TSelectParts&) {}), "SELECT * FROM KUNDEN"},
      {"db suffix", Parts([](TSelectParts& P) { P.TableName = "kunden.db"; }), "SELECT * FROM kunden"},
      {"index order", Parts([](TSelectParts& P) { P.OrderFields = FormatIndexFields("NAME;ORT", true); }),
       "SELECT * FROM KUNDEN ORDER BY [NAME],[ORT]"},
      {"master link", Parts([](TSelectParts& P) {
         // MasterKey is the column in this table and MasterFields names the parameter that
         // supplies the value, hence NAME=:KDNR. The link condition comes before ORDER BY and does
         // not depend on the order fields.
         P.MasterLink = true;
         P.MasterFields = "KDNR";
         P.MasterKey = "NAME";
         P.OrderFields = "[NAME],[ORT]";
       }),
       "SELECT * FROM KUNDEN WHERE NAME=:KDNR ORDER BY [NAME],[ORT]"},
      {"master and extra", Parts([](TSelectParts& P) {
         // Next to a master link the extra condition is put in parentheses and joined with
         // ExtraWhereJoin, so an OR inside it cannot regroup the link condition. Standing alone,
         // as in the next case, it gets no parentheses. The word WAHR is replaced by 1 on the way.
         P.MasterLink = true;
         P.MasterFields = "KDNR";
         P.MasterKey = "NR";
         P.ExtraWhere = "AKTIV=WAHR";
         P.ExtraWhereJoin = "OR";
       }),
       "SELECT * FROM KUNDEN WHERE NR=:KDNR OR (AKTIV=1)"},
      {"extra only", Parts([](TSelectParts& P) { P.ExtraWhere = "STATUS=1"; }), "SELECT * FROM KUNDEN WHERE STATUS=1"},
      {"joined override", Parts([](TSelectParts& P) {
         // With a join in the override, a bare column name could exist in both tables. The order
         // fields are therefore prefixed with SelectTableName: [NAME] becomes [A].[NAME].
         P.SelectOverride = "SELECT A.*, B.X FROM A left join B on A.K=B.K";
         P.SelectTableName = "A";
         P.OrderFields = "[NAME],[ORT]";
       }),
       "SELECT A.*, B.X FROM A left join B on A.K=B.K ORDER BY [A].[NAME],[A].[ORT]"},
      {"joined override, master", Parts([](TSelectParts& P) {
         // A SelectTableName of blanks counts as not given, and TableName takes its place as the
         // prefix. The master key is prefixed too but keeps its own spelling, so NR becomes [A].NR
         // and not [A].[NR].
         P.SelectOverride = "SELECT * FROM A join B on A.K=B.K";
         P.SelectTableName = " ";
         P.TableName = "A";
         P.MasterLink = true;
         P.MasterFields = "ID";
         P.MasterKey = "NR";
       }),
       "SELECT * FROM A join B on A.K=B.K WHERE [A].NR=:ID"},
      {"override without join", Parts([](TSelectParts& P) {
         // Without a join there is nothing to tell apart, so SelectTableName is set here but
         // leaves no trace in the text.
         P.SelectOverride = "SELECT * FROM V";
         P.SelectTableName = "A";
         P.OrderFields = "[NAME]";
       }),
       "SELECT * FROM V ORDER BY [NAME]"},
      {"no order", Parts([](TSelectParts& P) {
         // "<<" as the override means no ORDER BY at all, even though order fields are set. An
         // empty override would instead let the order fields through, as the earlier cases show.
         P.OrderFields = "[NAME]";
         P.OrderByOverride = "<<";
       }),
       "SELECT * FROM KUNDEN"},
      {"own order", Parts([](TSelectParts& P) {
         // Any other override takes the place of the order fields word for word, including DESC
         // and without added brackets.
         P.OrderFields = "[NAME]";
         P.OrderByOverride = "ORT DESC, NAME";
       }),
       "SELECT * FROM KUNDEN ORDER BY ORT DESC, NAME"},
  };
  for (const auto& C : kCases) EXPECT_EQ(ComposeSelectText(C.Parts), C.Expected) << C.Label;
}

// Composing and the provider step are run one after the other here. Names from the order fields
// end up in backticks, while the brackets inside the literal '[x]' belong to the data and must
// survive.
TEST(OpenSelect, MySqlTurnsBracketedNamesIntoBacktickedOnes) {
  TSelectParts P;
  P.TableName = "KUNDEN";
  P.ExtraWhere = "NAME<>'[x]'";
  P.OrderFields = "[NAME]";
  P.ProviderKind = pkMySql;
  EXPECT_EQ(ProviderSelectText(ComposeSelectText(P), 0, pkMySql),
            "SELECT * FROM KUNDEN WHERE NAME<>'[x]' ORDER BY `NAME`");
}

// Quote characters as the structure of a table with text columns NAME, ORT, STATUS gives them.
std::string QuoteOf(const std::string& Column, const std::string& Value) {
  // True marks a text column and false a number column. The lookup is by upper-case name, so the
  // keys of this map have to be in upper case.
  static const std::map<std::string, bool> kText = {
      {"NAME", true}, {"ORT", true}, {"NR", false}, {"ART", false}, {"MANDANT", false}};
  auto It = kText.find(fw::UpperCase(Column));
  // A column the map does not know is treated as text, except that the word NULL stays bare so
  // that it can become a NULL test.
  if (It == kText.end()) return Value == "NULL" ? "" : "'";
  // No quote character for a number column does not mean that the value goes into the text bare: a
  // value that is not a number is still quoted later, as the case "1 OR 1=1" in the range test
  // shows.
  return It->second ? "'" : "";
}

// Builds the common start of the range cases: table T, ordered by its own keys. Keys stays a raw
// list with semicolons, while OrderFields gets the bracketed form. FirstFieldName matters for an
// empty key list, where the condition falls back to ID.
TRangeSelect Range(const std::string& Keys, TProviderKind Kind = pkSqlServer) {
  TRangeSelect R;
  R.Select.TableName = "T";
  R.Select.OrderFields = FormatIndexFields(Keys, true);
  R.Select.ProviderKind = Kind;
  R.Keys.Keys = Keys;
  R.Keys.QuoteChar = QuoteOf;
  R.FirstFieldName = "ID";
  return R;
}

// Lo and Hi hold one value per key, in the order of the key list, and may be shorter than it. The
// relation of the two decides the form of the condition: equal values give "=", a DEL character at
// the end of Hi gives LIKE, and different values give BETWEEN.
struct RangeCase {
  const char* Label;
  TRangeSelect R;
  std::vector<std::string> Lo;
  std::vector<std::string> Hi;
  const char* Expected;
};

TEST(RangeSelect, ConditionsFromStartAndEndValues) {
  // The range arrives by value, so Fill changes a copy that belongs to one case alone.
  auto With = [](TRangeSelect R, auto Fill) {
    Fill(R);
    return R;
  };
  // DEL at the end of an upper value asks for everything that begins with the text before it.
  // Alone it matches everything, so the key then gets no condition.
  const std::string Del = "\x7F";
  // In a pattern the upper value counts: "a*b" plus DEL splits at the star into LIKE '%a%' AND
  // LIKE '%b%', and a tilde joins the parts with OR. A star with no parts around it is an ordinary
  // character. An empty value on a number column means IS NULL, on a text column it means =''. The
  // double blank after WHERE belongs to the equality and LIKE forms and is compared exactly;
  // BETWEEN has a single one.
  const RangeCase kCases[] = {
      {"integer key", Range("NR"), {"4711"}, {"4711"}, "SELECT * FROM T WHERE  ([NR]=4711) ORDER BY [NR]"},
      {"integer key, MySQL",
       Range("NR", pkMySql),
       {"4711"},
       {"4711"},
       "SELECT * FROM T WHERE  (`NR`=4711) ORDER BY `NR`"},
      // The value [x]'\] as ArgToSqlText escapes it for MySQL.
      {"brackets in a MySQL value stay",
       Range("NAME", pkMySql),
       {R"([x]''\\])"},
       {R"([x]''\\])"},
       R"(SELECT * FROM T WHERE  (`NAME`='[x]''\\]') ORDER BY `NAME`)"},
      {"text key", Range("NAME"), {"Meier"}, {"Meier"}, "SELECT * FROM T WHERE  ([NAME]='Meier') ORDER BY [NAME]"},
      {"pattern",
       Range("NAME"),
       {"Meier"},
       {"Meier" + Del},
       "SELECT * FROM T WHERE  ([NAME] LIKE 'Meier%') ORDER BY [NAME]"},
      {"DEL alone", Range("NAME"), {""}, {Del}, "SELECT * FROM T ORDER BY [NAME]"},
      {"star parts",
       Range("NAME"),
       {"a"},
       {"a*b" + Del},
       "SELECT * FROM T WHERE  ( ([NAME] LIKE '%a%') AND  ([NAME] LIKE '%b%')) ORDER BY [NAME]"},
      {"tilde parts",
       Range("NAME"),
       {"a"},
       {"a~b" + Del},
       "SELECT * FROM T WHERE  ( ([NAME] LIKE '%a%') OR  ([NAME] LIKE '%b%')) ORDER BY [NAME]"},
      {"star without parts",
       Range("NAME"),
       {""},
       {"*" + Del},
       "SELECT * FROM T WHERE  ([NAME] LIKE '*%') ORDER BY [NAME]"},
      {"between", Range("NR"), {"1"}, {"9"}, "SELECT * FROM T WHERE ([NR] BETWEEN 1 AND 9) ORDER BY [NR]"},
      {"between texts, NUL removed",
       Range("NAME"),
       {std::string("A\0", 2)},
       {"M"},
       "SELECT * FROM T WHERE ([NAME] BETWEEN 'A' AND 'M') ORDER BY [NAME]"},
      {"empty number is NULL", Range("NR"), {""}, {""}, "SELECT * FROM T WHERE  ([NR] IS NULL) ORDER BY [NR]"},
      {"NULL number", Range("NR"), {"NULL"}, {"NULL"}, "SELECT * FROM T WHERE  ([NR] IS NULL) ORDER BY [NR]"},
      {"empty text", Range("NAME"), {""}, {""}, "SELECT * FROM T WHERE  ([NAME]='') ORDER BY [NAME]"},
      {"number column, text value quoted",
       Range("NR"),
       {"1 OR 1=1"},
       {"1 OR 1=1"},
       "SELECT * FROM T WHERE  ([NR]='1 OR 1=1') ORDER BY [NR]"},
      {"two keys",
       Range("NAME;ORT"),
       {"Meier", "Bonn"},
       {"Meier", "Bonn"},
       "SELECT * FROM T WHERE  ([NAME]='Meier') AND  ([ORT]='Bonn') ORDER BY [NAME],[ORT]"},
      {"fewer values than keys",
       Range("NAME;ORT"),
       {"Meier"},
       {"Meier"},
       "SELECT * FROM T WHERE  ([NAME]='Meier') ORDER BY [NAME],[ORT]"},
      {"skip mandant",
       With(Range("MANDANT;NR"), [](TRangeSelect& R) { R.Keys.SkipMandant = true; }),
       {"1", "5"},
       {"1", "5"},
       "SELECT * FROM T WHERE  ([NR]=5) ORDER BY [MANDANT],[NR]"},
      {"art list",
       With(Range("ART"), [](TRangeSelect& R) { R.Keys.ArtList = "1,2,3"; }),
       {"7"},
       {"7"},
       "SELECT * FROM T WHERE  ([ART] IN (1,2,3) ) ORDER BY [ART]"},
      {"art list with range",
       With(Range("ART"), [](TRangeSelect& R) { R.Keys.ArtList = "1,2,3"; }),
       {"1"},
       {"5"},
       "SELECT * FROM T WHERE ([ART] BETWEEN 1 AND 5 OR ([ART] IN (1,2,3)) ) ORDER BY [ART]"},
      {"extra replaces",
       With(Range("NR"), [](TRangeSelect& R) { R.Keys.ExtraWhere = "<<STATUS=1"; }),
       {"4711"},
       {"4711"},
       "SELECT * FROM T WHERE (STATUS=1) ORDER BY [NR]"},
      {"extra joined",
       With(Range("NR"), [](TRangeSelect& R) { R.Keys.ExtraWhere = "STATUS=1"; }),
       {"4711"},
       {"4711"},
       "SELECT * FROM T WHERE (STATUS=1) AND ( ([NR]=4711)) ORDER BY [NR]"},
      {"extra, no key condition",
       With(Range("NAME"), [](TRangeSelect& R) { R.Keys.ExtraWhere = "STATUS=1"; }),
       {""},
       {Del},
       "SELECT * FROM T WHERE (STATUS=1) ORDER BY [NAME]"},
      {"joined view",
       With(Range("NR"),
            [](TRangeSelect& R) {
              // The prefix rule for joins applies to the key conditions as well as to the order,
              // so both parts name [T].[NR].
              R.Select.SelectOverride = "SELECT * FROM T join U on T.K=U.K";
              R.Select.SelectTableName = "T";
            }),
       {"1"},
       {"1"},
       "SELECT * FROM T join U on T.K=U.K WHERE  ([T].[NR]=1) ORDER BY [T].[NR]"},
      {"no keys, equal", Range(""), {"17"}, {"17"}, "SELECT * FROM T WHERE ID = 17"},
      {"no keys, between", Range(""), {"1"}, {"x"}, "SELECT * FROM T WHERE ID BETWEEN 1 AND 'x'"},
      {"own order",
       With(Range("NR"), [](TRangeSelect& R) { R.Select.OrderByOverride = "NAME"; }),
       {"1"},
       {"1"},
       "SELECT * FROM T WHERE  ([NR]=1) ORDER BY NAME"},
  };
  // SkipMandant drops the first key together with its value: from "1" and "5" only NR=5 remains,
  // while the order keeps both columns. ArtList replaces an equality by IN, but is added with OR
  // to a BETWEEN. An extra condition beginning with "<<" replaces the key conditions; otherwise
  // both are joined with AND. Without keys each value is judged on its own, so "1" stays bare and
  // "x" is quoted.
  for (const auto& C : kCases) EXPECT_EQ(RangeSelectText(C.R, C.Lo, C.Hi), C.Expected) << C.Label;
}

// An equals sign followed by ")" or by the whole word NULL becomes IS NULL, since a comparison
// with NULL is not true for any row. NULLWERT is a different word, and ">=" and "<=" are different
// operators, so they stay. Literals, bracketed names and comments are skipped. For MySQL a
// backslash keeps the literal open, which puts the first =NULL of 'a\'=NULL' inside it and leaves
// only the second one to be rewritten.
TEST(RangeSelect, NullTestsOnlyOutsideLiterals) {
  constexpr struct {
    const char* Sql;
    TProviderKind Kind;
    const char* Expected;
  } kCases[] = {
      {"WHERE ([NR]=) AND ([N]=NULL)", pkJet, "WHERE ([NR] IS NULL) AND ([N] IS NULL)"},
      {"WHERE ([GRP]='GRP=NULL')", pkJet, "WHERE ([GRP]='GRP=NULL')"},
      {"WHERE ([GRP]='x=)')", pkSqlServer, "WHERE ([GRP]='x=)')"},
      {R"(WHERE (`G`='a\'=NULL') AND (`H`=NULL))", pkMySql, R"(WHERE (`G`='a\'=NULL') AND (`H` IS NULL))"},
      {"WHERE (A=NULLWERT) AND (B>=NULL) AND (C<=) /* =NULL */", pkJet,
       "WHERE (A=NULLWERT) AND (B>=NULL) AND (C<=) /* =NULL */"},
      {"WHERE ([=NULL]=1)", pkSqlServer, "WHERE ([=NULL]=1)"},
      // The blank of " IS NULL" after a minus would make "--" a comment: left as it is.
      {"WHERE (x--=)", pkMySql, "WHERE (x--=)"},
  };
  for (const auto& C : kCases) EXPECT_EQ(WithNullTests(C.Sql, C.Kind), C.Expected) << C.Sql;
}

TEST(RangeSelect, TextKeysStayTextAndNumbersKeepTheirPoint) {
  // The guard is a named variable so that it lives until the end of the test. The kind is set both
  // here and in each Range call, and the two have to match.
  const nvx_test::TProviderKindGuard MySqlState(CurrentProviderKind, pkMySql);
  // Adds what the column structure would say: which columns can hold dates, and which take no
  // quotes.
  auto DateColumns = [](TRangeSelect R) {
    // FEHLT stands for a column that is not in the structure. It counts as a possible date column,
    // so its German date is still converted.
    R.Keys.MayHoldDates = [](const std::string& Column) { return Column == "DATUM" || Column == "FEHLT"; };
    // BETRAG has to be named here because QuoteOf does not know it and would quote it as text.
    // With no quotes its decimal comma becomes a point: "1,5" gives 1.5.
    R.Keys.QuoteChar = [](const std::string& Column, const std::string& Value) {
      return Column == "NR" || Column == "BETRAG" ? std::string() : QuoteOf(Column, Value);
    };
    return R;
  };
  const RangeCase kCases[] = {
      {"German date in a text column",
       DateColumns(Range("NAME", pkMySql)),
       {"02.01.2013"},
       {"02.01.2013"},
       "SELECT * FROM T WHERE  (`NAME`='02.01.2013') ORDER BY `NAME`"},
      {"time in a text column",
       DateColumns(Range("NAME", pkMySql)),
       {"12:00:00"},
       {"12:00:00"},
       "SELECT * FROM T WHERE  (`NAME`='12:00:00') ORDER BY `NAME`"},
      {"date column",
       DateColumns(Range("DATUM", pkMySql)),
       {"02.01.2013"},
       {"31.01.2013"},
       "SELECT * FROM T WHERE (`DATUM` BETWEEN '2013-01-02' AND '2013-01-31') ORDER BY `DATUM`"},
      {"unknown column",
       DateColumns(Range("FEHLT", pkMySql)),
       {"02.01.2013"},
       {"02.01.2013"},
       "SELECT * FROM T WHERE  (`FEHLT`='2013-01-02') ORDER BY `FEHLT`"},
      {"float range",
       DateColumns(Range("BETRAG", pkMySql)),
       {"1,5"},
       {"-2,25"},
       "SELECT * FROM T WHERE (`BETRAG` BETWEEN 1.5 AND -2.25) ORDER BY `BETRAG`"},
      {"key value GRP=NULL",
       DateColumns(Range("NAME", pkMySql)),
       {"GRP=NULL"},
       {"GRP=NULL"},
       "SELECT * FROM T WHERE  (`NAME`='GRP=NULL') ORDER BY `NAME`"},
      {"key value x=) on a number column",
       DateColumns(Range("NR", pkMySql)),
       {"x=)"},
       {"x=)"},
       "SELECT * FROM T WHERE  (`NR`='x=)') ORDER BY `NR`"},
      {"no keys, float", DateColumns(Range("", pkMySql)), {"1,5"}, {"1,5"}, "SELECT * FROM T WHERE ID = 1.5"},
  };
  // The same input "02.01.2013" stays as it is for NAME but becomes '2013-01-02' for DATUM, so the
  // column decides and not the look of the value. The bounds -2.25 and 1.5 are not put in order.
  // Key values such as "GRP=NULL" and "x=)" end up as quoted literals and must not be taken for
  // NULL tests.
  for (const auto& C : kCases) EXPECT_EQ(RangeSelectText(C.R, C.Lo, C.Hi), C.Expected) << C.Label;
  // The master form has to follow the same date rule as the range form, for text columns and for
  // date columns.
  EXPECT_EQ(MasterRangeSelectText(DateColumns(Range("NAME", pkMySql)), {"02.01.2013"}),
            "SELECT * FROM T WHERE  (`NAME`='02.01.2013') ORDER BY `NAME`");
  EXPECT_EQ(MasterRangeSelectText(DateColumns(Range("DATUM", pkMySql)), {"02.01.2013"}),
            "SELECT * FROM T WHERE  (`DATUM`='2013-01-02') ORDER BY `DATUM`");
}

// A master link means one exact value per key, so the signs with a special meaning in a range have
// none here: star and DEL stay in the literal, and "<<" stays in the extra condition. Quotes in a
// value must already be doubled by the caller, since O''Neil is taken over as it is. An empty
// number still becomes IS NULL.
TEST(RangeSelect, MasterRangeIsEqualityOnly) {
  auto With = [](TRangeSelect R, auto Fill) {
    Fill(R);
    return R;
  };
  // There is one list of values and no upper bound, which is why RangeCase does not fit.
  const struct {
    const char* Label;
    TRangeSelect R;
    std::vector<std::string> Values;
    const char* Expected;
  } kCases[] = {
      {"integer", Range("NR"), {"17"}, "SELECT * FROM T WHERE  ([NR]=17) ORDER BY [NR]"},
      {"text", Range("NAME"), {"O''Neil"}, "SELECT * FROM T WHERE  ([NAME]='O''Neil') ORDER BY [NAME]"},
      {"pattern has no meaning",
       Range("NAME"),
       {"a*b\x7F"},
       "SELECT * FROM T WHERE  ([NAME]='a*b\x7F') ORDER BY [NAME]"},
      {"empty number", Range("NR"), {""}, "SELECT * FROM T WHERE  ([NR] IS NULL) ORDER BY [NR]"},
      {"extra << kept literally",
       With(Range("NR"), [](TRangeSelect& R) { R.Keys.ExtraWhere = "<<X=1"; }),
       {"1"},
       "SELECT * FROM T WHERE (<<X=1) AND ( ([NR]=1)) ORDER BY [NR]"},
      {"no keys", Range(""), {"17"}, "SELECT * FROM T WHERE ID = 17"},
      {"MySQL", Range("NR", pkMySql), {"17"}, "SELECT * FROM T WHERE  (`NR`=17) ORDER BY `NR`"},
  };
  for (const auto& C : kCases) EXPECT_EQ(MasterRangeSelectText(C.R, C.Values), C.Expected) << C.Label;
}

TEST(RefreshText, SingleRecordCondition) {
  // The key comes as its complete literal; the cut looks for WHERE and ORDER BY as keywords only.
  constexpr struct {
    const char* Sql;
    const char* Literal;
    TProviderKind Kind;
    const char* Expected;
  } kCases[] = {
      {"SELECT * FROM T WHERE A=1 ORDER BY [ID]", "17", pkSqlServer, "SELECT * FROM T  WHERE [ID]=17"},
      {"SELECT * FROM T ORDER BY [ID]", "17", pkJet, "SELECT * FROM T  WHERE [ID]=17"},
      {"SELECT * FROM T", "'O''Neil'", pkSqlServer, "SELECT * FROM T WHERE [ID]='O''Neil'"},
      {"SELECT * FROM `T` where `A`=1", "-1.5", pkMySql, "SELECT * FROM `T`  WHERE `ID`=-1.5"},
      {"SELECT * FROM T", "'007'", pkSqlServer, "SELECT * FROM T WHERE [ID]='007'"},
      {"SELECT * FROM SOMEWHERE\r\nORDER\r\nBY [ID]", "1", pkJet, "SELECT * FROM SOMEWHERE\r\n WHERE [ID]=1"},
      {"SELECT * FROM T WHERE N='where' ORDER BY [ID]", "1", pkJet, "SELECT * FROM T  WHERE [ID]=1"},
      {"SELECT [order by] FROM T ORDER BY [ID]", "1", pkSqlServer, "SELECT [order by] FROM T  WHERE [ID]=1"},
      {"SELECT * FROM `T` LIMIT 500", "'007'", pkMySql, "SELECT * FROM `T`  WHERE `ID`='007'"},
  };
  // The text is cut at its first outer WHERE, ORDER BY or, for MySQL, LIMIT, and the key condition
  // is appended. The white space before the cut stays, which explains the double blank in most
  // results. The literal goes in unchanged: '007' keeps its quotes and with them its leading
  // zeros.
  for (const auto& C : kCases) EXPECT_EQ(SingleRecordText(C.Sql, "ID", C.Literal, C.Kind), C.Expected) << C.Sql;
}

// A number is an optional minus, digits and, if there is a point, digits on both sides of it. So
// "1." and ".5" are quoted, as is "1e5". NULL counts in capitals only. The comma of "1,5" is not
// converted at this level.
TEST(ValueRule, BareOnlyForEmptyNullAndNumbers) {
  constexpr struct {
    const char* V;
    const char* Expected;
  } kCases[] = {{"", ""},
                {"NULL", "NULL"},
                {"12", "12"},
                {"-3", "-3"},
                {"1.25", "1.25"},
                {"1,5", "'1,5'"},
                {"1.", "'1.'"},
                {"-", "'-'"},
                {".5", "'.5'"},
                {"null", "'null'"},
                {"1e5", "'1e5'"},
                {"x", "'x'"},
                {"1 OR 1=1", "'1 OR 1=1'"}};
  for (const auto& C : kCases) EXPECT_EQ(BareValueText(C.V), C.Expected) << C.V;
}

TEST(WriteBackText, StatementsBindTheirValuesAndFindTheRowAsItWasRead) {
  using fw::ado::TBindValue;
  // The length 6 has to be given, because a string built from the plain literal would end at the
  // NUL and lose the "x".
  const std::vector<TBindValue> Values = {{"NAME", fw::Variant("Meier"), fw::ftString},
                                          {"ORT", fw::Variant(std::string("K\xF6ln\0x", 6)), fw::ftString}};
  const TWriteStatement I = InsertStatement(pkSqlServer, "KUNDEN", Values);
  EXPECT_EQ(I.Sql, "INSERT INTO [KUNDEN] ([NAME],[ORT]) VALUES (?,?)");
  // The count is asserted first, since the next check reads the second parameter by its index.
  ASSERT_EQ(I.Params.size(), 2u);
  EXPECT_EQ(I.Params[1].Value.AsString(), std::string("K\xF6ln\0x", 6));  // the NUL byte travels as it is
  EXPECT_EQ(InsertStatement(pkMySql, "KUNDEN", Values).Sql, "INSERT INTO `KUNDEN` (`NAME`,`ORT`) VALUES (?,?)");

  // The changed ORT, found by the key as read and by ORT as read (NULL: IS NULL).
  const fw::ado::TRowWrite U =
      UpdateStatement(pkSqlServer, "KUNDEN", {{"ORT", fw::Variant("Bonn"), fw::ftString}},
                      {{"ID", fw::Variant(17LL), fw::ftInteger}}, {{"ORT", fw::Variant::Null(), fw::ftString}});
  // The three lists are the new values, the key as read and the changed columns as read. Requiring
  // the old value as well means that the UPDATE finds no row if someone else has changed ORT in
  // the meantime. An old value of NULL becomes IS NULL and takes no parameter, which leaves two:
  // "Bonn" and 17.
  EXPECT_EQ(U.Sql(), "UPDATE [KUNDEN] SET [ORT]=? WHERE [ID]=? AND [ORT] IS NULL");
  ASSERT_EQ(U.Params().size(), 2u);
  EXPECT_EQ(U.Params()[0].Value.AsString(), "Bonn");
  EXPECT_EQ(U.Params()[1].Value.AsInt(), 17);
  // The utf8mb4_bin collation makes the comparison sensitive to case, but it still ignores
  // trailing blanks. The appended "." turns them into inner characters: "Aachen " and "Aachen"
  // become "Aachen ." and "Aachen.", which differ.
  const fw::ado::TRowWrite M =
      UpdateStatement(pkMySql, "KUNDEN", {{"ORT", fw::Variant("Bonn"), fw::ftString}},
                      {{"MANDANT", fw::Variant(1LL), fw::ftInteger}, {"NR", fw::Variant("a`b"), fw::ftString}},
                      {{"ORT", fw::Variant("Aachen"), fw::ftString}});
  // A text as read is compared exactly: case and trailing blanks count.
  EXPECT_EQ(M.Sql(),
            "UPDATE `KUNDEN` SET `ORT`=? WHERE `MANDANT`=? AND `NR`=? AND CONVERT(CONCAT(`ORT`,'.') USING utf8mb4) "
            "COLLATE utf8mb4_bin=CONVERT(CONCAT(?,'.') USING utf8mb4) COLLATE utf8mb4_bin");
  // One new value, two key values and one old value. The backtick in "a`b" needs no escaping
  // because the value is bound and does not appear in the text.
  EXPECT_EQ(M.Params().size(), 4u);
  // A closing bracket within a name is doubled, because a single one would end the quoted name
  // early.
  EXPECT_EQ(DeleteStatement(pkSqlServer, "KUN]DEN", {{"ID", fw::Variant(17LL), fw::ftInteger}}).Sql(),
            "DELETE FROM [KUN]]DEN] WHERE [ID]=?");
}

// Only a query with a join yields a name, and it is the first table after FROM without its alias;
// a plain query gives an empty string. An opening parenthesis before the table is skipped, a tab
// or line break after FROM is as good as a blank, and a "from" inside a literal is passed over.
TEST(WriteBackText, DeleteTableNameOfAQuery) {
  constexpr struct {
    const char* Sql;
    const char* Name;
  } kCases[] = {
      {"SELECT * FROM POSITIONEN p join ARTIKEL a on p.ART=a.NR", "POSITIONEN"},
      {"SELECT *\r\nFROM POSITIONEN p join ARTIKEL a on p.ART=a.NR", "POSITIONEN"},
      {"SELECT * FROM (POSITIONEN p join ARTIKEL a on p.ART=a.NR)", "POSITIONEN"},
      {"SELECT * FROM POSITIONEN", ""},
      {"SELECT p.*, a.TEXT\r\nFROM beleg\r\nJOIN ARTIKEL a ON a.NR=beleg.ART", "beleg"},
      {"SELECT 'from x' FROM\tbeleg b JOIN a ON 1=1", "beleg"},
  };
  for (const auto& C : kCases) EXPECT_EQ(DeleteTableNameOf(C.Sql, pkSqlServer), C.Name) << C.Sql;
}

TEST(WriteBackText, BacktickRewriteLeavesLiteralsAlone) {
  constexpr struct {
    const char* Sql;
    const char* Expected;
  } kCases[] = {
      {"SELECT [A] FROM [T] WHERE [B]='[x]'", "SELECT `A` FROM `T` WHERE `B`='[x]'"},
      {"WHERE [B]='it''s [y]' AND [C]=1", "WHERE `B`='it''s [y]' AND `C`=1"},
      // Two backslashes are one escaped backslash: the quote after them ends the literal.
      {R"(WHERE [B]='a\\' AND [C]='\\'']')", R"(WHERE `B`='a\\' AND `C`='\\'']')"},
      // A backslash before a quote keeps the literal open, as the server reads it.
      {R"(WHERE [B]='a\' AND [C]=1)", R"(WHERE `B`='a\' AND [C]=1)"},
      {"WHERE [B]=\"[x]\" -- [c]\r\nAND [D]=1 /* [e] */", "WHERE `B`=\"[x]\" -- [c]\r\nAND `D`=1 /* [e] */"},
      {"SELECT [a`b], [c]]d], `[e]` FROM t", "SELECT `a``b`, `c]d`, `[e]` FROM t"},
  };
  // Renaming also translates the escapes: the doubled "]]" in [c]]d] becomes one "]", and the
  // backtick in [a`b] is doubled. A name already in backticks is left alone, brackets included. If
  // a literal is not closed, as after 'a\', the rest of the text counts as literal and stays
  // unchanged.
  for (const auto& C : kCases) EXPECT_EQ(BracketNamesToBackticks(C.Sql), C.Expected) << C.Sql;
}

// The cut falls directly before the keyword, so the blank in front of it remains in the result.
// Code that appends a condition afterwards has to expect it.
TEST(WriteBackText, CutBeforeWhereOrOrderBy) {
  EXPECT_EQ(CutBeforeWhere("SELECT * FROM T WHERE A=1 ORDER BY B", pkJet), "SELECT * FROM T ");
  EXPECT_EQ(CutBeforeWhere("SELECT * FROM T ORDER BY B", pkJet), "SELECT * FROM T ");
  EXPECT_EQ(CutBeforeWhere("SELECT * FROM T", pkJet), "SELECT * FROM T");
  // With the last argument set, WHERE is no longer a cut and only ORDER BY ends the text.
  EXPECT_EQ(CutBeforeWhere("SELECT * FROM T WHERE A=1 ORDER BY B", pkJet, true), "SELECT * FROM T WHERE A=1 ");
}

// The kind matters for literals: for MySQL the backslash in 'it\' where' escapes the quote, so
// that "where" still lies inside the literal and the cut falls at the next one. Without a matching
// keyword the text comes back whole.
TEST(WriteBackText, CutBeforeWhereFindsOnlyTheKeyword) {
  constexpr struct {
    const char* Sql;
    TProviderKind Kind;
    bool OrderByOnly;
    const char* Expected;
  } kCases[] = {
      // A name that contains the word, a literal, a comment and a quoted name hold no cut.
      {"SELECT SOMEWHERE FROM T ORDER BY NOWHERE", pkJet, false, "SELECT SOMEWHERE FROM T "},
      {"SELECT * FROM T ORDER BY [NOWHERE]", pkMySql, false, "SELECT * FROM T "},
      {"SELECT 'where' AS W FROM T WHERE A=1", pkJet, false, "SELECT 'where' AS W FROM T "},
      {"SELECT * FROM T -- where\r\nWHERE A=1", pkJet, false, "SELECT * FROM T -- where\r\n"},
      {"SELECT 'it\\' where' AS W FROM T WHERE A=1", pkMySql, false, "SELECT 'it\\' where' AS W FROM T "},
      {"SELECT 'x order by y' FROM T ORDER BY B", pkJet, true, "SELECT 'x order by y' FROM T "},
      // A WHERE or ORDER BY of a subquery stays; line breaks and blanks around the keywords count.
      {"SELECT * FROM (SELECT * FROM A WHERE X=1) Q\r\nWHERE Q.Y=2", pkJet, false,
       "SELECT * FROM (SELECT * FROM A WHERE X=1) Q\r\n"},
      {"SELECT * FROM (SELECT * FROM A WHERE X=1) Q", pkJet, false, "SELECT * FROM (SELECT * FROM A WHERE X=1) Q"},
      {"SELECT * FROM T\r\norder  by B", pkMySql, false, "SELECT * FROM T\r\n"},
      {"SELECT * FROM T WHERE A=1", pkJet, true, "SELECT * FROM T WHERE A=1"},
  };
  for (const auto& C : kCases) EXPECT_EQ(CutBeforeWhere(C.Sql, C.Kind, C.OrderByOnly), C.Expected) << C.Sql;
}

// ---- change log ----------------------------------------------------------------------------

class ChangeLogText : public ::testing::Test {
 protected:
  // The three texts are shared state outside the fixture that the entry functions read, so they
  // have to be set before any entry is built. Now is fixed, which makes the expected entries
  // exact.
  void SetUp() override {
    ChangeLogUser = "Meier";
    ChangeLogPlace = "PC7";
    ChangeLogPlaceDetail = "Kasse";
    Now = fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 0);
  }
  // Cleared again so that no later test in the same program finds this user or place in its
  // entries.
  void TearDown() override {
    ChangeLogUser.clear();
    ChangeLogPlace.clear();
    ChangeLogPlaceDetail.clear();
  }
  fw::TDateTime Now = 0;
};

// The markers give the log its structure: "#~#" ends the creation entry and "#@#" opens the items
// of a change. The short change has no marker, so trimming finds no items to remove in it. The
// overflow entry takes the form of a creation entry because it becomes the new start of the log.
TEST_F(ChangeLogText, Entries) {
  EXPECT_EQ(ChangeLogCreateEntry(Now), "14:05:09 create by Meier on PC7 Kasse#~#");
  EXPECT_EQ(ChangeLogChangeHeader(Now), "\r\n02.01.2013 14:05:09 change by Meier on PC7 Kasse#@#");
  EXPECT_EQ(ChangeLogShortChange(Now), "\r\n02.01.2013 14:05:09 change by Meier on PC7 Kasse");
  EXPECT_EQ(ChangeLogClearOverflow(Now), "14:05:09 clear overflow by Meier on PC7 Kasse#~#");
  // With the texts empty, the fixed words and their blanks remain. An empty place adds no blank
  // before the detail, so the entry reads "on Kasse".
  ChangeLogUser.clear();
  ChangeLogPlace.clear();
  ChangeLogPlaceDetail.clear();
  EXPECT_EQ(ChangeLogCreateEntry(Now), "14:05:09 create by  on #~#");
  ChangeLogPlaceDetail = "Kasse";
  EXPECT_EQ(ChangeLogCreateEntry(Now), "14:05:09 create by  on Kasse#~#");
}

// With the first argument true, the previous text is dropped instead of being extended, and no
// field values are needed.
TEST_F(ChangeLogText, InsertReplacesWhateverTheColumnHeld) {
  std::string Text;
  ASSERT_TRUE(ComposeChangeLog(true, "old history", {}, false, Now, Text));
  EXPECT_EQ(Text, "14:05:09 create by Meier on PC7 Kasse#~#");
}

TEST_F(ChangeLogText, EditAppendsChangedFieldsInOrder) {
  // The values are name, memo flag, Boolean flag, old text and new text. A memo is logged by name
  // alone, which keeps long texts out of the log. NAME is unchanged and leaves no item. Without
  // its minus the old "-1" of AKTIV equals "1", so that is no change either.
  const std::vector<TChangeLogValue> Fields = {
      {"NAME", false, false, "Meier", "Meier"},
      {"ORT", false, false, "K\xF6ln", "Bonn"},
      {"MEMO", true, false, "a", "b"},
      {"AKTIV", false, true, "-1", "1"},  // the first "-" does not count for Booleans
      {"GESPERRT", false, true, "False", "True"},
      {"PLZ", false, false, "", "53111"},  // NULL before
  };
  std::string Text;
  ASSERT_TRUE(ComposeChangeLog(false, "09:00:00 create by X on #~#", Fields, false, Now, Text));
  EXPECT_EQ(Text,
            "09:00:00 create by X on #~#\r\n02.01.2013 14:05:09 change by Meier on PC7 Kasse#@#"
            "ORT:K\xF6ln->Bonn;MEMO;GESPERRT:False->True;PLZ:->53111;#@@#");
}

// UPDATE, SELEKT and the log column itself are left out even though their values differ. The call
// still succeeds and writes a header, but without items the closing "#@@#" is missing too.
// Trimming must therefore cope with an opening marker that has no end of its own.
TEST_F(ChangeLogText, FieldsThatNeverCountLeaveAHeaderWithoutItems) {
  const std::vector<TChangeLogValue> Fields = {
      {"UPDATE", false, false, "1", "2"},
      {"SELEKT", false, false, "", "X"},
      {"NVX_CHANGE_LOG", true, false, "a", "b"},
      {"update", false, false, "1", "1"},
  };
  std::string Text;
  ASSERT_TRUE(ComposeChangeLog(false, "start", Fields, false, Now, Text));
  EXPECT_EQ(Text, "start\r\n02.01.2013 14:05:09 change by Meier on PC7 Kasse#@#");
}

TEST_F(ChangeLogText, EditInTheSecondOfCreation) {
  const std::string Created = ChangeLogCreateEntry(Now);
  const std::vector<TChangeLogValue> Fields = {{"ORT", false, false, "A", "B"}};
  // The preset text shows that a refused entry leaves the output argument alone.
  std::string Text = "untouched";
  EXPECT_FALSE(ComposeChangeLog(false, Created, Fields, false, Now, Text));
  EXPECT_EQ(Text, "untouched");
  // The flag before Now forces the entry that was refused above, where the log was just the
  // creation entry of the same second.
  ASSERT_TRUE(ComposeChangeLog(false, Created, Fields, true, Now, Text));
  EXPECT_EQ(Text, Created + ChangeLogChangeHeader(Now) + "ORT:A->B;#@@#");
}

// A change entry with Items characters of details.
std::string Change(char Fill, std::size_t Items) {
  // The parentheses matter: with braces the string would hold two characters instead of Items
  // copies of Fill. The fixed text takes 45 characters, so 9000 items make an entry of 9045.
  return "\r\n01.01.2013 10:00:00 change by U on P#@#" + std::string(Items, Fill) + "#@@#";
}

// The trimming loop as written down for the column: each pass removes the first item block.
std::string ReferenceTrim(std::string L, fw::TDateTime Now) {
  // Pos counts from 1 and gives 0 for a marker that is not found, which is why the loop asks for A
  // > 0.
  int A = fw::Pos("#@#", L), B = fw::Pos("#@@#", L), Passes = 0;
  // A closing marker that stands before the first opening one ends the loop, since there is no
  // block to cut between them.
  while (A > 0 && A < B && L.size() > 60000 && Passes < 50000) {
    // The 4 skips "#@@#" itself, so the header stays without its markers. The rest is limited to
    // 120000 characters, and whatever lies beyond is lost in the same pass.
    L = fw::Copy(L, 1, A - 1) + fw::Copy(L, B + 4, 120000);
    A = fw::Pos("#@#", L);
    B = fw::Pos("#@@#", L);
    ++Passes;
  }
  // The marker is three characters long and Pos gives its first one, so +3 keeps one character
  // more than the creation entry. If there is no marker, Pos is 0 and the first three characters
  // remain.
  if (L.size() > 60000) L = fw::Copy(L, 1, fw::Pos("#~#", L) + 3) + ChangeLogShortChange(Now);
  if (L.size() > 60000) L = ChangeLogClearOverflow(Now);
  return L;
}

TEST_F(ChangeLogText, TrimmingDropsTheOldestDetailsFirst) {
  const std::string Created = "08:00:00 create by U on P#~#";
  std::string L = Created;
  // Eight entries of 9045 characters and 28 for the creation make 72388. Each pass removes 9007,
  // the items and their two markers: 63381 is still over 60000, 54374 is not. So exactly the
  // blocks of a and b go.
  for (char C : std::string("abcdefgh")) L += Change(C, 9000);
  ASSERT_GT(L.size(), 60000u);
  std::string T = TrimChangeLog(L, Now);
  EXPECT_LE(T.size(), 60000u);
  // The two oldest entries keep their headers only; the newer ones keep their items.
  EXPECT_EQ(T.find(std::string(9000, 'a')), std::string::npos);
  EXPECT_EQ(T.find(std::string(9000, 'b')), std::string::npos);
  EXPECT_NE(T.find(std::string(9000, 'c')), std::string::npos);
  EXPECT_NE(T.find(std::string(9000, 'h')), std::string::npos);
  const std::string Start =
      Created + "\r\n01.01.2013 10:00:00 change by U on P\r\n01.01.2013 10:00:00 change by U on P\r\n";
  // Comparing the first characters proves that both headers remain in place, without markers and
  // directly followed by the third entry.
  EXPECT_EQ(T.compare(0, Start.size(), Start), 0);
  EXPECT_EQ(T, ReferenceTrim(L, Now));
}

// Removing the one small block does not help here, so the middle is given up. "#~#" begins at
// character 26, and 26 + 3 = 29 characters are kept: the 28 of the creation entry and the "\r"
// after it.
TEST_F(ChangeLogText, HistoryTooLongWithoutDetailsKeepsCreationAndShortEntry) {
  const std::string Created = "08:00:00 create by U on P#~#";
  std::string L = Created + "\r\n" + std::string(70000, 'x') + Change('c', 10);
  EXPECT_EQ(TrimChangeLog(L, Now), Created + "\r" + ChangeLogShortChange(Now));
}

// In the first log "#~#" begins at character 70001, so keeping the text up to it leaves 70004
// characters. That is still over the limit, and the overflow entry replaces everything.
TEST_F(ChangeLogText, StillTooLongAfterwardsTheWholeHistoryIsReplaced) {
  // The creation entry itself lies beyond the limit.
  EXPECT_EQ(TrimChangeLog(std::string(70000, 'z') + "#~#" + Change('c', 10), Now), ChangeLogClearOverflow(Now));
  // Without a creation entry the first three characters stand for it.
  EXPECT_EQ(TrimChangeLog(std::string(70000, 'z'), Now), "zzz" + ChangeLogShortChange(Now));
}

// Below the limit nothing is touched, not even item blocks that could be cut.
TEST_F(ChangeLogText, ShortLogsStayAsTheyAre) {
  std::string L = "08:00:00 create by U on P#~#" + Change('q', 100);
  EXPECT_EQ(TrimChangeLog(L, Now), L);
}

TEST_F(ChangeLogText, TrimmingMatchesTheLiteralLoopOnAwkwardLogs) {
  // Markers inside values, markers formed across a cut, entries without items, long rests.
  std::vector<std::string> Logs;
  const std::string Created = "08:00:00 create by U on P#~#";
  Logs.push_back(Created + Change('a', 30000) + "\r\nheader only#@#" + Change('b', 31000));
  // The cut joins the "#" before the block with the "@#" after it to a new "#@#". It stays in the
  // text, because 46 characters are left and the loop has already ended.
  Logs.push_back(Created + "\r\nx on #" + "#@#" + std::string(61000, 'v') + "#@@#@#" + "rest#@@#");
  Logs.push_back(Created + "\r\nx on P#@#items with #@# inside#@@#" + Change('c', 62000));
  // Here the rest after the first block is 130055 characters long. Copying at most 120000 of them
  // drops the last entry completely.
  Logs.push_back(Created + "#@#" + std::string(200000, 'w') + "#@@#" + std::string(130000, 'r') + Change('d', 10));
  // The closing marker comes first, so no block is cut. There is no creation marker either, and
  // the result begins with the first three characters, "#@@".
  Logs.push_back("#@@#" + std::string(61000, 'y') + "#@#tail");
  std::string Many = Created;
  // Each entry has 75 characters, and the first pass limits the rest to 120000, which is 1600
  // entries. Even with all their items gone, the headers add up to 60866 characters, so this log
  // also ends as creation and short entry.
  for (int I = 0; I < 2000; ++I) Many += Change(static_cast<char>('a' + I % 26), 30);
  Logs.push_back(Many);
  for (const auto& L : Logs) EXPECT_EQ(TrimChangeLog(L, Now), ReferenceTrim(L, Now)) << L.substr(0, 60);
}

// The parts are joined by underscores, and a negative user number keeps its sign. At midnight the
// time is left out, so a reader of the marker cannot count on finding one.
TEST(InsertMarker, UserDateTimeAndTicks) {
  fw::TDateTime Now = fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 0);
  EXPECT_EQ(InsertMarkerText(7, Now, 123456789UL), "7_02.01.2013 14:05:09_123456789");
  EXPECT_EQ(InsertMarkerText(-1, fw::EncodeDate(2013, 1, 2), 5UL), "-1_02.01.2013_5");
}

}  // namespace
