// Provider detection, the connection binding shared by query and table, and TNVXConnection's
// session state and record limit, on real connections where a connect is needed.
#include "data/NVXConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "data/NVXQuery.h"
#include "data/NVXSqlText.h"
#include "data/NVXTable.h"
#include "data/ado_layer/Provider.h"
#include "framework/core/Os.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/TestServers.h"

namespace {

using NVXQuery::CurrentProviderKind;
using NVXQuery::TNVXConnection;
using NVXQuery::TNVXQuery;

const char* const kJetText = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\daten\\bic.mdb";
const char* const kSqlServerText = "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=db;User ID=u";
const char* const kMySqlText = "DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=127.0.0.1;DATABASE=x";

// Restores the process-wide values a test changes.
class SessionState : public ::testing::Test {
 protected:
  void SetUp() override {
    Kind_ = NVXQuery::CurrentProviderKind;
    Iso_ = NVXQuery::IsoDateMode;
    User_ = NVXQuery::CurrentUserID;
  }
  void TearDown() override {
    NVXQuery::CurrentProviderKind = Kind_;
    NVXQuery::IsoDateMode = Iso_;
    NVXQuery::CurrentUserID = User_;
  }

 private:
  NVXQuery::TProviderKind Kind_ = NVXQuery::pkSqlServer;
  int Iso_ = 0, User_ = 0;
};

TEST(DetectKindFromText, FirstMatchWinsAndUnknownTextsKeepTheKind) {
  const struct {
    const char* Text;
    NVXQuery::TProviderKind Before;
    NVXQuery::TProviderKind After;
  } kCases[] = {
      {kSqlServerText, NVXQuery::pkUndetected, NVXQuery::pkSqlServer},
      {kMySqlText, NVXQuery::pkUndetected, NVXQuery::pkMySql},
      {kJetText, NVXQuery::pkUndetected, NVXQuery::pkJet},
      {"DRIVER={MySQL ODBC 8.0 Unicode Driver};Provider=Microsoft.Jet.OLEDB.4.0", NVXQuery::pkUndetected,
       NVXQuery::pkMySql},
      {"Provider=SQLOLEDB;DRIVER={MySQL}", NVXQuery::pkJet, NVXQuery::pkSqlServer},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=mysql.mdb", NVXQuery::pkUndetected, NVXQuery::pkJet},
      // Driver and provider names in any case; a product's name elsewhere in the string counts only as
      // written.
      {"DRIVER={mysql odbc};SERVER=x", NVXQuery::pkUndetected, NVXQuery::pkMySql},
      {"Driver={mariadb unicode};SERVER=x", NVXQuery::pkJet, NVXQuery::pkMySql},
      {"driver=MARIADB;SERVER=x", NVXQuery::pkUndetected, NVXQuery::pkMySql},
      {"provider=microsoft.jet.oledb.4.0;data source=x.mdb", NVXQuery::pkUndetected, NVXQuery::pkJet},
      {"DSN=mysql;UID=x", NVXQuery::pkJet, NVXQuery::pkJet},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=mariadb.mdb", NVXQuery::pkUndetected, NVXQuery::pkJet},
      {"DRIVER={MariaDB Unicode};SERVER=x", NVXQuery::pkSqlServer, NVXQuery::pkMySql},
      {"DRIVER={MariaDB ODBC 3.1 Driver};SERVER=x", NVXQuery::pkUndetected, NVXQuery::pkMySql},
      {"Provider=SQLOLEDB;DRIVER={MariaDB}", NVXQuery::pkUndetected, NVXQuery::pkSqlServer},
      {"DRIVER={mariadb};SERVER=x", NVXQuery::pkJet, NVXQuery::pkMySql},
      {"provider=sqloledb", NVXQuery::pkMySql, NVXQuery::pkSqlServer},
      {"Provider=sqloledb.1;Driver={MySQL}", NVXQuery::pkUndetected, NVXQuery::pkSqlServer},
      {"", NVXQuery::pkMySql, NVXQuery::pkMySql},
  };
  for (const auto& C : kCases) {
    EXPECT_EQ(NVXQuery::DetectKindFromText(C.Text, C.Before), C.After) << C.Text << " / " << C.Before;
  }
}

using Binding = SessionState;

TEST_F(Binding, ConnectionStringSetterDetectsAndPublishes) {
  TNVXQuery Q(nullptr);
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkUndetected);
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkUndetected) << "a new query publishes its undetected kind";
  Q.SetConnectionString(kMySqlText);
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkMySql);
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkMySql);
  // An empty string keeps the kind but publishes it again.
  CurrentProviderKind = NVXQuery::pkSqlServer;
  Q.SetConnectionString("");
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkMySql);
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkMySql);
  // A string that names no product keeps the kind.
  Q.SetConnectionString("DSN=Kunden;SERVER=x");
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkMySql);
  Q.SetConnectionString(kSqlServerText);
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkSqlServer);
  EXPECT_EQ(Q.ConnectionString(), kSqlServerText);
  Q.SetConnectionString("DRIVER={mysql};SERVER=x");
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkMySql);
}

TEST_F(Binding, ConnectionSetterTakesOverCursorSettingsAndKind) {
  TNVXConnection C(nullptr);
  C.SetConnectionString(kJetText);
  C.CursorLocation = fw::clUseServer;
  C.CommandTimeout = 77;
  TNVXQuery Q(nullptr);
  Q.SetConnection(&C);
  EXPECT_EQ(Q.Connection(), &C);
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkJet);
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkJet);
  EXPECT_EQ(Q.CursorLocation, fw::clUseServer);
  EXPECT_EQ(Q.CommandTimeout, 77);
  // Unbinding keeps the kind and does not publish.
  CurrentProviderKind = NVXQuery::pkSqlServer;
  Q.SetConnection(nullptr);
  EXPECT_EQ(Q.Connection(), nullptr);
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkJet);
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkSqlServer);
  // A connection naming another product changes the kind.
  TNVXConnection M(nullptr);
  M.SetConnectionString(kMySqlText);
  Q.SetConnection(&M);
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkMySql);
}

TEST_F(Binding, DetectProviderDetectsOnceAndPublishesEveryTime) {
  TNVXConnection C(nullptr);
  TNVXQuery Q(nullptr);
  Q.SetConnection(&C);  // the connection names nothing yet
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkUndetected);
  C.SetConnectionString(kMySqlText);
  EXPECT_EQ(Q.DetectProvider(), NVXQuery::pkMySql);
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkMySql);
  // A known kind is never detected again.
  C.SetConnectionString(kJetText);
  EXPECT_EQ(Q.DetectProvider(), NVXQuery::pkMySql);
  // The query's own string is used when no connection is bound.
  TNVXQuery Own(nullptr);
  Own.fw::TADOQuery::SetConnectionString(kSqlServerText);  // the framework's setter alone
  EXPECT_EQ(Own.ProviderKind, NVXQuery::pkUndetected);
  EXPECT_EQ(Own.DetectProvider(), NVXQuery::pkSqlServer);
}

TEST_F(Binding, CurrentKindBelongsToTheDataSetThatActedLast) {
  TNVXQuery A(nullptr), B(nullptr);
  A.SetConnectionString(kMySqlText);
  B.SetConnectionString(kJetText);
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkJet);
  EXPECT_EQ(A.DetectProvider(), NVXQuery::pkMySql);
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkMySql);
  // The SQL text helpers now write MySQL literals.
  EXPECT_EQ(NVXQuery::ArgToSqlText({NVXQuery::TArg::AnsiString("a\\b")}, 0), "a\\\\b");
  B.DetectProvider();
  EXPECT_EQ(NVXQuery::ArgToSqlText({NVXQuery::TArg::AnsiString("a\\b")}, 0), "a\\b");
}

using Connection = SessionState;

TEST_F(Connection, CreationAndUserId) {
  NVXQuery::IsoDateMode = 1;
  TNVXConnection C(nullptr);
  EXPECT_EQ(NVXQuery::IsoDateMode, -1);
  EXPECT_EQ(C.MaxRecords, 0);
  EXPECT_EQ(C.UserID(), 0);
  EXPECT_EQ(C.NVX_Table, nullptr);
  C.SetUserID(7);
  EXPECT_EQ(C.UserID(), 7);
  EXPECT_EQ(NVXQuery::CurrentUserID, 7);
}

TEST_F(Connection, ConnectResetsTheSessionStateUntilDataSetsPublishAgain) {
  nvx_test::TTempJetDatabase Db;
  TNVXConnection C(nullptr);
  C.SetConnectionString(Db.ConnectionString());
  TNVXQuery Q(nullptr);
  Q.SetConnection(&C);
  ASSERT_EQ(Q.ProviderKind, NVXQuery::pkJet);
  C.SetUserID(7);
  NVXQuery::IsoDateMode = 0;
  C.SetConnected(true);
  ASSERT_TRUE(C.Connected());
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkUndetected);
  EXPECT_EQ(NVXQuery::IsoDateMode, -1);
  EXPECT_EQ(NVXQuery::CurrentUserID, -1);
  EXPECT_EQ(C.UserID(), -1);
  EXPECT_EQ(Q.ProviderKind, NVXQuery::pkJet);
  EXPECT_EQ(Q.DetectProvider(), NVXQuery::pkJet);
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkJet);
  // A user number is set after connecting.
  C.SetUserID(12);
  EXPECT_EQ(NVXQuery::CurrentUserID, 12);
}

TEST_F(Connection, ALaterBeforeConnectHandlerReplacesTheReset) {
  nvx_test::TTempJetDatabase Db;
  TNVXConnection C(nullptr);
  C.SetConnectionString(Db.ConnectionString());
  bool Called = false;
  C.BeforeConnect = [&](fw::TComponent* Sender) { Called = Sender == &C; };
  C.SetUserID(5);
  CurrentProviderKind = NVXQuery::pkJet;
  C.SetConnected(true);
  EXPECT_TRUE(Called);
  EXPECT_EQ(NVXQuery::CurrentUserID, 5);
  EXPECT_EQ(CurrentProviderKind, NVXQuery::pkJet);
}

TEST_F(Connection, DataSetsTakeOverTheLimitOfAConnectedConnection) {
  nvx_test::TTempJetDatabase Db;
  TNVXConnection C(nullptr);
  C.SetConnectionString(Db.ConnectionString());
  C.MaxRecords = 3;
  TNVXQuery Q(nullptr);
  Q.SetConnection(&C);
  int Limit = 0;
  NVXQuery::InheritConnectionMaxRecords(Q, Limit);
  EXPECT_EQ(Limit, 0) << "not connected yet";
  C.SetConnected(true);
  NVXQuery::InheritConnectionMaxRecords(Q, Limit);
  EXPECT_EQ(Limit, 3);
  C.MaxRecords = 9;
  NVXQuery::InheritConnectionMaxRecords(Q, Limit);
  EXPECT_EQ(Limit, 3) << "taken over once";
  // A plain framework connection has no limit to give.
  fw::TADOConnection Plain(nullptr);
  Plain.SetConnectionString(Db.ConnectionString());
  Plain.SetConnected(true);
  TNVXQuery P(nullptr);
  P.SetConnection(&Plain);
  int Zero = 0;
  NVXQuery::InheritConnectionMaxRecords(P, Zero);
  EXPECT_EQ(Zero, 0);
}

}  // namespace

// ---- a server that goes away: the test's own MariaDB, stopped and started inside the test ----

// A private server with a table, a TNVXConnection on it, and a program folder for the error log.
class ServerRestart : public SessionState {
 protected:
  void SetUp() override {
    SessionState::SetUp();
    fw::SetProgramFolder(Folder_.Path());
  }
  void TearDown() override {
    fw::SetProgramFolder("");
    SessionState::TearDown();
  }
  static void Fill(const std::string& ConnectionString) {
    auto P = fw::ado::OpenProvider(ConnectionString);
    P->Execute("CREATE TABLE KUNDEN (ID INT AUTO_INCREMENT PRIMARY KEY, NAME VARCHAR(40))", {});
    P->Execute("INSERT INTO KUNDEN (NAME) VALUES ('Albers'), ('Meier')", {});
  }
  nvx_test::TTempFolder Folder_;
};

TEST_F(ServerRestart, QueryAndTableOnASharedConnectionOpenAgainAfterTheServerRestarted) {
  NVX_PRIVATE_MARIADB_OR_SKIP(Server);
  Fill(Server->ConnectionString());
  TNVXConnection C(nullptr);
  C.SetConnectionString(Server->ConnectionString());
  C.Open();
  C.SetUserID(7);
  TNVXQuery Q(nullptr);
  Q.Name = "Query1";
  Q.SetConnection(&C);
  Q.SQL.SetText("SELECT NAME FROM KUNDEN ORDER BY ID");
  NVXQuery::TNVXTable T(nullptr);
  T.Name = "Tbl";
  T.SetConnection(&C);
  T.SetTableName("KUNDEN");
  // A query with a connection string of its own, next to the shared connection.
  TNVXQuery Own(nullptr);
  Own.Name = "Query2";
  Own.SetConnectionString(Server->ConnectionString());
  Own.SQL.SetText("SELECT NAME FROM KUNDEN");
  Q.OpenQuery();
  T.SetActive(true);
  Own.OpenQuery();
  ASSERT_EQ(Q.RecordCount(), 2);
  ASSERT_EQ(T.RecordCount(), 2);
  ASSERT_EQ(Own.RecordCount(), 2);
  Q.Close();
  T.SetActive(false);
  Own.Close();

  Server->Restart();
  ASSERT_NO_THROW(Own.OpenQuery());
  EXPECT_EQ(Own.RecordCount(), 2);
  // The connection has not noticed yet; the first open meets the broken link, the retry path
  // connects anew.
  ASSERT_NO_THROW(Q.OpenQuery());
  EXPECT_TRUE(Q.Active());
  EXPECT_EQ(Q.RecordCount(), 2);
  EXPECT_EQ(Q.FieldByName("NAME")->AsString(), "Albers");
  EXPECT_TRUE(C.Connected());
  // The working user survives the reconnect the program did not ask for.
  EXPECT_EQ(C.UserID(), 7);
  EXPECT_EQ(NVXQuery::CurrentUserID, 7);
  Q.Close();

  Server->Restart();
  ASSERT_NO_THROW(T.SetActive(true));
  EXPECT_EQ(T.RecordCount(), 2);
  EXPECT_TRUE(C.Connected());
}

TEST_F(ServerRestart, AJoinedQueryWritesOnceAndShowsTheRecordAfterTheServerRestarted) {
  NVX_PRIVATE_MARIADB_OR_SKIP(Server);
  Fill(Server->ConnectionString());
  TNVXQuery Q(nullptr);
  Q.Name = "Query1";
  Q.SetConnectionString(Server->ConnectionString());
  // The query's own statements write the joined result.
  Q.SQL.SetText("SELECT K.*, L.NAME AS LNAME FROM KUNDEN K join KUNDEN L on L.ID=K.ID ORDER BY K.ID");
  Q.OpenQuery();
  ASSERT_EQ(Q.RecordCount(), 2);

  // The query's connection broke with the restart: the write goes through, and the re-read
  // connects anew instead of reporting a failure for a record that was saved.
  Server->Restart();
  Q.Next();
  Q.Edit();
  Q.FieldByName("NAME")->SetAsString("Mayer");
  ASSERT_NO_THROW(Q.Post());
  EXPECT_EQ(Q.State(), fw::dsBrowse);
  EXPECT_TRUE(Q.Active());
  EXPECT_EQ(Q.RecordCount(), 2);
  EXPECT_EQ(Q.FieldByName("NAME")->AsString(), "Mayer");
  auto Db = fw::ado::OpenProvider(Server->ConnectionString());
  auto C = Db->Execute("SELECT NAME FROM KUNDEN ORDER BY ID", {});
  std::vector<fw::Variant> Row;
  std::vector<std::string> Names;
  while (C->Fetch(Row)) Names.push_back(fw::VarToStr(Row[0]));
  EXPECT_EQ(Names, (std::vector<std::string>{"Albers", "Mayer"}));
}

TEST_F(ServerRestart, ALostConnectionReportsDisconnectedUntilTheServerIsBack) {
  NVX_PRIVATE_MARIADB_OR_SKIP(Server);
  Fill(Server->ConnectionString());
  TNVXConnection C(nullptr);
  C.SetConnectionString(Server->ConnectionString());
  C.ConnectionTimeout = 2;
  C.Open();
  ASSERT_TRUE(C.Connected());
  TNVXQuery Q(nullptr);
  Q.Name = "Query1";
  Q.SetConnection(&C);
  Q.SQL.SetText("SELECT NAME FROM KUNDEN");

  Server->Halt();
  // The connection asks the server at most about once a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_FALSE(C.Connected()) << "before any statement noticed the loss";
  std::string Msg;
  try {
    Q.OpenQuery();
  } catch (const fw::Exception& E) {
    Msg = E.Message;
  }
  EXPECT_EQ(Msg.rfind("Open Fehler: Query1; ", 0), 0u) << Msg;
  EXPECT_NE(Msg.find("Datenbank"), std::string::npos) << Msg;
  EXPECT_FALSE(Q.Active());
  EXPECT_FALSE(C.Connected());

  Server->Resume();
  ASSERT_NO_THROW(Q.OpenQuery());
  EXPECT_EQ(Q.RecordCount(), 2);
  EXPECT_TRUE(C.Connected());
}

TEST_F(ServerRestart, TheWorkingUserSurvivesReconnectsThatFailWhileTheServerIsDown) {
  NVX_PRIVATE_MARIADB_OR_SKIP(Server);
  Fill(Server->ConnectionString());
  {
    auto P = fw::ado::OpenProvider(Server->ConnectionString());
    P->Execute("ALTER TABLE KUNDEN ADD ORT VARCHAR(40), ADD NVX_dummy LONGTEXT", {});
    P->Execute("UPDATE KUNDEN SET ORT='Bonn'", {});
    P->Execute("CREATE TABLE ORTE (ORT VARCHAR(40), LAND VARCHAR(20))", {});
    P->Execute("INSERT INTO ORTE VALUES ('Bonn', 'NRW')", {});
  }
  TNVXConnection C(nullptr);
  C.SetConnectionString(Server->ConnectionString());
  C.ConnectionTimeout = 2;
  C.Open();
  C.SetUserID(42);
  // A joined result: the table writes the record itself and marks a new row with the user id.
  NVXQuery::TNVXTable T(nullptr);
  T.Name = "Tbl";
  T.SetConnection(&C);
  T.SetTableName("KUNDEN");
  T.SelectOverride = "SELECT K.*, O.LAND FROM KUNDEN K join ORTE O on K.ORT=O.ORT";
  T.SelectTableName = "K";
  T.SetIndexFieldNames("ID");
  T.FirstFieldIsKey = true;
  T.SetActive(true);
  ASSERT_EQ(T.RecordCount(), 2);

  Server->Halt();
  T.Append();
  T.FieldByName("NAME")->SetAsString("Berg");
  T.FieldByName("ORT")->SetAsString("Bonn");
  EXPECT_THROW(T.Post(), fw::Exception);
  // Every further try while the server is down fails as well, each a reconnect of its own.
  EXPECT_THROW(T.Post(), fw::Exception);
  EXPECT_FALSE(C.Connected());
  Server->Resume();
  ASSERT_NO_THROW(T.Post());
  EXPECT_EQ(C.UserID(), 42);
  EXPECT_EQ(NVXQuery::CurrentUserID, 42);
  auto Cursor =
      fw::ado::OpenProvider(Server->ConnectionString())->Execute("SELECT NVX_dummy FROM KUNDEN WHERE NAME='Berg'", {});
  std::vector<fw::Variant> Row;
  ASSERT_TRUE(Cursor->Fetch(Row));
  EXPECT_EQ(Row[0].AsString().rfind("42_", 0), 0u) << Row[0].AsString();
  // A connect the program asks for is a new session: the program sets its user again.
  C.Close();
  C.Open();
  EXPECT_EQ(C.UserID(), -1);
}

// ---- MariaDB under its own driver names, and connections that speak UTF-8 ----

TEST(MariaDbDriver, UnicodeDriverWithUtf8CountsAsMySqlAndCarriesWindows1252Texts) {
  NVX_MARIADB_OR_SKIP(Db);
  Db->Exec(
      "CREATE TABLE T (ID INT PRIMARY KEY, U VARCHAR(20) CHARACTER SET utf8mb4, L VARCHAR(20) CHARACTER SET latin1)");
  const std::string Text =
      "Gr\xFC\xDF"
      "e \x80";  // "Grüße €" in Windows-1252
  int Id = 0;
  for (const char* Charset : {"utf8", "utf8mb4", "UTF8MB3"}) {
    std::string S = Db->ConnectionStringWithDriver("MariaDB Unicode");
    S.replace(S.find("CHARSET=latin1"), 14, std::string("CHARSET=") + Charset);
    TNVXConnection C(nullptr);
    C.SetConnectionString(S);
    TNVXQuery Q(nullptr);
    Q.SetConnection(&C);
    EXPECT_EQ(Q.ProviderKind, NVXQuery::pkMySql) << Charset;
    // Written once as a literal in the SQL text and once as a bound value.
    C.Execute("INSERT INTO T VALUES (" + std::to_string(++Id) + ", '" + Text + "', '" + Text + "')");
    C.Provider()->Execute("INSERT INTO T VALUES (?, ?, ?)",
                          {{"I", fw::Variant(static_cast<long long>(++Id)), fw::ftInteger},
                           {"U", fw::Variant(Text), fw::ftString},
                           {"L", fw::Variant(Text), fw::ftString}});
    Q.SQL.SetText("SELECT ID, U, L FROM T WHERE U = '" + Text + "' AND L = '" + Text + "' ORDER BY ID");
    Q.OpenQuery();
    EXPECT_EQ(Q.RecordCount(), Id) << Charset;
    for (Q.First(); !Q.Eof(); Q.Next()) {
      EXPECT_EQ(Q.FieldByName("U")->AsString(), Text) << Charset;
      EXPECT_EQ(Q.FieldByName("L")->AsString(), Text) << Charset;
    }
    Q.Close();
  }
  // The server holds the characters, not the Windows-1252 bytes read as UTF-8.
  for (const auto& Row : Db->Query("SELECT HEX(U), HEX(L) FROM T")) {
    EXPECT_EQ(Row[0].AsString(), "4772C3BCC39F6520E282AC");
    EXPECT_EQ(Row[1].AsString(), "4772FCDF652080");
  }
}

TEST(JetProvider, AProviderNameInLowerCaseIsJet) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec("CREATE TABLE KUNDEN (ID INTEGER PRIMARY KEY, NAME VARCHAR(20)); INSERT INTO KUNDEN VALUES (1, 'Meier')");
  fw::TComponent Owner(nullptr);
  auto* T = fw::Create<NVXQuery::TNVXTable>(&Owner);
  T->SetConnectionString("provider=microsoft.jet.oledb.4.0;data source=" + Db.Path());
  T->SetTableName("KUNDEN");
  EXPECT_EQ(T->DetectProvider(), NVXQuery::pkJet);
  ASSERT_NO_THROW(T->SetActive(true));
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Meier");
}

TEST(MariaDbDriver, ADriverNameInLowerCaseIsMySqlForTheTableAndTheQuery) {
  NVX_MARIADB_OR_SKIP(Db);
  Db->Exec("CREATE TABLE KUNDEN (ID INT PRIMARY KEY, NAME VARCHAR(20))");
  Db->Exec("CREATE INDEX IX_NAME ON KUNDEN (NAME)");
  Db->Exec("INSERT INTO KUNDEN VALUES (1, 'Meier'), (2, 'Albers')");
  const std::string S = Db->ConnectionStringWithDriver("mariadb unicode");
  fw::TComponent Owner(nullptr);
  // The table writes bracketed names, which only the MySQL dialect turns into backticks.
  auto* T = fw::Create<NVXQuery::TNVXTable>(&Owner);
  T->Name = "Tbl";
  T->SetConnectionString(S);
  T->SetTableName("KUNDEN");
  T->IndexName = "IX_NAME";
  EXPECT_EQ(T->DetectProvider(), NVXQuery::pkMySql);
  ASSERT_NO_THROW(T->SetActive(true));
  EXPECT_EQ(T->CommandText(), "SELECT * FROM KUNDEN ORDER BY `NAME`");
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Albers");
  auto* Q = fw::Create<TNVXQuery>(&Owner);
  Q->SetConnectionString(S);
  Q->SQL.SetText("SELECT [NAME] FROM KUNDEN WHERE ISNULL([NAME], '') <> '' ORDER BY [ID]");
  ASSERT_NO_THROW(Q->OpenQuery());
  EXPECT_EQ(Q->FieldByName("NAME")->AsString(), "Meier");
}

TEST(ConnectionTable, NvxTableIsClearedWhenThatTableIsFreed) {
  fw::TComponent Owner(nullptr);
  TNVXConnection C(nullptr), Other(nullptr);
  auto* T = fw::Create<NVXQuery::TNVXTable>(&Owner);
  auto* Kept = fw::Create<NVXQuery::TNVXTable>(&Owner);
  C.NVX_Table = T;
  Other.NVX_Table = Kept;
  delete T;  // freed on its own, before its owner
  EXPECT_EQ(C.NVX_Table, nullptr);
  EXPECT_EQ(Other.NVX_Table, Kept);
  {
    TNVXConnection Gone(nullptr);
    Gone.NVX_Table = Kept;
  }  // a freed connection is no longer looked at
  delete Kept;
  EXPECT_EQ(Other.NVX_Table, nullptr);
}

TEST_F(ServerRestart, ATransactionCutByARestartIsNeverReportedAsCommitted) {
  NVX_PRIVATE_MARIADB_OR_SKIP(Server);
  Fill(Server->ConnectionString());
  TNVXConnection C(nullptr);
  C.SetConnectionString(Server->ConnectionString());
  C.BeginTrans();
  C.Execute("INSERT INTO KUNDEN (NAME) VALUES ('Berg')");
  Server->Restart();
  std::string Msg;
  try {
    C.Execute("INSERT INTO KUNDEN (NAME) VALUES ('Zander')");
  } catch (const fw::Exception& E) {
    Msg = E.Message;
  }
  EXPECT_NE(Msg.find("Verbindung zum Datenbankserver"), std::string::npos) << Msg;
  // No statement runs outside the transaction while it is still open.
  Msg.clear();
  try {
    C.Execute("INSERT INTO KUNDEN (NAME) VALUES ('Zander')");
  } catch (const fw::Exception& E) {
    Msg = E.Message;
  }
  EXPECT_NE(Msg.find("w\xE4hrend der Transaktion abgebrochen"), std::string::npos) << Msg;
  Msg.clear();
  try {
    C.CommitTrans();
  } catch (const fw::Exception& E) {
    Msg = E.Message;
  }
  EXPECT_NE(Msg.find("Nichts davon wurde gespeichert"), std::string::npos) << Msg;
  EXPECT_FALSE(C.InTransaction());
  // Afterwards the connection works again, and only the rows from before are there.
  EXPECT_EQ(C.Execute("SELECT COUNT(*) FROM KUNDEN")->Fields(0).AsInt(), 2);
  EXPECT_TRUE(C.Connected());
}
