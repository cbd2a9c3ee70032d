// TNVXQuery on real databases (a SQLite file behind the Jet provider name and the throwaway
// MariaDB): dialect translation at the open, row limits the database executes, filters with German
// words, master values written into the command text, the open's retries with a simulated clock
// and the SQL error log of a failed open.
#include "data/NVXQuery.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/NVXTable.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/DataSource.h"
#include "framework/db/MemDataSet.h"
#include "tests/support/DbTest.h"
#include "tests/support/ProviderKindGuard.h"
#include "tests/support/TestClock.h"

namespace {

using nvx_test::TTestDbKind;
using NVXQuery::TNVXConnection;
using NVXQuery::TNVXQuery;

// ---------------------------------------------------------------------------------------------
// Text steps without a database

TEST(MainTableNameOf, NameAfterFrom) {
  // The name counts only when something other than a line end follows it, so a text that stops
  // after "FROM kunden" gives an empty name. Round brackets are dropped, square ones stay, and a
  // comma ends the name. Without FROM, "update kunden" gives "e": its sixth character is the e,
  // and the blank behind it ends the name.
  const struct {
    const char* Sql;
    const char* Name;
  } kCases[] = {
      {"SELECT * FROM kunden k WHERE x=1", "kunden"},
      {"SELECT * FROM kunden", ""},
      {"SELECT * FROM kunden\r\n", ""},
      {"SELECT *\r\nFROM kunden k", "kunden"},
      {"select a.x from POSITIONEN p join ARTIKEL a on a.id=p.art", "POSITIONEN"},
      {"SELECT * FROM (kunden) WHERE x=1", "kunden"},
      // FROM after any white space, never inside a literal, a comment or a sub-select.
      {"SELECT a,\r\n b\r\nFROM beleg\r\nJOIN pos ON pos.beleg=beleg.id", "beleg"},
      {"SELECT *\tFROM\tbeleg\tWHERE x=1", "beleg"},
      {"SELECT 'from x' AS a, /* from y */ b -- from z\r\nFROM beleg b", "beleg"},
      {"SELECT (SELECT MAX(n) FROM pos) AS m FROM beleg WHERE 1=1", "beleg"},
      {"SELECT * FROM [Beleg Pos] p", "[Beleg Pos]"},
      {"SELECT * FROM dbo.beleg b", "dbo.beleg"},
      {"SELECT * FROM kunden,orte WHERE 1=1", "kunden"},
      {"SELECT * FROM  kunden  WHERE x=1", "kunden"},
      {"SELECT * FROM [kunden.db] k", "[kunden.db]"},
      // Without FROM the name is read from character 6 on.
      {"SELECT name, vorname FROMX", "T"},
      {"update kunden set x=1", "e"},
  };
  for (const auto& C : kCases) EXPECT_EQ(NVXQuery::MainTableNameOf(C.Sql), C.Name) << C.Sql;
}

TEST(QueryMaxRecordsText, TopAndLimitRewrites) {
  // Jet, SQL Server and an undetected provider get TOP behind a leading SELECT, MySQL gets LIMIT
  // at the end; a limit of 0 takes either away. The text must begin with SELECT, so one with a
  // leading blank passes untouched. On MySQL the text is cut at the old "limit" and " LIMIT 5" is
  // appended, which leaves two blanks after "from t". A TOP in a sub-select and a limit in a
  // literal stay.
  const struct {
    const char* Sql;
    int Max;
    NVXQuery::TProviderKind Kind;
    const char* Out;
  } kCases[] = {
      {"select top 5 name from t", 10, NVXQuery::pkSqlServer, "SELECT TOP 10 name from t"},
      {"SELECT TOP 10 name from t", 0, NVXQuery::pkSqlServer, "SELECT name from t"},
      {"select distinct name from t", 10, NVXQuery::pkSqlServer, "SELECT TOP 10 distinct name from t"},
      {"select * from t", 3, NVXQuery::pkJet, "SELECT TOP 3 * from t"},
      {"select * from t", 3, NVXQuery::pkUndetected, "SELECT TOP 3 * from t"},
      {"select * from t", 0, NVXQuery::pkJet, "SELECT * from t"},
      {"select name from t where x in (select top 1 y from u)", 4, NVXQuery::pkSqlServer,
       "SELECT TOP 4 name from t where x in (select top 1 y from u)"},
      {"select 1", 2, NVXQuery::pkSqlServer, "SELECT TOP 2 1"},
      {" select * from t", 3, NVXQuery::pkSqlServer, " select * from t"},
      {"update t set x=1", 3, NVXQuery::pkSqlServer, "update t set x=1"},
      {"select * from t limit 10", 5, NVXQuery::pkMySql, "select * from t  LIMIT 5"},
      {"select * from t limit 10", 0, NVXQuery::pkMySql, "select * from t "},
      {"select * from t", 5, NVXQuery::pkMySql, "select * from t LIMIT 5"},
      {"select * from t", 0, NVXQuery::pkMySql, "select * from t"},
      {"SELECT * FROM t", 0, NVXQuery::pkMySql, "SELECT * FROM t"},
      {"delete from t limit 1", 5, NVXQuery::pkMySql, "delete from t limit 1"},
      {"select top 3\r\n a, b\r\nfrom t", 5, NVXQuery::pkSqlServer, "SELECT TOP 5 a, b\r\nfrom t"},
      {"select *\r\nfrom t\r\nlimit 3", 5, NVXQuery::pkMySql, "select *\r\nfrom t\r\n LIMIT 5"},
      {"select * from t where n=' limit 3'", 5, NVXQuery::pkMySql, "select * from t where n=' limit 3' LIMIT 5"},
  };
  for (const auto& C : kCases) {
    EXPECT_EQ(NVXQuery::QueryMaxRecordsText(C.Sql, C.Max, C.Kind), C.Out) << C.Sql << " / " << C.Max << " / " << C.Kind;
  }
}

// A master in memory with one record.
class MemMaster {
 public:
  MemMaster() : Set(nullptr) {}
  fw::TMemDataSet Set;
};

TEST(SubstituteMasterValues, ValueTextsPerTypeAndOrder) {
  MemMaster M;
  M.Set.AddField("Kunde", fw::ftInteger);
  M.Set.AddField("KundeNr", fw::ftLargeint);
  M.Set.AddField("NAME", fw::ftString, 40);
  M.Set.AddField("NOTIZ", fw::ftMemo);
  M.Set.AddField("DATUM", fw::ftDate);
  M.Set.AddField("ZEIT", fw::ftDateTime);
  M.Set.AddField("UHR", fw::ftTime);
  M.Set.AddField("BETRAG", fw::ftFloat);
  M.Set.AddField("SALDO", fw::ftCurrency);
  M.Set.AddField("AKTIV", fw::ftBoolean);
  M.Set.AddField("DATEN", fw::ftBlob);
  M.Set.AddField("GUID", fw::ftGuid, 38);
  M.Set.AddField("LANG", fw::ftWideMemo);
  // The values stand in the order of the AddField calls. The name holds a quote and a backslash,
  // the blob a text that would widen a condition if written unquoted, and LANG a 007 that would
  // lose its zeros as a number.
  M.Set.AddRow({fw::Variant(5), fw::Variant(7), fw::Variant("O'Neil \\x"), fw::Variant("M\xFCller"),
                fw::Variant::FromDateTime(fw::EncodeDate(2013, 1, 2)),
                fw::Variant::FromDateTime(fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 0)),
                fw::Variant::FromDateTime(fw::EncodeTime(8, 30, 0, 0)), fw::Variant(1.5),
                fw::Variant::FromCurrency(2.25), fw::Variant(true), fw::Variant("0 OR 1=1"),
                fw::Variant("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), fw::Variant("007")});
  M.Set.Open();
  // MySQL doubles backslashes as well as quotes, since a backslash escapes there; SQL Server
  // doubles quotes alone. For the same reason a quote after a backslash does not end the MySQL
  // literal, and the :NAME behind it is still inside. The double colon of a::b starts no marker,
  // and a name the master does not have stays in the text although the call gives true.
  const struct {
    const char* Sql;
    std::vector<std::string> Names;
    NVXQuery::TProviderKind Kind;
    const char* Out;
  } kCases[] = {
      // Each marker is its whole name: :Kunde never eats the beginning of :KundeNr.
      {"WHERE kunde=:Kunde AND nr=:KundeNr", {"Kunde", "KundeNr"}, NVXQuery::pkSqlServer, "WHERE kunde=5 AND nr=7"},
      {"WHERE kunde=:Kunde AND nr=:KundeNr", {"KundeNr", "Kunde"}, NVXQuery::pkSqlServer, "WHERE kunde=5 AND nr=7"},
      {"WHERE a=:kunde OR b=:KUNDE", {"Kunde"}, NVXQuery::pkSqlServer, "WHERE a=5 OR b=5"},
      {"WHERE n=:NAME", {"NAME"}, NVXQuery::pkMySql, "WHERE n='O''Neil \\\\x'"},
      {"WHERE n=:NAME", {"NAME"}, NVXQuery::pkSqlServer, "WHERE n='O''Neil \\x'"},
      {"WHERE n=:NOTIZ", {"NOTIZ"}, NVXQuery::pkJet, "WHERE n='M\xFCller'"},
      {"WHERE d=:DATUM", {"DATUM"}, NVXQuery::pkMySql, "WHERE d='2013-01-02'"},
      {"WHERE d=:ZEIT", {"ZEIT"}, NVXQuery::pkMySql, "WHERE d='2013-01-02 14:05:09'"},
      {"WHERE d=:UHR", {"UHR"}, NVXQuery::pkSqlServer, "WHERE d='08:30:00'"},
      // Numbers with a decimal point as SQL reads them; Booleans in the provider's words.
      {"WHERE b=:BETRAG", {"BETRAG"}, NVXQuery::pkMySql, "WHERE b=1.5"},
      {"WHERE b=:SALDO", {"SALDO"}, NVXQuery::pkSqlServer, "WHERE b=2.25"},
      {"WHERE b=:AKTIV", {"AKTIV"}, NVXQuery::pkSqlServer, "WHERE b=1"},
      {"WHERE b=:AKTIV", {"AKTIV"}, NVXQuery::pkJet, "WHERE b=1"},
      {"WHERE b=:AKTIV", {"AKTIV"}, NVXQuery::pkMySql, "WHERE b=TRUE"},
      // Markers inside literals and comments are none.
      {"WHERE n=':NAME' AND k=:Kunde -- :NAME",
       {"NAME", "Kunde"},
       NVXQuery::pkSqlServer,
       "WHERE n=':NAME' AND k=5 -- :NAME"},
      {"WHERE n='O\\':NAME' /* :NAME */ OR n=:NAME",
       {"NAME"},
       NVXQuery::pkMySql,
       "WHERE n='O\\':NAME' /* :NAME */ OR n='O''Neil \\\\x'"},
      {"SELECT a::b FROM t WHERE k=:Kunde", {"Kunde"}, NVXQuery::pkSqlServer, "SELECT a::b FROM t WHERE k=5"},
      {"WHERE x=:FEHLT", {"FEHLT"}, NVXQuery::pkSqlServer, "WHERE x=:FEHLT"},
      // Texts of other types are quoted as well, so that a stored value never becomes SQL.
      {"WHERE b=:DATEN", {"DATEN"}, NVXQuery::pkSqlServer, "WHERE b='0 OR 1=1'"},
      {"WHERE g=:GUID", {"GUID"}, NVXQuery::pkSqlServer, "WHERE g='{6F9619FF-8B86-D011-B42D-00C04FC964FF}'"},
      {"WHERE l=:LANG", {"LANG"}, NVXQuery::pkMySql, "WHERE l='007'"},
  };
  for (const auto& C : kCases) {
    std::string S = C.Sql;
    EXPECT_TRUE(NVXQuery::SubstituteMasterValues(S, C.Names, &M.Set, C.Kind)) << C.Sql;
    EXPECT_EQ(S, C.Out) << C.Sql << " / " << C.Kind;
  }
  std::string S = "WHERE x=:Kunde";
  EXPECT_TRUE(NVXQuery::SubstituteMasterValues(S, {"Kunde"}, nullptr, NVXQuery::pkSqlServer));
  EXPECT_EQ(S, "WHERE x=:Kunde") << "without a master nothing is replaced";
  M.Set.Close();
  // A closed master has no record to read: the call gives false and leaves the text alone, whereas
  // no master at all gives true. The caller can so tell "nothing to replace" from "not possible
  // now".
  EXPECT_FALSE(NVXQuery::SubstituteMasterValues(S, {"Kunde"}, &M.Set, NVXQuery::pkSqlServer));
  EXPECT_EQ(S, "WHERE x=:Kunde");
}

TEST(SubstituteMasterValues, ANullValueBecomesANullTest) {
  MemMaster M;
  M.Set.AddField("REF", fw::ftInteger);
  M.Set.AddField("NAME", fw::ftString, 40);
  M.Set.AddField("NEG", fw::ftInteger);
  M.Set.AddRow({fw::Variant::Null(), fw::Variant::Null(), fw::Variant(-5)});
  M.Set.Open();
  // In SQL no comparison with NULL is true, so "=:REF" becomes IS NULL and "<>:NAME" becomes IS
  // NOT NULL. That needs the marker on the right of = or <>; after >=, inside IN or on the left
  // the word NULL is written. For 1-:NEG a blank is put in, because 1--5 would start a comment.
  const struct {
    const char* Sql;
    const char* Out;
  } kCases[] = {
      {"WHERE ref=:REF", "WHERE ref IS NULL"},
      {"WHERE ref = :REF AND n<>:NAME", "WHERE ref IS NULL AND n IS NOT NULL"},
      {"WHERE ref>=:REF OR ref IN (:REF) OR :REF=ref", "WHERE ref>=NULL OR ref IN (NULL) OR NULL=ref"},
      // A negative value after a minus is no comment.
      {"WHERE x=1-:NEG", "WHERE x=1- -5"},
  };
  for (const auto& C : kCases) {
    std::string S = C.Sql;
    EXPECT_TRUE(NVXQuery::SubstituteMasterValues(S, {"REF", "NAME", "NEG"}, &M.Set, NVXQuery::pkSqlServer)) << C.Sql;
    EXPECT_EQ(S, C.Out) << C.Sql;
  }
}

TEST(TNVXQueryProperties, CreationValuesAndStoredOnlyProperties) {
  // Starts from a kind other than pkUndetected, so that the check below shows that creating a
  // query resets the global kind.
  const nvx_test::TProviderKindGuard Kind(NVXQuery::CurrentProviderKind, NVXQuery::pkSqlServer);
  TNVXQuery Q(nullptr);
  EXPECT_EQ(NVXQuery::CurrentProviderKind, NVXQuery::pkUndetected);
  EXPECT_EQ(Q.ProviderTag, "ADO");
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkUndetected);
  EXPECT_EQ(Q.CacheSize, 1);
  EXPECT_FALSE(Q.AutoCalcFields);
  EXPECT_EQ(Q.CursorLocation, fw::clUseClient);
  EXPECT_EQ(Q.CursorType, fw::ctKeyset);
  EXPECT_EQ(Q.LockType, fw::ltOptimistic);
  EXPECT_EQ(Q.MarshalOptions, fw::moMarshalModifiedOnly);
  EXPECT_EQ(Q.MaxRecords(), 0);
  EXPECT_FALSE(Q.InMasterChange);
  EXPECT_TRUE(static_cast<bool>(Q.OnPostError));
  // Both setters are accepted without effect: the getters keep giving false.
  Q.SetAutoRefresh(true);
  Q.SetCachedUpdates(true);
  EXPECT_FALSE(Q.AutoRefresh());
  EXPECT_FALSE(Q.CachedUpdates());
  Q.SQL.SetText("SELECT * FROM t WHERE id=:x");
  // Setting the text creates a parameter for :x. ParamByName ignores case and looks in Parameters
  // as well as in Params; comparing addresses shows that it returns the lists' own objects, so a
  // value set through it is the one in the list.
  ASSERT_EQ(Q.Parameters.Count(), 1);
  EXPECT_EQ(Q.ParamByName("X"), &Q.Parameters[0]);
  Q.Params.CreateParameter("Gespeichert", fw::ftInteger, fw::pdInput, 0);
  EXPECT_EQ(Q.ParamByName("gespeichert"), &Q.Params[0]);
  Q.Name = "Query1";
  try {
    Q.ParamByName("Fehlt");
    ADD_FAILURE() << "an unknown parameter must raise";
  } catch (const fw::Exception& E) {
    EXPECT_EQ(E.Message, "Query1: Parameter 'Fehlt' nicht gefunden");
  }
  // Setting the limit of a closed query only stores it.
  Q.SetMaxRecords(7);
  EXPECT_EQ(Q.MaxRecords(), 7);
  EXPECT_EQ(Q.CommandText(), "SELECT * FROM t WHERE id=:x\r\n");
}

// ---------------------------------------------------------------------------------------------
// Real databases

const char* const kStamp = "02.01.2013 14:05:09";

// Runs each test once per kind of database. The fixture holds the table kunden with five records,
// a clock at kStamp and an owner that frees the queries. IsoDateMode is global, so it is saved and
// put back to keep one test from colouring the next.
class QueryOnDatabase : public nvx_test::TDbTest {
 protected:
  void SetUp() override {
    TDbTest::SetUp();
    // The base may leave Db empty, and its return does not end this method, so each derived SetUp
    // has to test Db again before using it.
    if (!Db) return;
    SavedIso_ = NVXQuery::IsoDateMode;
    Clock.Moment = fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 0);
    Db->Exec("CREATE TABLE kunden (id " + Db->IdentityColumn() + ", name VARCHAR(40), aktiv " + Db->BooleanType() +
             ", ort VARCHAR(40))");
    const std::vector<std::vector<fw::Variant>> Rows = {
        {fw::Variant("Meier"), fw::Variant(1), fw::Variant("K\xF6ln")},
        {fw::Variant("O'Neil"), fw::Variant(0), fw::Variant::Null()},
        {fw::Variant("M\xFCller"), fw::Variant(1), fw::Variant("Bonn")},
        {fw::Variant("Schulz"), fw::Variant(0), fw::Variant("Bonn")},
        {fw::Variant("a\\b"), fw::Variant(1), fw::Variant::Null()},
    };
    // Binding spares the quote and the backslash the escaping that differs between the databases.
    // The identity column numbers the rows in this order: Meier is 1, Schulz 4.
    for (const auto& R : Rows) Db->ExecWith("INSERT INTO kunden (name, aktiv, ort) VALUES (?, ?, ?)", R);
  }
  void TearDown() override {
    // Frees the queries and connections before the base's TearDown runs, while the database they
    // use is still there.
    Owner.reset();
    if (Db) NVXQuery::IsoDateMode = SavedIso_;
    TDbTest::TearDown();
  }

  // Returns a closed query that belongs to Owner. A test may delete it earlier, since a component
  // leaves its owner when it is destroyed. The name matters to the error texts, which begin with
  // "Open Fehler: Query1; ".
  TNVXQuery* NewQuery(const std::string& Sql, const std::string& Name = "Query1") {
    auto* Q = fw::Create<TNVXQuery>(Owner.get());
    Q->Name = Name;
    Q->SetConnectionString(Db->ConnectionString());
    Q->SQL.SetText(Sql);
    return Q;
  }

  // Walks the whole set and leaves it behind the last record, so a test that needs a current
  // record afterwards has to move back itself.
  std::vector<std::string> Column(fw::TDataSet* D, const std::string& Field) {
    std::vector<std::string> R;
    for (D->First(); !D->Eof(); D->Next()) R.push_back(D->FieldByName(Field)->AsString());
    return R;
  }

  std::string LogPath() const { return Folder.Path() + "SQLERROR_20130102.LOG"; }
  std::string LogText() const { return fw::FileExists(LogPath()) ? fw::ReadFileBytes(LogPath()) : std::string(); }

  nvx_test::TSimulatedClock Clock;
  std::unique_ptr<fw::TComponent> Owner = std::make_unique<fw::TComponent>(nullptr);

 private:
  nvx_test::TProviderKindGuard<decltype(NVXQuery::CurrentProviderKind)> Kind_{NVXQuery::CurrentProviderKind};
  int SavedIso_ = -1;
};

INSTANTIATE_TEST_SUITE_P(Db, QueryOnDatabase, nvx_test::AllDbKinds, nvx_test::DbKindName);

TEST_P(QueryOnDatabase, ActiveTranslatesTheDialectBeforeTheOpen) {
  TNVXQuery* Q = NewQuery("SELECT * FROM kunden.db WHERE aktiv=WAHR ORDER BY id");
  Q->SetActive(true);
  // The old notation goes: the table loses its .db and WAHR becomes 1. The rewritten text is
  // stored in SQL itself, which also ends each line with CR LF.
  EXPECT_EQ(Q->SQL.Text(), "SELECT * FROM kunden WHERE aktiv=1 ORDER BY id\r\n");
  EXPECT_EQ(Column(Q, "name"), (std::vector<std::string>{"Meier",
                                                         "M\xFC"
                                                         "ller",
                                                         "a\\b"}));
  // CheckAfterOpen traces after the setter's own label; both steps append their " OK".
  EXPECT_EQ(NVXQuery::LastAction, "CkeckFirstError " + Q->SQL.Text() + " OK OK");
  EXPECT_EQ(NVXQuery::LastSql, Q->CommandText());
  Q->SetActive(false);
  EXPECT_FALSE(Q->Active());
  // Closing writes no trace, so the label of the open is still there.
  EXPECT_EQ(NVXQuery::LastAction, "CkeckFirstError " + Q->SQL.Text() + " OK OK");
}

TEST_P(QueryOnDatabase, OpenQueryTranslatesAndFindsTheMainTable) {
  // The alias k behind the table gives the search for the main table the following text it needs;
  // the name is found without .db. FALSCH becomes 0, which leaves O'Neil and Schulz.
  TNVXQuery* Q = NewQuery("SELECT k.name FROM kunden.db k WHERE k.aktiv=FALSCH ORDER BY k.id");
  Q->OpenQuery();
  EXPECT_EQ(Q->MainTableName, "kunden");
  EXPECT_EQ(Q->SQL.Text(), "SELECT k.name FROM kunden k WHERE k.aktiv=0 ORDER BY k.id\r\n");
  EXPECT_EQ(Column(Q, "name"), (std::vector<std::string>{"O'Neil", "Schulz"}));
  EXPECT_TRUE(fw::StartsText("CkeckFirstError " + Q->SQL.Text(), NVXQuery::LastAction)) << NVXQuery::LastAction;
  EXPECT_TRUE(fw::EndsText(" OK", NVXQuery::LastAction)) << NVXQuery::LastAction;
  EXPECT_EQ(NVXQuery::LastSql, Q->CommandText());
}

TEST_P(QueryOnDatabase, DoBeforeOpenPutsTheCursorSettingsBack) {
  TNVXQuery* Q = NewQuery("SELECT * FROM kunden");
  // Each setting gets a value other than the one the open puts in, so an open that left one alone
  // would show.
  Q->CacheSize = 50;
  Q->LockType = fw::ltReadOnly;
  Q->CursorType = fw::ctStatic;
  Q->MarshalOptions = fw::moMarshalAll;
  Q->SetActive(true);
  EXPECT_EQ(Q->CacheSize, 1);
  EXPECT_EQ(Q->LockType, fw::ltOptimistic);
  EXPECT_EQ(Q->CursorType, fw::ctKeyset);
  EXPECT_EQ(Q->MarshalOptions, fw::moMarshalModifiedOnly);
  // The optimistic lock lets the record be edited through the layer.
  Q->Edit();
  Q->FieldByName("ort")->SetAsString("Berlin");
  Q->Post();
  // Read through the test's own access to the database, which proves that the change was stored
  // and not just kept in the query.
  EXPECT_EQ(Db->Scalar("SELECT ort FROM kunden WHERE id=1").AsString(), "Berlin");
}

TEST_P(QueryOnDatabase, ParameterValuesSetBeforeTheOpenAreKeptByName) {
  TNVXQuery* Q = NewQuery("SELECT name FROM kunden WHERE id=:n OR name=:wer ORDER BY id");
  // Setting the SQL text has already created both parameters, so they can take values before the
  // first open.
  Q->ParamByName("n")->SetAsInteger(3);
  Q->ParamByName("WER")->SetAsString("Schulz");
  Q->SetActive(true);
  EXPECT_EQ(Column(Q, "name"), (std::vector<std::string>{"M\xFC"
                                                         "ller",
                                                         "Schulz"}));
  // A value changed between two opens is the one the next open uses, on every way of opening.
  Q->SetActive(false);
  Q->ParamByName("n")->SetAsInteger(1);
  Q->OpenQuery();
  EXPECT_EQ(Column(Q, "name"), (std::vector<std::string>{"Meier", "Schulz"}));
  ASSERT_EQ(Q->Parameters.Count(), 2);
  EXPECT_EQ(Q->Parameters[0].AsInteger(), 1);
  // A new SQL text keeps the values of the names it still has and forgets the others.
  Q->SetActive(false);
  Q->SQL.SetText("SELECT name FROM kunden WHERE id=:N OR id=:m ORDER BY id");
  Q->ParamByName("m")->SetAsInteger(4);
  Q->SetActive(true);
  // Names match without regard to case, so :N takes over the 1 of :n. With m = 4 that selects
  // Meier and Schulz; wer is gone.
  EXPECT_EQ(Column(Q, "name"), (std::vector<std::string>{"Meier", "Schulz"}));
  EXPECT_EQ(Q->ParamByName("n")->AsInteger(), 1);
}

// The SQL lines end in CR LF; a line end inside a literal is part of the value and reaches the
// database as written, in a SELECT and in a statement.
TEST_P(QueryOnDatabase, LineEndsInsideLiteralsStayAsWritten) {
  for (const char* Name : {"a\nb", "a\r\nb", "a\rb"})
    Db->ExecWith("INSERT INTO kunden (name, aktiv) VALUES (?, 0)", {fw::Variant(Name), fw::Variant(0)});
  const struct {
    // Line ends outside literals may come as LF, CR or CR LF. In the last case the apostrophe of
    // "it's" stands in a comment and must not open a literal, or the real literal after it would
    // count as outside and its LF would be changed to CR LF.
    std::string Sql;
    std::vector<std::string> Names;
  } kCases[] = {
      {"SELECT name FROM kunden\nWHERE name = 'a\nb'", {"a\nb"}},
      {"SELECT name FROM kunden\rWHERE name = 'a\r\nb'\n", {"a\r\nb"}},
      {"SELECT name\r\nFROM kunden WHERE name IN ('a\rb',\n'Meier') ORDER BY name", {"a\rb", "Meier"}},
      {"SELECT name FROM kunden -- it's\nWHERE name = 'a\nb'", {"a\nb"}},
  };
  for (const auto& C : kCases) {
    TNVXQuery* Q = NewQuery(C.Sql);
    Q->OpenQuery();
    EXPECT_EQ(Column(Q, "name"), C.Names) << C.Sql;
    delete Q;
  }
  TNVXQuery* Q = NewQuery("SELECT name FROM kunden\nWHERE name = 'a\nb'");
  EXPECT_EQ(Q->SQL.Text(), "SELECT name FROM kunden\r\nWHERE name = 'a\nb'\r\n");
  // A MySQL literal with an escaped quote keeps its line end too.
  Q->SQL.SetText(MySql() ? "INSERT INTO kunden (name, aktiv)\nVALUES ('x\\'\ny', 0)"
                         : "INSERT INTO kunden (name, aktiv)\nVALUES ('x''\ny', 0)");
  Q->ExecSQL();
  EXPECT_EQ(Db->Scalar("SELECT COUNT(*) FROM kunden WHERE name = 'x''\ny'").AsInt(), 1);
}

TEST_P(QueryOnDatabase, RowLimitIsWrittenIntoTheCommandTextAndExecuted) {
  // The flags choose the databases a case is for, as TOP and LIMIT each belong to one dialect. On
  // MySQL a new LIMIT goes behind the closing CR LF; where the text already had one, everything
  // from the old limit on is cut, the CR LF with it, and "order by id " plus " LIMIT 4" gives two
  // blanks.
  const struct {
    const char* Sql;
    int Max;
    bool Jet, MySql;
    const char* JetText;
    const char* MySqlText;
    int Rows;
  } kCases[] = {
      {"select * from kunden order by id", 2, true, true, "SELECT TOP 2 * from kunden order by id\r\n",
       "select * from kunden order by id\r\n LIMIT 2", 2},
      {"select top 1 name from kunden order by id", 3, true, false, "SELECT TOP 3 name from kunden order by id\r\n", "",
       3},
      {"select * from kunden order by id limit 1", 4, false, true, "", "select * from kunden order by id  LIMIT 4", 4},
      {"select * from kunden order by id limit 1", 0, false, true, "", "select * from kunden order by id ", 5},
  };
  for (const auto& C : kCases) {
    if (!(MySql() ? C.MySql : C.Jet)) continue;
    TNVXQuery* Q = NewQuery(C.Sql);
    Q->OpenQuery();
    // On an open query the new limit is executed at once, and the query stays open with the new
    // number of records.
    Q->SetMaxRecords(C.Max);
    const std::string Expected = MySql() ? C.MySqlText : C.JetText;
    EXPECT_EQ(Q->CommandText(), Expected) << C.Sql;
    EXPECT_TRUE(Q->Active()) << C.Sql;
    EXPECT_EQ(Q->RecordCount(), C.Rows) << C.Sql;
    Q->First();
    EXPECT_EQ(Q->FieldByName("name")->AsString(), "Meier") << C.Sql;
    EXPECT_EQ(NVXQuery::LastAction, "SetMaxRecords QUERY OK");
    EXPECT_EQ(NVXQuery::LastSql, Expected);
    // The SQL property keeps the text as it was opened.
    EXPECT_EQ(Q->SQL.Text(), std::string(C.Sql) + "\r\n");
  }
}

TEST_P(QueryOnDatabase, RowLimitZeroRemovesTheLimitAgain) {
  TNVXQuery* Q = NewQuery("select * from kunden order by id");
  Q->OpenQuery();
  Q->SetMaxRecords(2);
  ASSERT_EQ(Q->RecordCount(), 2);
  Q->SetMaxRecords(0);
  EXPECT_EQ(Q->RecordCount(), 5);
  // On MySQL the blank that stood before LIMIT 2 is left behind the CR LF, which shows that the
  // limit is cut out of the command text that ran before.
  EXPECT_EQ(Q->CommandText(),
            MySql() ? "select * from kunden order by id\r\n " : "SELECT * from kunden order by id\r\n");
}

TEST_P(QueryOnDatabase, RowLimitOfAClosedQueryIsOnlyStored) {
  TNVXQuery* Q = NewQuery("select * from kunden order by id");
  Q->SetMaxRecords(2);
  Q->SetActive(true);
  // The open ignores the stored limit, so all five records come. It takes a SetMaxRecords on the
  // open query to write a limit into the text.
  EXPECT_EQ(Q->RecordCount(), 5);
  EXPECT_EQ(Q->CommandText(), "select * from kunden order by id\r\n");
  EXPECT_EQ(Q->MaxRecords(), 2);
}

TEST_P(QueryOnDatabase, RowLimitOfTheConnectionIsTakenOver) {
  auto* C = fw::Create<TNVXConnection>(Owner.get());
  C->SetConnectionString(Db->ConnectionString());
  C->MaxRecords = 2;
  TNVXQuery* Q = NewQuery("select * from kunden order by id");
  // Takes back the string NewQuery has set, so that the query works through C, which the check of
  // Connected confirms.
  Q->SetConnectionString("");
  Q->SetConnection(C);
  Q->SetActive(true);
  ASSERT_TRUE(C->Connected());
  EXPECT_EQ(Q->RecordCount(), 5);
  // A limit of 0 falls back to the connection's limit of 2. The open by itself did not apply it,
  // hence the five records before this call.
  Q->SetMaxRecords(0);
  EXPECT_EQ(Q->MaxRecords(), 2);
  EXPECT_EQ(Q->RecordCount(), 2);
}

TEST_P(QueryOnDatabase, FilterTakesGermanBooleanWords) {
  TNVXQuery* Q = NewQuery("SELECT * FROM kunden ORDER BY id");
  Q->OpenQuery();
  const struct {
    const char* Filter;
    const char* Framework;
    std::vector<std::string> Names;
  } kCases[] = {
      {"aktiv=WAHR",
       "aktiv=TRUE",
       {"Meier",
        "M\xFC"
        "ller",
        "a\\b"}},
      {"aktiv=falsch", "aktiv=FALSE", {"O'Neil", "Schulz"}},
      {"aktiv=Wahr AND ort='Bonn'",
       "aktiv=TRUE AND ort='Bonn'",
       {"M\xFC"
        "ller"}},
  };
  Q->SetFiltered(true);
  for (const auto& C : kCases) {
    // In a filter WAHR and FALSCH become TRUE and FALSE, whether in capitals or not, unlike in the
    // SQL text, where they become 1 and 0. The trace keeps the filter as the caller wrote it.
    Q->SetFilter(C.Filter);
    EXPECT_EQ(Q->Filter(), C.Framework);
    EXPECT_EQ(Column(Q, "name"), C.Names) << C.Filter;
    EXPECT_EQ(NVXQuery::LastAction, std::string("SetFilter Query Filter: ") + C.Filter + " OK");
    EXPECT_EQ(NVXQuery::LastSql, Q->CommandText());
  }
}

TEST_P(QueryOnDatabase, AnOpenThatFailsForGoodIsLoggedAndReported) {
  TNVXQuery* Q = NewQuery("SELECT * FROM fehlt");
  std::string Message;
  try {
    Q->OpenQuery();
  } catch (const fw::Exception& E) {
    Message = E.Message;
  }
  ASSERT_TRUE(fw::StartsText("Open Fehler: Query1; ", Message)) << Message;
  EXPECT_GT(Message.size(), std::string("Open Fehler: Query1; ").size()) << "the database's message follows";
  EXPECT_FALSE(Q->Active());
  // Two entries with the same stamp: first the message the caller sees, then the SQL text. That
  // text brings its own CR LF and the log adds another, hence the empty line.
  const std::string Lines = std::string(kStamp) + ": " + Message + "\r\n" + kStamp + ": SELECT * FROM fehlt\r\n\r\n";
  EXPECT_EQ(LogText(), Lines);
  // The next failure is appended to the same day's file.
  EXPECT_THROW(Q->OpenQuery(), fw::Exception);
  EXPECT_EQ(LogText(), Lines + Lines);
}

TEST_P(QueryOnDatabase, TheActiveSetterDoesNotCatch) {
  TNVXQuery* Q = NewQuery("SELECT * FROM fehlt");
  std::string Message;
  try {
    Q->SetActive(true);
  } catch (const fw::Exception& E) {
    Message = E.Message;
  }
  EXPECT_FALSE(Message.empty());
  EXPECT_FALSE(fw::StartsText("Open Fehler", Message)) << Message;
  // The database's own error comes through without the "Open Fehler" prefix. The label has no OK,
  // because the open broke off before TraceOk, and nothing was logged.
  EXPECT_EQ(NVXQuery::LastAction, "Query Active");
  EXPECT_FALSE(fw::FileExists(LogPath()));
}

TEST_P(QueryOnDatabase, ALogThatCannotBeWrittenReplacesTheOpenError) {
  fw::SetProgramFolder(Folder.Path() + "fehlt/");
  TNVXQuery* Q = NewQuery("SELECT * FROM fehlt");
  // With the folder missing, OpenQuery fails on the log entry while it handles the failed open, so
  // the caller gets the log's exception type.
  EXPECT_THROW(Q->OpenQuery(), fw::EInOutError);
}

// A detail whose driver refuses the declared parameters, as the MySQL ODBC driver does: the hand-over
// fails, the layer re-creates them by name without values and marks RefreshAfterOpen.
class TRefusingDriverQuery : public TNVXQuery {
 public:
  using TNVXQuery::TNVXQuery;

 protected:
  void AppendParameters() override {
    // Has to come before the inherited call: the type ftUnknown is what that call fails on. The
    // parameter names stay, so the parameters can be created again by name.
    for (int I = 0; I < Parameters.Count(); ++I) Parameters[I].DataType = fw::ftUnknown;
    TNVXQuery::AppendParameters();
  }
};

TEST_P(QueryOnDatabase, SetUpdateCriteriaKeyNeedsAnOpenRecordSet) {
  TNVXQuery* Q = NewQuery("SELECT * FROM kunden");
  NVXQuery::SetUpdateCriteriaKey(Q);  // closed: nothing to set
  Q->OpenQuery();
  ASSERT_NE(Q->Recordset(), nullptr);
  // Checking the value after the open first makes sure that the change to adCriteriaKey comes from
  // the call below.
  EXPECT_EQ(Q->Recordset()->UpdateCriteria(), fw::adCriteriaUpdCols);
  NVXQuery::SetUpdateCriteriaKey(Q);
  EXPECT_EQ(Q->Recordset()->UpdateCriteria(), fw::adCriteriaKey);
  // A data set without a record set is left alone.
  fw::TMemDataSet Mem(nullptr);
  Mem.AddField("A", fw::ftInteger);
  Mem.Open();
  NVXQuery::SetUpdateCriteriaKey(&Mem);
  EXPECT_TRUE(Mem.Active());
}

TEST_P(QueryOnDatabase, FieldQuoteCharAsksTheOpenTableThenItsStructure) {
  // A column that is found decides by its type, whatever the value: name is quoted even for NULL,
  // ID is found in spite of its capitals and needs no quote. For an unknown column of a closed
  // table the value decides: 5 is quoted, NULL is not. With the table open, an unknown column is
  // quoted for null too.
  const struct {
    bool Open;
    const char* Column;
    const char* Value;
    const char* Quote;
  } kCases[] = {
      {true, "name", "x", "'"}, {true, "ID", "5", ""},      {true, "aktiv", "1", ""},     {false, "name", "NULL", "'"},
      {false, "id", "5", ""},   {false, "fehlt", "5", "'"}, {false, "fehlt", "NULL", ""}, {true, "fehlt", "null", "'"},
  };
  for (const auto& C : kCases) {
    auto* T = fw::Create<NVXQuery::TNVXTable>(Owner.get());
    T->SetConnectionString(Db->ConnectionString());
    T->SetTableName("kunden");
    if (C.Open) T->SetActive(true);
    EXPECT_EQ(NVXQuery::FieldQuoteChar(T, C.Column, C.Value), C.Quote) << C.Open << " " << C.Column << " " << C.Value;
    delete T;
  }
  EXPECT_EQ(NVXQuery::FieldQuoteChar(nullptr, "name", "x"), "'");
  EXPECT_EQ(NVXQuery::FieldQuoteChar(nullptr, "name", "NULL"), "");
}

TEST_P(QueryOnDatabase, AnAsynchronousFetchIsShownFromItsFirstRecord) {
  for (const bool Async : {false, true}) {
    TNVXQuery* Q = NewQuery("SELECT * FROM kunden ORDER BY id");
    if (Async) Q->ExecuteOptions.Include(fw::eoAsyncFetchNonBlocking);
    std::vector<std::string> Seen;
    Q->AfterScroll = [&](fw::TDataSet* D) { Seen.push_back(D->FieldByName("name")->AsString()); };
    Q->OpenQuery();
    // The open shows the first record; each CheckAfterOpen of an asynchronous fetch shows it again.
    EXPECT_EQ(Seen, std::vector<std::string>(Async ? 3 : 1, "Meier")) << Async;
    EXPECT_TRUE(Q->Bof());
    // The AfterScroll handler refers to Seen, which ends with this pass of the loop, so the query
    // has to go first and not wait for Owner.
    delete Q;
  }
}

// The master BELEG with details in POS; the detail follows by substitution.
class MasterDetail : public QueryOnDatabase {
 protected:
  void SetUp() override {
    QueryOnDatabase::SetUp();
    if (!Db) return;
    Db->Exec("CREATE TABLE beleg (id INT PRIMARY KEY, kunde VARCHAR(40), datum DATE)");
    Db->Exec("CREATE TABLE pos (nr INT PRIMARY KEY, beleg INT, kunde VARCHAR(40), datum DATE)");
    const auto D = [](int Day) { return fw::Variant::FromDateTime(fw::EncodeDate(2013, 1, Day)); };
    const std::vector<std::vector<fw::Variant>> Belege = {
        {fw::Variant(17), fw::Variant("O'Neil"), D(2)},
        {fw::Variant(18), fw::Variant("M\xFCller"), D(3)},
        {fw::Variant(19), fw::Variant("a\\b"), D(4)},
    };
    for (const auto& R : Belege) Db->ExecWith("INSERT INTO beleg (id, kunde, datum) VALUES (?, ?, ?)", R);
    // Document 17 has two positions, 18 and 19 one each. Position 5 belongs to no master record,
    // and its Mueller must not be taken for the name with the umlaut byte.
    const std::vector<std::vector<fw::Variant>> Positionen = {
        {fw::Variant(1), fw::Variant(17), fw::Variant("O'Neil"), D(2)},
        {fw::Variant(2), fw::Variant(17), fw::Variant("O'Neil"), D(2)},
        {fw::Variant(3), fw::Variant(18), fw::Variant("M\xFCller"), D(3)},
        {fw::Variant(4), fw::Variant(19), fw::Variant("a\\b"), D(4)},
        {fw::Variant(5), fw::Variant(99), fw::Variant("Mueller"), D(9)},
    };
    for (const auto& R : Positionen) Db->ExecWith("INSERT INTO pos (nr, beleg, kunde, datum) VALUES (?, ?, ?, ?)", R);
    Master = NewQuery("SELECT * FROM beleg ORDER BY id", "Master");
    Master->OpenQuery();
    Source = fw::Create<fw::TDataSource>(Owner.get());
    Source->SetDataSet(Master);
  }

  TNVXQuery* NewDetail(const std::string& Sql, const std::string& MasterFields) {
    // Builds the detail on the class that refuses its parameters, so it goes through substitution.
    // A test that wants bound parameters creates a plain TNVXQuery instead.
    auto* D = fw::Create<TRefusingDriverQuery>(Owner.get());
    D->Name = "Detail";
    D->SetConnectionString(Db->ConnectionString());
    D->SQL.SetText(Sql);
    D->SetDataSource(Source);
    D->MasterFields = MasterFields;
    return D;
  }

  TNVXQuery* Master = nullptr;
  fw::TDataSource* Source = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Db, MasterDetail, nvx_test::AllDbKinds, nvx_test::DbKindName);

TEST_P(MasterDetail, ADetailOpenedWithRefreshAfterOpenFillsItselfBySubstitution) {
  // The driver refuses the parameter: the layer hands it over by name without a value, marks
  // RefreshAfterOpen, and the open returns no record.
  TNVXQuery* D = NewDetail("SELECT * FROM pos WHERE beleg=:ID ORDER BY nr", "ID");
  D->OpenQuery();
  // The flag is used up by the open: the empty result led to a second run with 17 in place of :ID.
  // SQL keeps the marker, so that the next master record can be put in again.
  EXPECT_FALSE(D->RefreshAfterOpen);
  EXPECT_EQ(D->CommandText(), "SELECT * FROM pos WHERE beleg=17 ORDER BY nr\r\n");
  EXPECT_EQ(D->SQL.Text(), "SELECT * FROM pos WHERE beleg=:ID ORDER BY nr\r\n");
  EXPECT_EQ(Column(D, "nr"), (std::vector<std::string>{"1", "2"}));
  // Through the Active setter the same.
  TNVXQuery* A = NewDetail("SELECT * FROM pos WHERE kunde=:KUNDE ORDER BY nr", "KUNDE");
  A->SetActive(true);
  EXPECT_EQ(Column(A, "nr"), (std::vector<std::string>{"1", "2"}));
  // A detail that found records at the open is left as it is.
  TNVXQuery* R = NewDetail("SELECT * FROM pos WHERE beleg=:ID OR nr>3 ORDER BY nr", "ID");
  // Without a value, beleg=:ID selects nothing, but nr>3 brings positions 4 and 5. As the result
  // is not empty, no substitution follows: the flag is cleared and the marker stays in the command
  // text.
  R->OpenQuery();
  EXPECT_FALSE(R->RefreshAfterOpen);
  EXPECT_EQ(R->CommandText(), "SELECT * FROM pos WHERE beleg=:ID OR nr>3 ORDER BY nr\r\n");
  EXPECT_EQ(Column(R, "nr"), (std::vector<std::string>{"4", "5"}));
}

TEST_P(MasterDetail, ADetailWhoseParametersAreAcceptedKeepsItsMarkers) {
  TNVXQuery* D = NewQuery("SELECT * FROM pos WHERE beleg=:ID ORDER BY nr", "Detail");
  D->SetDataSource(Source);
  D->MasterFields = "ID";
  D->OpenQuery();
  EXPECT_FALSE(D->RefreshAfterOpen);
  EXPECT_EQ(D->CommandText(), "SELECT * FROM pos WHERE beleg=:ID ORDER BY nr\r\n");
  EXPECT_EQ(Column(D, "nr"), (std::vector<std::string>{"1", "2"}));
  // No handler is installed for a detail with bound parameters, on MySQL either.
  EXPECT_FALSE(static_cast<bool>(D->MasterLink().OnMasterChange));
  // The framework follows the master through the parameter.
  Master->Next();
  EXPECT_EQ(Column(D, "nr"), (std::vector<std::string>{"3"}));
}

TEST_P(MasterDetail, ParametersComeFromMasterFieldsOrMasterFieldsFromParameters) {
  // No markers: MasterFields A;B become parameters A and B and stay as they are.
  fw::TMemDataSet Mem(nullptr);
  Mem.AddField("A", fw::ftInteger);
  Mem.AddField("B", fw::ftInteger);
  Mem.AddField("P1", fw::ftInteger);
  Mem.AddField("P2", fw::ftInteger);
  // P1 = 1 and P2 = 3 are the positions the last query of this test finds; A and B supply names
  // for the cases without markers.
  Mem.AddRow({fw::Variant(1), fw::Variant(2), fw::Variant(1), fw::Variant(3)});
  Mem.Open();
  // Lives on the stack, whereas the details belong to Owner and last until TearDown. Each one is
  // therefore detached with SetDataSource(nullptr) before the source ends.
  fw::TDataSource MemSource(nullptr);
  MemSource.SetDataSet(&Mem);
  const struct {
    const char* MasterFields;
    std::vector<std::string> Params;
  } kCases[] = {{"A;B", {"A", "B"}}, {" A ; B ", {"A ", "B"}}, {"A;", {"A"}}, {"A", {"A"}}};
  for (const auto& C : kCases) {
    TNVXQuery* D = NewQuery("SELECT * FROM pos ORDER BY nr", "Detail");
    D->SetDataSource(&MemSource);
    D->MasterFields = C.MasterFields;
    D->OpenQuery();
    // A label that the steps would not write themselves. "X OK" afterwards shows that
    // ApplyMasterValues ran to its TraceOk without beginning a trace of its own.
    NVXQuery::LastAction = "X";
    D->ApplyMasterValues(nullptr);
    std::vector<std::string> Names;
    for (int I = 0; I < D->Parameters.Count(); ++I) Names.push_back(D->Parameters[I].Name);
    EXPECT_EQ(Names, C.Params) << C.MasterFields;
    EXPECT_EQ(D->MasterFields, C.MasterFields);
    EXPECT_EQ(D->RecordCount(), 5);
    EXPECT_EQ(NVXQuery::LastAction, "X OK");
    D->SetDataSource(nullptr);
  }
  // Markers P1 and P2 and no MasterFields: MasterFields become P1;P2.
  TNVXQuery* P = NewDetail("SELECT * FROM pos WHERE nr=:P1 OR nr=:P2 ORDER BY nr", "");
  P->SetDataSource(&MemSource);
  P->OpenQuery();
  EXPECT_EQ(P->MasterFields, "P1;P2");
  EXPECT_EQ(Column(P, "nr"), (std::vector<std::string>{"1", "3"}));
  P->SetDataSource(nullptr);
}

TEST_P(MasterDetail, AClosedMasterExecutesNothingAndTheNextChangeIsHandled) {
  TNVXQuery* D = NewDetail("SELECT * FROM pos WHERE beleg=:ID ORDER BY nr", "ID");
  D->OpenQuery();
  ASSERT_EQ(D->RecordCount(), 2);
  Master->Close();
  NVXQuery::LastAction = "X";
  const std::string Before = D->CommandText();
  // The closed master yields no values, so the method ends before it executes or traces: the label
  // stays X without an OK.
  D->ApplyMasterValues(Master);
  EXPECT_EQ(D->CommandText(), Before);
  EXPECT_EQ(NVXQuery::LastAction, "X");
  // The flag must be down after this early end as well; the call after Last() shows that the next
  // change gets through, with 19 in the text and position 4 found.
  EXPECT_FALSE(D->InMasterChange);
  Master->OpenQuery();
  Master->Last();
  NVXQuery::LastAction = "X";
  D->ApplyMasterValues(Master);
  EXPECT_EQ(D->CommandText(), "SELECT * FROM pos WHERE beleg=19 ORDER BY nr\r\n");
  EXPECT_EQ(Column(D, "nr"), (std::vector<std::string>{"4"}));
  EXPECT_EQ(NVXQuery::LastAction, "X OK");
}

TEST_P(MasterDetail, AFailedRequeryIsRetriedAndTheOpenErrorReachesTheCaller) {
  TNVXQuery* D = NewDetail("SELECT * FROM pos WHERE beleg=:ID ORDER BY nr", "ID");
  D->OpenQuery();
  ASSERT_EQ(D->RecordCount(), 2);
  // The table goes away: the requery fails, and so does the retry through Reconnect and OpenQuery.
  Db->Exec("DROP TABLE pos");
  std::string Message;
  try {
    D->ApplyMasterValues(Master);
  } catch (const fw::Exception& E) {
    Message = E.Message;
  }
  EXPECT_TRUE(fw::StartsText("Open Fehler: Detail; ", Message)) << Message;
  EXPECT_FALSE(D->InMasterChange);
  // Both attempts fail, yet the log holds one pair of entries. It shows the SQL property with its
  // :ID, not the command text with 17 in it.
  EXPECT_EQ(LogText(), std::string(kStamp) + ": " + Message + "\r\n" + kStamp + ": " + D->SQL.Text() + "\r\n");
}

// On MySQL the detail keeps following its master by substitution (the master-change handler is
// installed for MySQL only).
class MySqlMasterDetail : public MasterDetail {};
// A suite of its own runs just the tests written for it, not those of MasterDetail again, since
// TEST_P binds a test to the class it names.
INSTANTIATE_TEST_SUITE_P(Db, MySqlMasterDetail, testing::Values(TTestDbKind::MariaDb), nvx_test::DbKindName);

TEST_P(MySqlMasterDetail, TheDetailFollowsItsMasterBySubstitution) {
  // One key each of type number, text and date. The text values bring a quote, which is doubled,
  // an umlaut byte, which stays, and a backslash, which MySQL needs doubled.
  const struct {
    const char* Sql;
    const char* Field;
    std::vector<std::string> Texts;  // command text per master record
    std::vector<std::vector<std::string>> Nrs;
  } kCases[] = {
      {"SELECT * FROM pos WHERE beleg=:ID ORDER BY nr",
       "ID",
       {"beleg=17", "beleg=18", "beleg=19"},
       {{"1", "2"}, {"3"}, {"4"}}},
      {"SELECT * FROM pos WHERE kunde=:KUNDE ORDER BY nr",
       "KUNDE",
       {"kunde='O''Neil'",
        "kunde='M\xFC"
        "ller'",
        "kunde='a\\\\b'"},
       {{"1", "2"}, {"3"}, {"4"}}},
      {"SELECT * FROM pos WHERE datum=:DATUM ORDER BY nr",
       "DATUM",
       {"datum='2013-01-02'", "datum='2013-01-03'", "datum='2013-01-04'"},
       {{"1", "2"}, {"3"}, {"4"}}},
  };
  for (const auto& C : kCases) {
    // The previous case left the master on record 19; the detail must open on 17.
    Master->First();
    TNVXQuery* D = NewDetail(C.Sql, C.Field);
    D->OpenQuery();
    ASSERT_TRUE(static_cast<bool>(D->MasterLink().OnMasterChange)) << C.Sql;
    for (size_t I = 0; I < C.Texts.size(); ++I) {
      // The first pass checks what the open itself fetched; the later ones check what the master's
      // move brought, without a call on the detail.
      if (I > 0) Master->Next();
      EXPECT_NE(D->CommandText().find(C.Texts[I]), std::string::npos) << D->CommandText();
      EXPECT_EQ(Column(D, "nr"), C.Nrs[I]) << C.Sql << " / " << I;
      EXPECT_EQ(D->SQL.Text(), std::string(C.Sql) + "\r\n");
    }
    // Cuts the finished detail off, so that First() of the next case does not run it again.
    D->SetDataSource(nullptr);
  }
}

// The open's retries, with a stand-in that makes the first opens fail with a given message. The
// retries end with the open's time limit: CommandTimeout and, for a server, its connect timeout.
TEST_P(QueryOnDatabase, RetriesOfTheOpen) {
  const std::string Sync = "[MySQL][ODBC 8.0(w) Driver]Commands out of sync; you can't run this command now";
  // The file database has no server to connect to, so nothing is added to its time limit.
  const unsigned long ConnectWait = MySql() ? 15000 : 0;
  // The driver's own "out of sync" message is retried until the time limit: the first retry comes
  // at once, the two after it cost 400 ms together. CommandTimeout 30 gives 30 s, on MySQL 30 + 15
  // = 45 s; CommandTimeout 0 gives 120 s with nothing added. The other messages, the one with SYNC
  // in capitals among them, get one retry without waiting, so a second failure is final after two
  // attempts.
  const struct {
    std::string Message;
    int Failures;  // -1: every open fails
    int CommandTimeout;
    bool Opens;
    unsigned long Waited;
    int Attempts;  // -1: not checked
  } kCases[] = {
      {Sync, 3, 30, true, 400, 4},
      {Sync, 1, 30, true, 0, 2},
      {Sync, -1, 0, false, 120000, -1},
      {Sync, -1, 30, false, 30000 + ConnectWait, -1},
      {Sync, -1, 3, false, 3000 + ConnectWait, -1},
      {"Commands out of SYNC", 1, 30, true, 0, 2},
      {"Commands out of SYNC", 2, 30, false, 0, 2},
      {"Verbindung unterbrochen", 1, 30, true, 0, 2},
      {"Verbindung unterbrochen", 5, 30, false, 0, 2},
  };
  for (const auto& C : kCases) {
    // The cases share a day and thus a file, so each begins without one.
    std::remove(LogPath().c_str());
    TNVXQuery* Q = NewQuery("SELECT * FROM kunden ORDER BY id");
    Q->CommandTimeout = C.CommandTimeout;
    int Attempts = 0;
    // Fails before the records are fetched and is called once per attempt, so the count is the
    // number of opens tried.
    Q->BeforeOpen = [&](fw::TDataSet*) {
      ++Attempts;
      if (C.Failures < 0 || Attempts <= C.Failures) throw fw::Exception(C.Message);
    };
    // The clock is simulated: the waits move Ticks in milliseconds, and a limit of 120,000 costs
    // no real time.
    const unsigned long Start = Clock.Ticks;
    std::string Error;
    try {
      Q->OpenQuery();
    } catch (const fw::Exception& E) {
      Error = E.Message;
    }
    const std::string Row = C.Message + " / " + std::to_string(C.Failures) + " / " + std::to_string(C.CommandTimeout);
    EXPECT_EQ(Q->Active(), C.Opens) << Row;
    EXPECT_EQ(Clock.Ticks - Start, C.Waited) << Row;
    if (C.Attempts >= 0) {
      EXPECT_EQ(Attempts, C.Attempts) << Row;
    }
    if (C.Opens) {
      EXPECT_EQ(Error, "") << Row;
      EXPECT_EQ(Q->RecordCount(), 5) << Row;
      EXPECT_FALSE(fw::FileExists(LogPath())) << Row;
    } else {
      EXPECT_EQ(Error, "Open Fehler: Query1; " + C.Message) << Row;
      EXPECT_EQ(LogText(), std::string(kStamp) + ": " + Error + "\r\n" + kStamp + ": " + Q->CommandText() + "\r\n")
          << Row;
    }
    delete Q;
  }
}

// Reconnect binds the connection anew: a query on its own connection string reconnects for real.
TEST_P(QueryOnDatabase, ReconnectKeepsConnectionAndString) {
  auto* C = fw::Create<TNVXConnection>(Owner.get());
  C->SetConnectionString(Db->ConnectionString());
  TNVXQuery* Q = NewQuery("SELECT * FROM kunden");
  // The query now has both a connection and its own string from NewQuery; Reconnect must bring
  // both back.
  Q->SetConnection(C);
  Q->OpenQuery();
  Q->Reconnect();
  EXPECT_FALSE(Q->Active());
  EXPECT_EQ(Q->Connection(), C);
  EXPECT_EQ(Q->ConnectionString(), Db->ConnectionString());
  EXPECT_EQ(Q->ProviderKind, MySql() ? 2 : 1);
  Q->OpenQuery();
  EXPECT_EQ(Q->RecordCount(), 5);
}

// A free port of the loopback interface: no server listens there.
int FreeLoopbackPort() {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname then reads back; it comes in
  // network byte order, hence the ntohs. If either call fails, Port stays 0.
  A.sin_port = 0;
  socklen_t L = sizeof(A);
  int Port = 0;
  if (bind(S, reinterpret_cast<sockaddr*>(&A), sizeof(A)) == 0 &&
      getsockname(S, reinterpret_cast<sockaddr*>(&A), &L) == 0) {
    Port = ntohs(A.sin_port);
  }
  // The socket never listened and is closed here, so a connection to the port is refused.
  close(S);
  return Port;
}

TEST(QueryOnStoppedServer, TheOpenFailsForGoodWithTheLogLines) {
  NVX_MARIADB_OR_SKIP(Db);
  nvx_test::TTempFolder Folder;
  const nvx_test::TSimulatedClock Clock(fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 0));
  fw::SetProgramFolder(Folder.Path());
  nvx_test::TMariaDbSettings S = Db->Settings();
  S.Port = std::to_string(FreeLoopbackPort());
  std::string Message;
  {
    TNVXQuery Q(nullptr);
    Q.Name = "Query1";
    Q.SetConnectionString(S.ConnectionString(Db->Name()));
    Q.SQL.SetText("SELECT 1");
    try {
      Q.OpenQuery();
    } catch (const fw::Exception& E) {
      Message = E.Message;
    }
  }
  const std::string Log = fw::ReadFileBytes(Folder.Path() + "SQLERROR_20130102.LOG");
  fw::SetProgramFolder("");
  EXPECT_TRUE(fw::StartsText("Open Fehler: Query1; ", Message)) << Message;
  // find gives 0 for an empty text, so the checks make sense only with a password. The connection
  // settings hold it, and neither the message nor the log file may repeat it.
  if (!S.Password.empty()) {
    EXPECT_EQ(Message.find(S.Password), std::string::npos);
    EXPECT_EQ(Log.find(S.Password), std::string::npos);
  }
  EXPECT_EQ(Log, std::string(kStamp) + ": " + Message + "\r\n" + kStamp + ": SELECT 1\r\n\r\n");
}

TEST(QueryOnMySql, BracketsBecomeBackticksAndIsNullIfNull) {
  NVX_MARIADB_OR_SKIP(Db);
  Db->Exec("CREATE TABLE kunden (id INT PRIMARY KEY, name VARCHAR(40), ort VARCHAR(40))");
  Db->Exec("INSERT INTO kunden VALUES (1, 'Meier', 'Bonn'), (2, 'Schulz', NULL), (3, 'Weber', NULL)");
  TNVXQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  // ISNULL with two arguments is the SQL Server form; MySQL's takes one, so it becomes IFNULL.
  // Schulz and Weber have no ort, get '-' and are selected.
  Q.SQL.SetText("SELECT [name] FROM kunden.db WHERE ISNULL(ort,'-')='-' ORDER BY [id]");
  Q.OpenQuery();
  EXPECT_EQ(Q.SQL.Text(), "SELECT `name` FROM kunden WHERE IFNULL(ort,'-')='-' ORDER BY `id`\r\n");
  std::vector<std::string> Names;
  for (Q.First(); !Q.Eof(); Q.Next()) Names.push_back(Q.FieldByName("name")->AsString());
  EXPECT_EQ(Names, (std::vector<std::string>{"Schulz", "Weber"}));
}

// Master values written into the detail's text through the path of a driver that refuses the
// parameters, on both databases: one pass over the text, numbers with a decimal point, Booleans
// in the provider's words, a NULL master value as an IS NULL test.
class MasterValues : public MasterDetail {
 protected:
  void SetUp() override {
    MasterDetail::SetUp();
    if (!Db) return;
    // One column list for both tables, so that a master field, its marker and the detail column
    // share a name.
    const std::string Cols =
        "kunde VARCHAR(40), ort VARCHAR(40), betrag DOUBLE, aktiv " + Db->BooleanType() + ", ref INT";
    Db->Exec("CREATE TABLE mk (id INT PRIMARY KEY, " + Cols + ")");
    Db->Exec("CREATE TABLE dk (nr INT PRIMARY KEY, " + Cols + ")");
    const fw::Variant Null = fw::Variant::Null();
    // The first record is the awkward one: its kunde contains the marker :ORT, its ort would end a
    // literal and add a condition, and its ref is NULL. The second has ref 0, to keep 0 and NULL
    // apart.
    const std::vector<std::vector<fw::Variant>> Masters = {
        {fw::Variant(1), fw::Variant("x:ORT"), fw::Variant("' OR 1=1 -- "), fw::Variant(1.5), fw::Variant(true), Null},
        {fw::Variant(2), fw::Variant("Ref:Ort 5"), fw::Variant("Bonn"), fw::Variant(2.25), fw::Variant(false),
         fw::Variant(0)},
    };
    for (const auto& R : Masters)
      Db->ExecWith("INSERT INTO mk (id, kunde, ort, betrag, aktiv, ref) VALUES (?, ?, ?, ?, ?, ?)", R);
    // By ref the rows hold 0, 0, NULL and 5. Row 1 shares kunde and row 4 shares ort with the
    // first master record, but no row shares both.
    const std::vector<std::vector<fw::Variant>> Details = {
        {fw::Variant(1), fw::Variant("x:ORT"), fw::Variant("Bonn"), fw::Variant(1.5), fw::Variant(true),
         fw::Variant(0)},
        {fw::Variant(2), fw::Variant("Ref:Ort 5"), fw::Variant("Bonn"), fw::Variant(2.25), fw::Variant(false),
         fw::Variant(0)},
        {fw::Variant(3), fw::Variant("y"), fw::Variant("K\xF6ln"), fw::Variant(1.0), fw::Variant(true), Null},
        {fw::Variant(4), fw::Variant("z"), fw::Variant("' OR 1=1 -- "), fw::Variant(3.0), fw::Variant(false),
         fw::Variant(5)},
    };
    for (const auto& R : Details)
      Db->ExecWith("INSERT INTO dk (nr, kunde, ort, betrag, aktiv, ref) VALUES (?, ?, ?, ?, ?, ?)", R);
    Masters_ = NewQuery("SELECT * FROM mk ORDER BY id", "MasterK");
    Masters_->OpenQuery();
    MasterSource_ = fw::Create<fw::TDataSource>(Owner.get());
    MasterSource_->SetDataSet(Masters_);
  }

  // The detail numbers the detail shows for the master record with the given id.
  std::vector<std::string> DetailNrs(int MasterId, const std::string& Sql, const std::string& Fields,
                                     std::string* Text = nullptr) {
    EXPECT_TRUE(Masters_->Locate("id", fw::Variant(MasterId), {}));
    TNVXQuery* D = NewDetail(Sql, Fields);
    D->SetDataSource(MasterSource_);
    D->OpenQuery();
    std::vector<std::string> Nrs = Column(D, "nr");
    if (Text) *Text = D->CommandText();
    // Detached, so that a later Locate does not run this detail again; it stays with Owner until
    // TearDown.
    D->SetDataSource(nullptr);
    return Nrs;
  }

  TNVXQuery* Masters_ = nullptr;
  fw::TDataSource* MasterSource_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Db, MasterValues, nvx_test::AllDbKinds, nvx_test::DbKindName);

TEST_P(MasterValues, AValueWrittenIsNeverSearchedAgain) {
  const std::string Sql = "SELECT * FROM dk WHERE kunde=:KUNDE AND ort=:ORT ORDER BY nr";
  std::string Text;
  // The first value holds the marker of the second, the second a literal's end and a comment.
  EXPECT_EQ(DetailNrs(1, Sql, "KUNDE;ORT", &Text), std::vector<std::string>{});
  // A second pass over the text would replace the :ORT inside 'x:ORT'. The quote at the start of
  // ort is doubled, so OR 1=1 and the dashes stay part of the value and no row matches.
  EXPECT_EQ(Text, "SELECT * FROM dk WHERE kunde='x:ORT' AND ort=''' OR 1=1 -- ' ORDER BY nr\r\n");
  EXPECT_EQ(DetailNrs(2, Sql, "KUNDE;ORT", &Text), std::vector<std::string>{"2"});
  EXPECT_EQ(Text, "SELECT * FROM dk WHERE kunde='Ref:Ort 5' AND ort='Bonn' ORDER BY nr\r\n");
  // A marker inside a literal or a comment stays as it is.
  EXPECT_EQ(DetailNrs(2, "SELECT * FROM dk WHERE kunde=:KUNDE OR ort=':KUNDE' -- :ORT\r\nORDER BY nr", "KUNDE", &Text),
            std::vector<std::string>{"2"});
  // KUNDE is replaced once; the markers in the literal and in the comment are plain text. The
  // comment ends at the CR LF, which must survive for ORDER BY to count.
  EXPECT_EQ(Text, "SELECT * FROM dk WHERE kunde='Ref:Ort 5' OR ort=':KUNDE' -- :ORT\r\nORDER BY nr\r\n");
}

TEST_P(MasterValues, NumbersBooleansAndNullsMatchWhatTheyAre) {
  // Amounts must be written with a point, as 1.5, for SQL to read one number. Master 1 has aktiv
  // true, which rows 1 and 3 share. For its NULL, ref<>:REF becomes IS NOT NULL and gives rows 1,
  // 2 and 4.
  const struct {
    int Master;
    const char* Sql;
    const char* Field;
    std::vector<std::string> Nrs;
  } kCases[] = {
      {1, "SELECT * FROM dk WHERE betrag=:BETRAG ORDER BY nr", "BETRAG", {"1"}},
      {2, "SELECT * FROM dk WHERE betrag=:BETRAG ORDER BY nr", "BETRAG", {"2"}},
      {1, "SELECT * FROM dk WHERE aktiv=:AKTIV ORDER BY nr", "AKTIV", {"1", "3"}},
      {2, "SELECT * FROM dk WHERE aktiv=:AKTIV ORDER BY nr", "AKTIV", {"2", "4"}},
      // A NULL integer matches the NULL key, not the key 0.
      {1, "SELECT * FROM dk WHERE ref = :REF ORDER BY nr", "REF", {"3"}},
      {1, "SELECT * FROM dk WHERE ref<>:REF ORDER BY nr", "REF", {"1", "2", "4"}},
      {2, "SELECT * FROM dk WHERE ref=:REF ORDER BY nr", "REF", {"1", "2"}},
  };
  for (const auto& C : kCases) {
    std::string Text;
    EXPECT_EQ(DetailNrs(C.Master, C.Sql, C.Field, &Text), C.Nrs) << C.Sql << " / " << C.Master << ": " << Text;
  }
}

// The master's values bound as parameters select what the values written into the text select:
// a NULL master value matches the detail rows without a value, at the open and when the master
// moves.
TEST_P(MasterValues, ANullMasterValueSelectsTheSameRowsWhenBound) {
  // Expected rows for ref NULL and ref 0. With <> and 0 just row 4 is left, because row 3 has no
  // ref and compares with nothing. With >= a NULL master value selects no row, since no test for
  // NULL is put in its place.
  const struct {
    const char* Sql;
    std::vector<std::string> ForNull, ForZero;
  } kCases[] = {
      {"SELECT * FROM dk WHERE ref = :REF ORDER BY nr", {"3"}, {"1", "2"}},
      {"SELECT * FROM dk WHERE ref<>:REF ORDER BY nr", {"1", "2", "4"}, {"4"}},
      {"SELECT * FROM dk WHERE ref>=:REF ORDER BY nr", {}, {"1", "2", "4"}},
  };
  for (const auto& C : kCases) {
    ASSERT_TRUE(Masters_->Locate("id", fw::Variant(1), {}));
    auto* D = fw::Create<TNVXQuery>(Owner.get());
    D->Name = "Bound";
    D->SetConnectionString(Db->ConnectionString());
    D->SQL.SetText(C.Sql);
    D->SetDataSource(MasterSource_);
    D->MasterFields = "REF";
    D->OpenQuery();
    EXPECT_EQ(D->CommandText(), std::string(C.Sql) + "\r\n");  // bound, not written into the text
    EXPECT_EQ(Column(D, "nr"), C.ForNull) << C.Sql;
    // The detail is not touched: it follows the move through its bound parameter. Going back to
    // record 1 afterwards shows that the switch from a value to NULL works as well as the one from
    // NULL.
    ASSERT_TRUE(Masters_->Locate("id", fw::Variant(2), {}));
    EXPECT_EQ(Column(D, "nr"), C.ForZero) << C.Sql;
    ASSERT_TRUE(Masters_->Locate("id", fw::Variant(1), {}));
    EXPECT_EQ(Column(D, "nr"), C.ForNull) << C.Sql;
    // The substituted path agrees.
    EXPECT_EQ(DetailNrs(1, C.Sql, "REF"), C.ForNull) << C.Sql;
    // Deleted before the next case moves the master, or it would go on following.
    delete D;
  }
}

TEST_P(MasterDetail, MultiLineSqlFindsItsMainTableAndTakesARowLimit) {
  TNVXQuery* Q =
      NewQuery("SELECT pos.nr, beleg.kunde\r\nFROM beleg\r\nJOIN pos ON pos.beleg=beleg.id\r\nORDER BY pos.nr", "Q");
  Q->OpenQuery();
  EXPECT_EQ(Q->MainTableName, "beleg");
  Q->SetMaxRecords(2);
  EXPECT_EQ(Column(Q, "nr"), (std::vector<std::string>{"1", "2"})) << Q->CommandText();
  if (MySql()) {
    EXPECT_EQ(Q->CommandText(), Q->SQL.Text() + " LIMIT 2");
    return;
  }
  // A column list after "top 3" and a line break is kept when the limit changes.
  TNVXQuery* T = NewQuery("SELECT top 3\r\n nr, kunde\r\nFROM pos\r\nORDER BY nr", "T");
  T->OpenQuery();
  ASSERT_EQ(T->RecordCount(), 3);
  T->SetMaxRecords(2);
  // The line break behind "top 3" goes with the old limit and a single blank takes its place; the
  // breaks further down stay.
  EXPECT_EQ(T->CommandText(), "SELECT TOP 2 nr, kunde\r\nFROM pos\r\nORDER BY nr\r\n");
  EXPECT_EQ(Column(T, "kunde"), (std::vector<std::string>{"O'Neil", "O'Neil"}));
}

}  // namespace
