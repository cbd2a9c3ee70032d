// The providers cut and read SQL texts with the shared lexer: a comment, a MySQL backslash escape
// or a bracket inside a literal never splits a script or hides a table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/JetSql.h"
#include "framework/core/Exceptions.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ProviderKindGuard.h"
#include "tests/support/TestDatabases.h"

using namespace fw;
using nvx_test::TTestDbKind;

namespace {

using nvx_test::ErrorOf;

TEST(SqlScanners, AMySqlScriptIsSplitOnlyAtItsOwnSemicolons) {
  NVX_MARIADB_OR_SKIP(Db);
  Db->Exec("CREATE TABLE S (ID INT AUTO_INCREMENT PRIMARY KEY, N VARCHAR(40))");
  // The server receives 'O\'Brien; [x', so the escaped quote keeps the semicolon and the bracket
  // inside the literal. The first INSERT ends at the semicolon after the line break that closes
  // the # comment. MySQL takes -- as a comment only before white space, so 5--3 is 5 minus -3 and
  // stores 8.
  Db->Exec(
      "INSERT INTO S (N) VALUES ('O\\'Brien; [x') # it's; a note\n;"
      "/* one; two */ INSERT INTO S (N) VALUES (\"b;\\\"c\");\n"
      "INSERT INTO S (N) VALUES (5--3);\n"
      "-- done; that's all\n");
  std::vector<std::string> Rows;
  for (const auto& Row : Db->Query("SELECT N FROM S ORDER BY ID")) Rows.push_back(Row[0].AsString());
  EXPECT_EQ(Rows, (std::vector<std::string>{"O'Brien; [x", "b;\"c", "8"}));
}

class ScannersOnBoth : public testing::TestWithParam<TTestDbKind> {
 protected:
  nvx_test::TProviderKindGuard<decltype(AdoProviderKind)> Kind_{AdoProviderKind};
};

TEST_P(ScannersOnBoth, ACommentDoesNotHideTheSecondReadOfATable) {
  NVX_TEST_DATABASE_OR_SKIP(Db, GetParam());
  Db->Exec("CREATE TABLE TEILE (ID " + Db->IdentityColumn() + ", NAME VARCHAR(20), ELTERN INTEGER)");
  Db->Exec(
      "INSERT INTO TEILE (NAME, ELTERN) VALUES ('Auto', NULL);"
      "INSERT INTO TEILE (NAME, ELTERN) VALUES ('Rad', 1)");
  const auto Before = Db->Query("SELECT ID, NAME, ELTERN FROM TEILE ORDER BY ID");
  // The parent's ELTERN written into the child's row would change another record.
  for (const char* Sql : {
           "SELECT T.ID, T.NAME, P.ELTERN AS OBER FROM TEILE T /* the part's parent: */, TEILE P "
           "WHERE P.ID = T.ELTERN ORDER BY T.ID",
           "SELECT T.ID, T.NAME, P.ELTERN AS OBER FROM TEILE T -- the part's parent\n"
           "JOIN TEILE P ON P.ID = T.ELTERN ORDER BY T.ID",
       }) {
    SCOPED_TRACE(Sql);
    TADOQuery Q(nullptr);
    Q.SetConnectionString(Db->ConnectionString());
    Q.SQL.SetText(Sql);
    Q.Open();
    // Auto has no parent, so the join returns one row: Rad, with Auto's ELTERN (NULL) as OBER.
    Q.Last();
    Q.Edit();
    Q.FieldByName("OBER")->SetAsInteger(2);
    // TEILE is read under both T and P, so Post must refuse instead of choosing a record. The
    // comment with its lone apostrophe stands between the two names and must not hide the second
    // one. Cancel drops the edit before the table is compared with its first state.
    EXPECT_NE(ErrorOf([&] { Q.Post(); }).find("mehrfach"), std::string::npos);
    Q.Cancel();
    EXPECT_EQ(Db->Query("SELECT ID, NAME, ELTERN FROM TEILE ORDER BY ID"), Before);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, ScannersOnBoth, nvx_test::AllDbKinds, nvx_test::DbKindName);

TEST(SqlScanners, TheJetRewriteLeavesLiteralsNamesAndCommentsAlone) {
  struct TCase {
    const char* Jet;
    const char* Engine;
  };
  // TOP 2 moves to the end as LIMIT 2, while TOP 5, & and the # date inside the comment stay. In
  // the third case the doubled quote does not end the literal, so its & stays and the one outside
  // becomes ||; the date gains :00 for its seconds.
  for (const TCase& C : std::initializer_list<TCase>{
           {"SELECT TOP 2 N FROM T -- TOP 5 & #1/2/2013#\nORDER BY N",
            "SELECT N FROM T -- TOP 5 & #1/2/2013#\nORDER BY N LIMIT 2"},
           // The engine ends a -- comment only at a line feed.
           {"SELECT N FROM T -- note\r& 'x' + 'y'\r\nWHERE A = 1",
            "SELECT N FROM T -- note\r& 'x' + 'y'\r\nWHERE A = 1"},
           {"SELECT N & 'a''&' FROM T WHERE D = #2013-12-31 10:30#",
            "SELECT N || 'a''&' FROM T WHERE D = '2013-12-31 10:30:00'"},
       }) {
    SCOPED_TRACE(C.Jet);
    EXPECT_EQ(ado::TranslateJetSql(C.Jet), C.Engine);
  }
}

}  // namespace
