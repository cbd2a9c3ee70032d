// Parameters found in command texts, and the parameter list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/db/DatabaseError.h"
#include "framework/db/Params.h"

using namespace fw;

namespace {

// A colon starts a parameter only where a name or a quoted name follows outside quotes, brackets,
// backticks and #...#. Each one becomes a "?". A colon without a name stays, as in "@v:=1" or
// "12:30", and an unterminated quote runs to the end of the text. Outside quotes "::" is reduced
// to one colon; inside it is left alone.
TEST(ParseSqlParams, FindsNamesOutsideQuotedLiterals) {
  const struct {
    const char* Sql;
    const char* Marked;
    // One entry per "?", in order and with repeats, so that the nth name belongs to the nth
    // marker: ":A ... :B_2 ... :A" gives A, B_2, A.
    std::vector<std::string> Names;
  } Cases[] = {
      {"SELECT * FROM pos WHERE beleg=:ID", "SELECT * FROM pos WHERE beleg=?", {"ID"}},
      {"WHERE a=:A AND b=:B_2 OR c=:A", "WHERE a=? AND b=? OR c=?", {"A", "B_2", "A"}},
      {"WHERE name=':nicht' AND x=:ja", "WHERE name=':nicht' AND x=?", {"ja"}},
      {"WHERE name='O''Neil :x' AND y=:y", "WHERE name='O''Neil :x' AND y=?", {"y"}},
      {"WHERE \"Spalte :x\"=1 AND `a:b`=:p", "WHERE \"Spalte :x\"=1 AND `a:b`=?", {"p"}},
      {"SELECT [Zeit:Spalte] FROM t WHERE k=:Kunde", "SELECT [Zeit:Spalte] FROM t WHERE k=?", {"Kunde"}},
      {"WHERE t='12:30' AND u=12:30", "WHERE t='12:30' AND u=12:30", {}},
      {"WHERE d=#14:05:00# AND e=:E", "WHERE d=#14:05:00# AND e=?", {"E"}},
      {"SELECT 'a::b', c::d FROM t", "SELECT 'a::b', c:d FROM t", {}},
      {"WHERE x=:Gr\xF6\xDF"
       "e AND y=:\"mit Leer\"",
       "WHERE x=? AND y=?",
       {"Gr\xF6\xDF"
        "e",
        "mit Leer"}},
      {"WHERE x=:(", "WHERE x=:(", {}},
      {"WHERE x=:", "WHERE x=:", {}},
      {"WHERE name='unterminated :x", "WHERE name='unterminated :x", {}},
      {"WHERE path='C:\\daten\\' AND p=:P", "WHERE path='C:\\daten\\' AND p=?", {"P"}},
      {"SET @v:=1, w=:W", "SET @v:=1, w=?", {"W"}},
  };
  for (const auto& C : Cases) {
    const TParsedSql R = ParseSqlParams(C.Sql);
    EXPECT_EQ(R.Sql, C.Marked) << C.Sql;
    EXPECT_EQ(R.Names, C.Names) << C.Sql;
  }
}

TEST(ParseSqlParams, CommentsAndDialectLiteralsHoldNoParameters) {
  const struct {
    const char* Sql;
    // The dialect decides whether a backslash escapes a quote. In 'C:\' the literal ends at the
    // second quote in Standard, so :P is found. In MySql that quote is escaped, the literal runs
    // on to the end and :P is part of it. MySql also takes # as the start of a comment.
    TSqlDialect D;
    const char* Marked;
    std::vector<std::string> Names;
  } Cases[] = {
      {"SELECT * FROM t -- nur :Kunde\r\nWHERE k=:K",
       TSqlDialect::Standard,
       "SELECT * FROM t -- nur :Kunde\r\nWHERE k=?",
       {"K"}},
      {"SELECT /* :a */ x FROM t WHERE y=:b /* :c",
       TSqlDialect::Standard,
       "SELECT /* :a */ x FROM t WHERE y=? /* :c",
       {"b"}},
      {"WHERE n='O\\'Brien :x' AND y=:y", TSqlDialect::MySql, "WHERE n='O\\'Brien :x' AND y=?", {"y"}},
      {"WHERE n=\"a\\\" :x\" AND y=:y # :z", TSqlDialect::MySql, "WHERE n=\"a\\\" :x\" AND y=? # :z", {"y"}},
      // The same backslash ends a literal in the standard dialect.
      {"WHERE path='C:\\' AND p=:P", TSqlDialect::Standard, "WHERE path='C:\\' AND p=?", {"P"}},
      {"WHERE path='C:\\' AND p=:P", TSqlDialect::MySql, "WHERE path='C:\\' AND p=:P", {}},
  };
  for (const auto& C : Cases) {
    const TParsedSql R = ParseSqlParams(C.Sql, C.D);
    EXPECT_EQ(R.Sql, C.Marked) << C.Sql;
    EXPECT_EQ(R.Names, C.Names) << C.Sql;
  }
  TParams P;
  // The list's own parser skips comments as well, so B gets no entry.
  P.ParseSQL("SELECT * FROM t WHERE a=:A -- :B", true);
  ASSERT_EQ(P.Count(), 1);
  EXPECT_EQ(P[0].Name, "A");
}

TEST(Params, ParseSqlRebuildsTheListKeepingValues) {
  TParams P;
  P.CreateParameter("KundeNr", ftInteger, pdInput, 0, 17);
  P.CreateParameter("Alt", ftString, pdInput, 0, "weg");
  // Resets the flag, so that the later check sees only what ParseSQL did.
  P.SetModified(false);
  // Names match without regard to case, so :kundenr and :KundeNr share the existing entry, which
  // keeps its spelling and its 17. The text still gets three markers for two entries. Alt is
  // dropped because the text no longer names it.
  const std::string Sql = P.ParseSQL("SELECT * FROM t WHERE k=:kundenr AND n=:Name AND m=:KundeNr", true);
  EXPECT_EQ(Sql, "SELECT * FROM t WHERE k=? AND n=? AND m=?");
  ASSERT_EQ(P.Count(), 2);
  EXPECT_EQ(P[0].Name, "KundeNr");
  EXPECT_EQ(P[0].Value().AsInt(), 17);
  EXPECT_EQ(P[1].Name, "Name");
  // A new parameter starts as Empty, which is not the same as Null.
  EXPECT_TRUE(P[1].Value().IsEmpty());
  EXPECT_TRUE(P.Modified());
  P.SetModified(false);
  P.ParseSQL("SELECT :KundeNr, :Name", true);
  // The same names in the same order leave the list unmodified.
  EXPECT_FALSE(P.Modified());
  // Without DoCreate the list stays as it is.
  P.ParseSQL("SELECT :Anderer", false);
  EXPECT_EQ(P.Count(), 2);
}

TEST(Params, LookupAndValues) {
  TParams P;
  // A refers to the entry inside P, so it must not be used after Delete(0) removes that entry.
  TParam& A = P.AddParameter();
  A.Name = "Betrag";
  A.SetValue(1.5);
  // The type was never set; SetValue took it from the value.
  EXPECT_EQ(A.DataType, ftFloat);
  EXPECT_EQ(A.AsString(), "1,5");
  // Comparing addresses shows that the lookup returns the entry itself and not a copy.
  EXPECT_EQ(&P.ParamByName("BETRAG"), &A);
  // FindParam answers a missing name with a null pointer, while ParamByName throws.
  EXPECT_EQ(P.FindParam("fehlt"), nullptr);
  try {
    P.ParamByName("fehlt");
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message, "Parameter 'fehlt' nicht gefunden");
  }
  // A value with quotes and backslashes is kept byte for byte.
  const std::string Text = "O'Neil \\ \"x\" ;--";
  P.CreateParameter("Name", ftString, pdInput, 0).SetAsString(Text);
  EXPECT_EQ(P.ParamByName("Name").AsString(), Text);
  P.Delete(0);
  EXPECT_EQ(P.Count(), 1);
  EXPECT_THROW(P.Delete(5), EDatabaseError);
  TParams Q;
  Q.Assign(P);
  // Clearing the source after Assign proves that Q holds its own copy.
  P.Clear();
  ASSERT_EQ(Q.Count(), 1);
  EXPECT_EQ(Q[0].AsString(), Text);
}

}  // namespace
