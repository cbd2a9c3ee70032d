// Key searches, ranges and the single-record refresh of TNVXTable on both databases, with key
// values that look like SQL (GRP=NULL, x=)), like German dates and times, CHAR keys with leading
// zeros and float ranges: each search and delete must meet exactly the record the key names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/NVXQuery.h"
#include "data/NVXTable.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "tests/support/DbTest.h"
#include "tests/support/ProviderKindGuard.h"

using namespace NVXQuery;
using nvx_test::TTestDbKind;

namespace {

class TableKeys : public nvx_test::TDbTest {
 protected:
  void TearDown() override {
    Owner.reset();
    TDbTest::TearDown();
  }

  TNVXTable* NewTable(const std::string& TableName, const std::string& Keys) {
    auto* T = fw::Create<TNVXTable>(Owner.get());
    T->Name = "Tbl";
    T->SetConnectionString(Db->ConnectionString());
    T->SetTableName(TableName);
    T->SetIndexFieldNames(Keys);
    return T;
  }

  std::vector<std::string> Column(TNVXTable* T, const std::string& Field) {
    std::vector<std::string> R;
    for (T->First(); !T->Eof(); T->Next()) R.push_back(T->FieldByName(Field)->AsString());
    return R;
  }

  std::unique_ptr<fw::TComponent> Owner = std::make_unique<fw::TComponent>(nullptr);

 private:
  nvx_test::TProviderKindGuard<decltype(CurrentProviderKind)> Kind_{CurrentProviderKind};
};

INSTANTIATE_TEST_SUITE_P(Db, TableKeys, nvx_test::AllDbKinds, nvx_test::DbKindName);

TEST_P(TableKeys, KeysThatLookLikeNullTestsFindAndDeleteTheirOwnRecord) {
  Db->Exec("CREATE TABLE G (ID " + Db->IdentityColumn() + ", GRP VARCHAR(20))");
  for (const char* V : {"'GRP=NULL'", "NULL", "'x=)'", "'A'"})
    Db->Exec(std::string("INSERT INTO G (GRP) VALUES (") + V + ")");
  for (const char* Key : {"GRP=NULL", "x=)"}) {
    TNVXTable* T = NewTable("G", "GRP");
    T->NVXOpenByRange = true;  // the search has to go through the range's SQL
    T->SetActive(true);
    ASSERT_TRUE(T->FindKey({TArg::AnsiString(Key)})) << Key << ": " << T->CommandText();
    ASSERT_EQ(T->RecordCount(), 1) << T->CommandText();
    EXPECT_EQ(T->FieldByName("GRP")->AsString(), Key);
    T->Delete();
    EXPECT_EQ(Db->Scalar(std::string("SELECT COUNT(*) FROM G WHERE GRP='") + Key + "'").AsInt(), 0) << Key;
    delete T;
  }
  // The record whose key is NULL and the other one are still there.
  EXPECT_EQ(Db->Count("G"), 2);
  EXPECT_EQ(Db->Scalar("SELECT COUNT(*) FROM G WHERE GRP IS NULL").AsInt(), 1);
}

TEST_P(TableKeys, TextKeysThatLookLikeDatesStayText) {
  Db->Exec("CREATE TABLE D (ID " + Db->IdentityColumn() + ", TXT VARCHAR(20), DATUM DATE)");
  Db->Exec("INSERT INTO D (TXT, DATUM) VALUES ('02.01.2013', '2013-01-05')");
  Db->Exec("INSERT INTO D (TXT, DATUM) VALUES ('12:00:00', '2013-01-02')");
  Db->Exec("INSERT INTO D (TXT, DATUM) VALUES ('2013-01-02', '2013-01-03')");
  for (const char* Key : {"02.01.2013", "12:00:00"}) {
    TNVXTable* T = NewTable("D", "TXT");
    T->NVXOpenByRange = true;
    T->SetActive(true);
    ASSERT_TRUE(T->FindKey({TArg::AnsiString(Key)})) << Key << ": " << T->CommandText();
    EXPECT_EQ(Column(T, "TXT"), std::vector<std::string>{Key}) << T->CommandText();
    delete T;
  }
  // A date column still takes the German date on MySQL, where it is written in ISO form.
  if (GetParam() == TTestDbKind::MariaDb) {
    TNVXTable* T = NewTable("D", "DATUM");
    T->NVXOpenByRange = true;
    T->SetActive(true);
    ASSERT_TRUE(T->FindKey({TArg::AnsiString("02.01.2013")})) << T->CommandText();
    EXPECT_EQ(Column(T, "TXT"), std::vector<std::string>{"12:00:00"}) << T->CommandText();
    EXPECT_NE(T->CommandText().find("'2013-01-02'"), std::string::npos) << T->CommandText();
    // A time keeps its seconds.
    Db->Exec("CREATE TABLE U (ID " + Db->IdentityColumn() + ", UHR TIME)");
    Db->Exec("INSERT INTO U (UHR) VALUES ('12:00:00')");
    Db->Exec("INSERT INTO U (UHR) VALUES ('12:00:30')");
    TNVXTable* U = NewTable("U", "UHR");
    U->NVXOpenByRange = true;
    U->SetActive(true);
    ASSERT_TRUE(U->FindKey({TArg::AnsiString("12:00:30")})) << U->CommandText();
    EXPECT_EQ(Column(U, "ID"), std::vector<std::string>{"2"}) << U->CommandText();
  }
}

TEST_P(TableKeys, FloatRangesUseADecimalPoint) {
  Db->Exec("CREATE TABLE F (ID " + Db->IdentityColumn() + ", BETRAG DOUBLE)");
  for (const char* V : {"1", "1.5", "2", "2.5", "3"})
    Db->Exec(std::string("INSERT INTO F (BETRAG) VALUES (") + V + ")");
  TNVXTable* T = NewTable("F", "BETRAG");
  T->SetRange({TArg::Extended(1.5)}, {TArg::Extended(2.5)});
  EXPECT_EQ(Column(T, "ID"), (std::vector<std::string>{"2", "3", "4"})) << T->CommandText();
  T->SetRange({TArg::Extended(2.5)}, {TArg::Extended(2.5)});
  EXPECT_EQ(Column(T, "ID"), (std::vector<std::string>{"4"})) << T->CommandText();
}

TEST_P(TableKeys, TheKeptRecordOfARefreshIsFoundByItsCharKey) {
  Db->Exec("CREATE TABLE C (K CHAR(3) PRIMARY KEY, N INT)");
  Db->Exec("INSERT INTO C (K, N) VALUES ('007', 1)");
  Db->Exec("INSERT INTO C (K, N) VALUES ('7', 2)");
  Db->Exec("INSERT INTO C (K, N) VALUES ('008', 1)");
  TNVXTable* T = NewTable("C", "K");
  T->ExtraWhere = "N=1";
  T->SetActive(true);
  ASSERT_EQ(Column(T, "K"), (std::vector<std::string>{"007", "008"}));
  T->First();
  // The current record leaves the condition; the refresh keeps showing it alone.
  Db->Exec("UPDATE C SET N=3 WHERE K='007'");
  T->RefreshTable(true, true);
  ASSERT_EQ(T->RecordCount(), 1) << LastSql;
  EXPECT_EQ(T->FieldByName("K")->AsString(), "007");
  EXPECT_EQ(T->FieldByName("N")->AsInteger(), 3);
}

}  // namespace
