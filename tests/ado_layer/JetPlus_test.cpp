// Jet's + on texts: joined where both sides are texts, refused where the embedded engine would
// silently add the two as numbers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/ado_layer/JetSql.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestDatabases.h"

using namespace fw;
using namespace fw::ado;

namespace {

using nvx_test::ErrorOf;

const std::vector<TJetColumn> kKunden = {{"ID", TJetColumnKind::Number},    {"Name", TJetColumnKind::Text},
                                         {"Vorname", TJetColumnKind::Text}, {"Betrag", TJetColumnKind::Number},
                                         {"Datum", TJetColumnKind::Date},   {"Notiz", TJetColumnKind::Other}};

const TJetSchema kSchema = [](std::string_view T) -> const std::vector<TJetColumn>* {
  return SameText(T, "Kunden") ? &kKunden : nullptr;
};

TEST(JetPlus, TextsAreJoinedNumbersStayAdded) {
  struct TCase {
    const char* Jet;
    const char* Engine;
  };
  for (const TCase& C : std::initializer_list<TCase>{
           {"SELECT Name + ' ' + Vorname FROM Kunden", "SELECT Name || ' ' || Vorname FROM Kunden"},
           {"SELECT K.Name + ', ' + K.[Vorname] AS Voll FROM Kunden K",
            "SELECT K.Name || ', ' || K.[Vorname] AS Voll FROM Kunden K"},
           {"SELECT 'a'+'b'", "SELECT 'a'||'b'"},
           {"SELECT ID + 1, Betrag + ID FROM Kunden WHERE ID + 1 > 2",
            "SELECT ID + 1, Betrag + ID FROM Kunden WHERE ID + 1 > 2"},
           {"SELECT '5' + 1", "SELECT '5' + 1"},
           {"SELECT Name FROM Kunden WHERE Betrag > +3", "SELECT Name FROM Kunden WHERE Betrag > +3"},
           {"SELECT Name + NULL FROM Kunden", "SELECT Name + NULL FROM Kunden"},
           {"SELECT (Name + 'x') FROM Kunden WHERE Name + 'x' = 'Ax'",
            "SELECT (Name || 'x') FROM Kunden WHERE Name || 'x' = 'Ax'"},
           // Inside a literal, a quoted name or a comment nothing changes.
           {"SELECT 'a + b', [x+y] FROM Kunden -- Name + 'c'", "SELECT 'a + b', [x+y] FROM Kunden -- Name + 'c'"},
       }) {
    SCOPED_TRACE(C.Jet);
    EXPECT_EQ(TranslateJetSql(C.Jet, kSchema), C.Engine);
  }
}

TEST(JetPlus, UndecidableTextAdditionIsRefused) {
  for (const char* Sql : {
           "SELECT Name + ' ' + Vorname FROM Unbekannt",  // columns the schema does not know
           "SELECT Notiz + 'x' FROM Kunden",              // a column of no known kind
           "SELECT Name + ID FROM Kunden",                // text and number
           "SELECT Name + 'x' + 1 FROM Kunden",
           "SELECT Trim(Name) + 'x' FROM Kunden",  // an expression
           "SELECT Name + ? FROM Kunden",          // a parameter
           "SELECT 'abc' + 1",
       }) {
    SCOPED_TRACE(Sql);
    EXPECT_NE(ErrorOf([&] { TranslateJetSql(Sql, kSchema); }).find("Operator +"), std::string::npos);
  }
  // Without the tables' columns only two literals can be told apart.
  EXPECT_NE(ErrorOf([&] { TranslateJetSql("SELECT Name + ' ' FROM Kunden"); }).find("Operator +"), std::string::npos);
  EXPECT_EQ(TranslateJetSql("SELECT 'a' + 'b'"), "SELECT 'a' || 'b'");
  // || binds more strongly than * and -: a joining + next to them is refused.
  EXPECT_NE(ErrorOf([&] { TranslateJetSql("SELECT Name + 'x' - 1 FROM Kunden", kSchema); }).find("Klammern"),
            std::string::npos);
}

TEST(JetPlus, OnTheEmbeddedEngine) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec("CREATE TABLE KUNDEN (ID COUNTER PRIMARY KEY, NAME TEXT(40), VORNAME VARCHAR(40), BETRAG CURRENCY)");
  Db.Exec("INSERT INTO KUNDEN (NAME, VORNAME, BETRAG) VALUES ('Meier', 'Anna', 2)");
  EXPECT_EQ(Db.Scalar("SELECT Name + ' ' + Vorname FROM Kunden").AsString(), "Meier Anna");
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM Kunden WHERE Vorname + '!' = 'Anna!'").AsInt(), 1);
  EXPECT_EQ(Db.Scalar("SELECT Betrag + ID FROM Kunden").AsFloat(), 3);
  EXPECT_NE(ErrorOf([&] { Db.Query("SELECT Name + Betrag FROM Kunden"); }).find("Operator +"), std::string::npos);
}

}  // namespace
