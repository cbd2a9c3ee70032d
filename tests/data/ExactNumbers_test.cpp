// DECIMAL and BIGINT UNSIGNED values keep every digit end to end: read into the table and the
// query, shown, written back by an edit of another column, and used to find their row again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/NVXQuery.h"
#include "data/ado_layer/AdoDataSet.h"
#include "data/NVXTable.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/FieldConvert.h"
#include "tests/support/TestDatabases.h"

using namespace NVXQuery;
using nvx_test::TTestDbKind;

namespace {

// Each test runs once for each database kind. The helpers hide the differences in SQL, and the
// tests ask MySql() where the kinds hold different values.
class ExactNumbers : public testing::TestWithParam<TTestDbKind> {
 protected:
  void SetUp() override {
    std::string Why;
    Db = nvx_test::OpenTestDatabase(GetParam(), Why);
    if (!Db) {
      // In CI a missing database is a failure; elsewhere the test is skipped with the reason.
      if (nvx_test::InCi()) FAIL() << "MariaDB-Test: " << Why;
      // The literal is split because the "b" would be read as part of the hex escape before it.
      GTEST_SKIP() << "MariaDB-Test \xC3\xBC"
                      "bersprungen: "
                   << Why;
    }
    Folder = std::make_unique<nvx_test::TTempFolder>();
    fw::SetProgramFolder(Folder->Path());
    Owner = std::make_unique<fw::TComponent>(nullptr);
    Owner->Name = "Form1";
  }
  void TearDown() override {
    // Goes first: components still owned by it are deleted while their database exists.
    Owner.reset();
    Db.reset();
  }
  bool MySql() const { return GetParam() == TTestDbKind::MariaDb; }
  // The column's value as the database itself writes it as text.
  std::string Stored(const std::string& Column, const std::string& Table, const std::string& Where) {
    // The cast is done by the database, so the digits reach the test as text and do not pass
    // through a double on the way.
    const std::string Expr = MySql() ? "CAST(" + Column + " AS CHAR)" : "CAST(" + Column + " AS TEXT)";
    return fw::VarToStr(Db->Scalar("SELECT " + Expr + " FROM " + Table + " WHERE " + Where));
  }
  // Opens the same rows as a table or as a query, in the same order, behind their common base
  // class. The result belongs to Owner unless the caller deletes it.
  fw::TCustomADODataSet* Open(bool AsTable, const std::string& Table, const std::string& Order) {
    if (AsTable) {
      auto* T = fw::Create<TNVXTable>(Owner.get());
      T->Name = "Tbl";
      T->SetConnectionString(Db->ConnectionString());
      T->SetTableName(Table);
      T->SetIndexFieldNames(Order);
      // Opening comes last, as it needs the connection, the table name and the order set above.
      T->SetActive(true);
      return T;
    }
    auto* Q = fw::Create<TNVXQuery>(Owner.get());
    Q->Name = "Qry";
    Q->SetConnectionString(Db->ConnectionString());
    Q->SQL.SetText("SELECT * FROM " + Table + " ORDER BY " + Order);
    Q->OpenQuery();
    return Q;
  }

  std::unique_ptr<nvx_test::TTestDatabase> Db;
  std::unique_ptr<nvx_test::TTempFolder> Folder;
  std::unique_ptr<fw::TComponent> Owner;
};

// Stored has the point of the database, Shown the comma of the display.
struct TExact {
  const char* Column;
  const char* Stored;  // as the database writes it
  const char* Shown;   // AsString
};

TEST_P(ExactNumbers, AnEditOfAnotherColumnFindsTheRowAndKeepsEveryDigit) {
  // FEIN has more decimals than a currency value shows; on MySQL BETRAG has more digits than a
  // double holds and the key is above the signed 64-bit range. The embedded engine itself keeps a
  // DECIMAL as a double, so it gets values a double holds.
  std::vector<TExact> Cases;
  if (MySql()) {
    Db->Exec(
        "CREATE TABLE ZAHLEN (NR BIGINT UNSIGNED NOT NULL PRIMARY KEY, BETRAG DECIMAL(20,4), "
        "FEIN DECIMAL(14,6), ORT VARCHAR(40))");
    // The two keys are 2^64-1 and 2^64-2. As doubles both would be 2^64, so a search for the row
    // through a double could not tell them apart.
    Db->Exec("INSERT INTO ZAHLEN VALUES (18446744073709551615, 1234567890123456.1234, 12345678.123456, 'Bonn')");
    Db->Exec("INSERT INTO ZAHLEN VALUES (18446744073709551614, -0.5, 0.000001, 'Bonn')");
    Cases = {{"NR", "18446744073709551615", "18446744073709551615"},
             {"BETRAG", "1234567890123456.1234", "1234567890123456,1234"},
             {"FEIN", "12345678.123456", "12345678,123456"}};
  } else {
    Db->Exec(
        "CREATE TABLE ZAHLEN (NR INTEGER NOT NULL PRIMARY KEY, BETRAG DECIMAL(20,4), "
        "FEIN DECIMAL(14,6), ORT VARCHAR(40))");
    Db->Exec("INSERT INTO ZAHLEN VALUES (2, 12345678901.25, 12345678.123456, 'Bonn')");
    Db->Exec("INSERT INTO ZAHLEN VALUES (1, -0.5, 0.000001, 'Bonn')");
    // NR is not listed, since the small keys used here fit any integer type.
    Cases = {{"BETRAG", "12345678901.25", "12345678901,25"}, {"FEIN", "12345678.123456", "12345678,123456"}};
  }
  // The row with the higher key. Both ways of opening sort by NR, so Last() below lands on it.
  const std::string First = MySql() ? "NR=18446744073709551615" : "NR=2";
  // Both passes work on the same rows; each ends with ORT back at "Bonn", as the next one expects.
  for (bool AsTable : {true, false}) {
    SCOPED_TRACE(AsTable ? "Tabelle" : "Abfrage");
    fw::TCustomADODataSet* D = Open(AsTable, "ZAHLEN", "NR");
    ASSERT_EQ(D->RecordCount(), 2);
    D->Last();
    for (const TExact& C : Cases) {
      SCOPED_TRACE(C.Column);
      EXPECT_EQ(D->FieldByName(C.Column)->AsString(), C.Shown);
      // AsFloat may round, since a double has no room for 20 digits. It is therefore compared with
      // a relative tolerance, while AsString has to match exactly.
      EXPECT_NEAR(D->FieldByName(C.Column)->AsFloat(), std::strtod(C.Stored, nullptr),
                  1e-6 * std::fabs(std::strtod(C.Stored, nullptr)));
    }
    const std::string Ort = AsTable ? "K\xF6ln" : "Aachen";
    D->Edit();
    D->FieldByName("ORT")->SetAsString(Ort);
    D->Post();
    // Read through the database connection and not through D, so it shows what was really stored.
    EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT ORT FROM ZAHLEN WHERE " + First)), Ort);
    for (const TExact& C : Cases) {
      SCOPED_TRACE(C.Column);
      EXPECT_EQ(Stored(C.Column, "ZAHLEN", First), C.Stored);
      EXPECT_EQ(D->FieldByName(C.Column)->AsString(), C.Shown);
    }
    // A second edit finds the row by what it now holds; the small values of the other row stay.
    D->Edit();
    D->FieldByName("ORT")->SetAsString("Bonn");
    D->Post();
    EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT ORT FROM ZAHLEN WHERE " + First)), "Bonn");
    D->First();
    EXPECT_EQ(D->FieldByName("BETRAG")->AsString(), "-0,5");
    // With four decimals, as a currency value shows, this would read as 0.
    EXPECT_EQ(D->FieldByName("FEIN")->AsString(), "0,000001");
    fw::TComponent* Comp = D;
    // Removes this pass's data set before the next pass opens its own under the same owner.
    delete Comp;
  }
}

TEST_P(ExactNumbers, AnExactValueTypedWithTheDecimalCommaIsStoredExactly) {
  Db->Exec("CREATE TABLE BETRAEGE (NR INTEGER NOT NULL PRIMARY KEY, FEIN DECIMAL(14,6), ORT VARCHAR(40))");
  Db->Exec("INSERT INTO BETRAEGE VALUES (1, 1, 'Bonn')");
  fw::TCustomADODataSet* D = Open(true, "BETRAEGE", "NR");
  D->Edit();
  // Fills all 14 digits of DECIMAL(14,6), so a digit lost on the way to the database would show
  // below.
  D->FieldByName("FEIN")->SetAsString("87654321,654321");
  D->Post();
  EXPECT_EQ(Stored("FEIN", "BETRAEGE", "NR=1"), "87654321.654321");
  EXPECT_EQ(D->FieldByName("FEIN")->AsString(), "87654321,654321");
  // The row is now looked for with the value just typed. If the data set held it differently from
  // the database, this edit could miss the row.
  D->Edit();
  D->FieldByName("ORT")->SetAsString("Aachen");
  D->Post();
  EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT ORT FROM BETRAEGE")), "Aachen");
}

// The embedded engine keeps a DECIMAL as a double: only MySQL has exact texts to sort.
TEST(ExactNumbersOnMariaDb, ExactValuesSortAndAreFoundAsTheNumbersTheyAre) {
  NVX_MARIADB_OR_SKIP(Db);
  Db->Exec("CREATE TABLE REIHE (NR BIGINT UNSIGNED NOT NULL PRIMARY KEY, BETRAG DECIMAL(20,4))");
  // The values are chosen so that sorting as text goes wrong: "10" would come before "9", and
  // "1234567890123456,1234" before "2,5".
  Db->Exec(
      "INSERT INTO REIHE VALUES (18446744073709551615, 1234567890123456.1234);"
      "INSERT INTO REIHE VALUES (9, 2.5);"
      "INSERT INTO REIHE VALUES (18446744073709551614, 999999999999999.9999);"
      "INSERT INTO REIHE VALUES (10, -1234567890123456.1234)");
  fw::TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.SQL.SetText("SELECT NR, BETRAG FROM REIHE");
  Q.Open();
  // Walks the open query from first to last in its current order and collects the shown texts.
  const auto Order = [&](const char* Field) {
    std::vector<std::string> R;
    for (Q.First(); !Q.Eof(); Q.Next()) R.push_back(Q.FieldByName(Field)->AsString());
    return R;
  };
  // Reorders the open query; its SQL has no ORDER BY.
  Q.SetIndexFieldNames("BETRAG");
  EXPECT_EQ(Order("BETRAG"), (std::vector<std::string>{"-1234567890123456,1234", "2,5", "999999999999999,9999",
                                                       "1234567890123456,1234"}));
  Q.SetIndexFieldNames("NR");
  EXPECT_EQ(Order("NR"), (std::vector<std::string>{"9", "10", "18446744073709551614", "18446744073709551615"}));
  // The value searched for is text with the decimal comma, as it is shown, and has to match the
  // stored number.
  ASSERT_TRUE(Q.Locate("BETRAG", fw::Variant("1234567890123456,1234")));
  EXPECT_EQ(Q.FieldByName("NR")->AsString(), "18446744073709551615");
  ASSERT_TRUE(Q.Locate("NR", fw::Variant("18446744073709551614")));
  EXPECT_EQ(Q.FieldByName("BETRAG")->AsString(), "999999999999999,9999");
  // Doubles of this size are 0.25 apart, so as doubles this value and the stored one ending in
  // 1234 would be equal. A match here would mean that digits were lost.
  EXPECT_FALSE(Q.Locate("BETRAG", fw::Variant("1234567890123456,1235")));
}

INSTANTIATE_TEST_SUITE_P(Db, ExactNumbers, nvx_test::AllDbKinds, nvx_test::DbKindName);

// How a value of a DECIMAL or large integer column is held.
TEST(ExactNumberValues, ANumberWhenItShowsEveryDigitElseTheExactText) {
  // Number tells whether the value is kept as a float. That needs at most four decimals, not
  // counting zeros at the end, and few enough digits: "12.5000" passes, "12.34567" has one decimal
  // too many, and "99999999999999.9999" has 18 digits.
  struct TCase {
    const char* Text;
    bool Number;
  };
  for (const TCase& C : std::initializer_list<TCase>{{"12.5000", true},
                                                     {"-0.5", true},
                                                     {"0.0000", true},
                                                     {".5000", true},
                                                     {"12.34567", false},
                                                     {"1234567890123456.1234", false},
                                                     {"99999999999999.9999", false}}) {
    SCOPED_TRACE(C.Text);
    const fw::Variant V = fw::dbconv::DecimalValue(std::string_view(C.Text));
    EXPECT_EQ(V.Kind() == fw::TVarKind::Float, C.Number);
    if (!C.Number) {
      // The kept text still has the point of the database; the comma appears only when a field
      // shows it.
      EXPECT_EQ(V.AsString(), C.Text);
    }
  }
  EXPECT_EQ(fw::dbconv::DecimalValue(0.1).Kind(), fw::TVarKind::Float);
  // A double with more than four decimals also comes back with all of its digits.
  EXPECT_EQ(fw::dbconv::DecimalValue(1.123456).AsString(), "1.123456");
  EXPECT_EQ(fw::dbconv::IntegerValue("9223372036854775807").AsInt(), 9223372036854775807LL);
  // One above the signed 64-bit maximum: from here on the value is held as text instead of
  // wrapping to a negative number.
  EXPECT_EQ(fw::dbconv::IntegerValue("9223372036854775808").AsString(), "9223372036854775808");
  EXPECT_EQ(fw::dbconv::IntegerValue("18446744073709551615").AsString(), "18446744073709551615");
  // 2^64 does not even fit the unsigned range and still stays text.
  EXPECT_EQ(fw::dbconv::IntegerValue("18446744073709551616").Kind(), fw::TVarKind::String);
  std::string Big;
  // Refused on both sides: 2^64 is one above the unsigned range, the other one below the signed
  // range.
  EXPECT_FALSE(fw::dbconv::UnsignedBigText("18446744073709551616", Big));
  EXPECT_FALSE(fw::dbconv::UnsignedBigText("-9223372036854775809", Big));
}

}  // namespace
