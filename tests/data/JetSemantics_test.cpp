// The components on the embedded engine behave as on Jet: texts compare ignoring the case, the
// German date literals they write find the stored dates, and the file stays an ordinary database
// for the sqlite3 tool.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/NVXQuery.h"
#include "data/NVXSqlText.h"
#include "data/NVXTable.h"
#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/TestSqliteTool.h"

using namespace NVXQuery;

namespace {

class JetSemantics : public testing::Test {
 protected:
  void SetUp() override {
    Kind_ = CurrentProviderKind;
    fw::SetProgramFolder(Db.Folder());
    Db.Exec(
        "CREATE TABLE BELEGE (ID COUNTER PRIMARY KEY, NAME TEXT(40), DATUM DATETIME);"
        "CREATE INDEX IX_DATUM ON BELEGE (DATUM); CREATE INDEX IX_NAME ON BELEGE (NAME);"
        "INSERT INTO BELEGE (NAME, DATUM) VALUES ('Apfel', '02.01.2013');"
        "INSERT INTO BELEGE (NAME, DATUM) VALUES ('Birne', '2013-01-03 10:30:00');"
        "INSERT INTO BELEGE (NAME, DATUM) VALUES ('apfelmus', '04.01.2013')");
  }
  void TearDown() override {
    fw::SetProgramFolder("");
    CurrentProviderKind = Kind_;
  }

  nvx_test::TTempJetDatabase Db;
  TProviderKind Kind_ = pkSqlServer;
};

TEST_F(JetSemantics, QueryFindsTextsWhateverTheirCase) {
  TNVXQuery Q(nullptr);
  Q.SetConnectionString(Db.ConnectionString());
  Q.SQL.SetText("SELECT NAME FROM BELEGE WHERE NAME = 'APFEL' OR NAME LIKE 'APFELM%' ORDER BY NAME");
  Q.OpenQuery();
  ASSERT_EQ(Q.RecordCount(), 2);
  EXPECT_EQ(Q.FieldByName("NAME")->AsString(), "Apfel");
  Q.Next();
  EXPECT_EQ(Q.FieldByName("NAME")->AsString(), "apfelmus");
}

TEST_F(JetSemantics, TableFindsADateKeyThroughItsGermanLiteralAndPostsTheStoredForm) {
  TNVXTable T(nullptr);
  T.Name = "Tbl";
  T.SetConnectionString(Db.ConnectionString());
  T.SetTableName("BELEGE");
  T.IndexName = "IX_DATUM";
  T.NVXOpenByRange = true;
  T.SetActive(true);
  ASSERT_TRUE(T.FindKey({TArg::AnsiString("03.01.2013 10:30:00")}));
  EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Birne");
  ASSERT_TRUE(T.FindKey({TArg::AnsiString("02.01.2013")}));
  EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Apfel");
  // The key went into the SELECT as the German literal the components write for Jet.
  EXPECT_NE(T.CommandText().find("'02.01.2013'"), std::string::npos) << T.CommandText();
  T.SetRange({TArg::AnsiString("02.01.2013")}, {TArg::AnsiString("03.01.2013 23:59:59")});
  EXPECT_EQ(T.RecordCount(), 2);

  T.Edit();
  T.FieldByName("DATUM")->SetAsDateTime(fw::EncodeDate(2013, 2, 1));
  T.Post();
  // What the table wrote is the stored form the sqlite3 tool compares correctly.
  T.SetActive(false);
  int Rc = -1;
  EXPECT_EQ(nvx_test::RunSqliteTool(Db.Path(),
                                    "SELECT NAME FROM BELEGE WHERE DATUM >= '2013-01-04' ORDER BY DATUM;\n"
                                    "PRAGMA integrity_check;\n",
                                    &Rc),
            "apfelmus\nApfel\nok\n");
  EXPECT_EQ(Rc, 0);
}

}  // namespace
