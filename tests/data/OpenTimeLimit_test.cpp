// The open of a table or query ends, its retries included, within CommandTimeout and one wait for
// the connection: on a database file another program holds locked, and on a server that accepts
// connections and never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "data/NVXConnection.h"
#include "data/NVXQuery.h"
#include "data/NVXTable.h"
#include "tests/support/DbTest.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestServers.h"
#include "tests/support/TestSqliteTool.h"

using namespace NVXQuery;
using nvx_test::ErrorOf;

namespace {

// How a data set is opened: a table or a query, on its own connection string or on a connection.
enum class TWay { TableOnString, TableOnConnection, QueryOnString, QueryOnConnection, QueryActive };

const char* WayName(TWay W) {
  switch (W) {
    case TWay::TableOnString:
      return "table on its string";
    case TWay::TableOnConnection:
      return "table on a connection";
    case TWay::QueryOnString:
      return "query on its string";
    case TWay::QueryOnConnection:
      return "query on a connection";
    case TWay::QueryActive:
      return "query through Active";
  }
  return "";
}

constexpr TWay kAllWays[] = {TWay::TableOnString, TWay::TableOnConnection, TWay::QueryOnString, TWay::QueryOnConnection,
                             TWay::QueryActive};

// One data set of table T, opened one way, with the command timeout and (on a connection) the
// connect timeout given.
struct TOpening {
  TOpening(TWay Way, const std::string& ConnectionString, int CommandTimeout, int ConnectionTimeout) : Way(Way) {
    Owner.Name = "Form1";
    fw::TADOConnection* C = nullptr;
    if (Way == TWay::TableOnConnection || Way == TWay::QueryOnConnection) {
      C = fw::Create<TNVXConnection>(&Owner);
      C->SetConnectionString(ConnectionString);
      C->CommandTimeout = CommandTimeout;
      C->ConnectionTimeout = ConnectionTimeout;
    }
    if (Way == TWay::TableOnString || Way == TWay::TableOnConnection) {
      Table = fw::Create<TNVXTable>(&Owner);
      Table->Name = "Tbl";
      if (C) {
        Table->SetConnection(C);
      } else {
        Table->SetConnectionString(ConnectionString);
        Table->CommandTimeout = CommandTimeout;
      }
      Table->SetTableName("T");
    } else {
      Query = fw::Create<TNVXQuery>(&Owner);
      Query->Name = "Qry";
      if (C) {
        Query->SetConnection(C);
      } else {
        Query->SetConnectionString(ConnectionString);
        Query->CommandTimeout = CommandTimeout;
      }
      Query->SQL.SetText("SELECT * FROM T");
    }
  }
  // The open's error text; "" when it opened.
  std::string Open() {
    return ErrorOf([&] {
      if (Table) {
        Table->SetActive(true);
      } else if (Way == TWay::QueryActive) {
        Query->SetActive(true);
      } else {
        Query->OpenQuery();
      }
    });
  }
  bool Active() const { return Table ? Table->Active() : Query->Active(); }
  int RecordCount() { return Table ? Table->RecordCount() : Query->RecordCount(); }

  TWay Way;
  fw::TComponent Owner{nullptr};
  TNVXTable* Table = nullptr;
  TNVXQuery* Query = nullptr;
};

class OpenOfALockedFile : public nvx_test::TDbTest {
 protected:
  void SetUp() override {
    TDbTest::SetUp();
    if (!Db) return;
    Db->Exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, X INTEGER)");
    Db->Exec("INSERT INTO T (ID, X) VALUES (1, 7)");
  }
  const std::string& Path() const { return static_cast<nvx_test::TTempJetDatabase&>(*Db).Path(); }
};

TEST_P(OpenOfALockedFile, EndsAfterCommandTimeoutWithTheLockError) {
  nvx_test::TSimulatedClock Clock;
  nvx_test::TSqliteLockHolder Lock(Path());
  for (TWay W : kAllWays) {
    TOpening O(W, Db->ConnectionString(), 3, 15);
    Clock.Slept = 0;
    const std::string Msg = O.Open();
    EXPECT_FALSE(O.Active()) << WayName(W);
    EXPECT_NE(Msg.find("gesperrt"), std::string::npos) << WayName(W) << ": " << Msg;
    // The structure read, the open and its retry share the three seconds.
    EXPECT_GE(Clock.Slept, 3000u) << WayName(W);
    EXPECT_LT(Clock.Slept, 3100u) << WayName(W);
  }
}

TEST_P(OpenOfALockedFile, OpensWhenTheLockGoesAwayWithinCommandTimeout) {
  // The other program ends its work after two seconds of the open's waiting.
  struct TReleasingClock : nvx_test::TSimulatedClock {
    std::unique_ptr<nvx_test::TSqliteLockHolder> Lock;
    void Sleep(unsigned long Ms) override {
      TSimulatedClock::Sleep(Ms);
      if (Slept >= 2000) Lock.reset();
    }
  } Clock;
  for (TWay W : kAllWays) {
    Clock.Slept = 0;
    Clock.Lock = std::make_unique<nvx_test::TSqliteLockHolder>(Path());
    TOpening O(W, Db->ConnectionString(), 3, 15);
    EXPECT_EQ(O.Open(), "") << WayName(W);
    ASSERT_TRUE(O.Active()) << WayName(W);
    EXPECT_EQ(O.RecordCount(), 1) << WayName(W);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, OpenOfALockedFile, testing::Values(nvx_test::TTestDbKind::Jet), nvx_test::DbKindName);

class OpenOnASilentServer : public nvx_test::TDbTest {};

// A server that accepts the connection and never greets: every connect waits its whole timeout.
// With a connect timeout of 2 s and CommandTimeout 1 s, three connects (structure, open, retry)
// would take 6 s.
TEST_P(OpenOnASilentServer, EndsAfterCommandTimeoutAndOneConnectWait) {
  nvx_test::TSilentListener Silent;
  nvx_test::TMariaDbSettings S = static_cast<nvx_test::TTempMariaDatabase&>(*Db).Settings();
  S.Port = std::to_string(Silent.Port());
  const std::string Text = S.ConnectionString(S.Database, "MariaDB Unicode");
  for (TWay W : kAllWays) {
    const bool OnConnection = W == TWay::TableOnConnection || W == TWay::QueryOnConnection;
    TOpening O(W, OnConnection ? Text : Text + ";Connect Timeout=2", 1, 2);
    const auto Started = std::chrono::steady_clock::now();
    const std::string Msg = O.Open();
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    EXPECT_FALSE(O.Active()) << WayName(W);
    EXPECT_NE(Msg.find("Zeit\xFC"
                       "berschreitung"),
              std::string::npos)
        << WayName(W) << ": " << Msg;
    EXPECT_GE(Seconds, 1.75) << WayName(W);
    EXPECT_LT(Seconds, 3.9) << WayName(W);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, OpenOnASilentServer, testing::Values(nvx_test::TTestDbKind::MariaDb),
                         nvx_test::DbKindName);

}  // namespace
