#pragma once
// Servers a test controls itself: a MariaDB server of its own (started, stopped, restarted and
// frozen inside the test, never the shared test server), a listener on 127.0.0.1 that accepts
// connections and never answers, and a simulated clock.
//
//   TEST(X, Restart) {
//     NVX_PRIVATE_MARIADB_OR_SKIP(Server);     // skips like NVX_MARIADB_OR_SKIP
//     Connection.SetConnectionString(Server->ConnectionString());
//     Server->Restart();
//   }
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/Os.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestDatabases.h"

namespace nvx_test {

// A MariaDB server started through tests/support/mariadb.sh in a folder and on a port of its
// own; stopped and removed at destruction.
class TPrivateMariaDb {
 public:
  // nullptr with the reason in Why when MariaDB tests cannot run here (no shared test server in
  // the environment, which also names the ODBC drivers) or the server does not start.
  static std::unique_ptr<TPrivateMariaDb> Start(std::string& Why);
  ~TPrivateMariaDb();
  TPrivateMariaDb(const TPrivateMariaDb&) = delete;
  TPrivateMariaDb& operator=(const TPrivateMariaDb&) = delete;

  const TMariaDbSettings& Settings() const { return Settings_; }
  // On its database NVX_MYSQL_DATABASE, with the driver "MySQL ODBC 8.0 Unicode Driver".
  std::string ConnectionString() const { return Settings_.ConnectionString(Settings_.Database); }

  void Halt();    // stops the server (its data stay)
  void Resume();  // starts it again on the same port
  void Restart() {
    Halt();
    Resume();
  }
  // Stops the server process without ending it (SIGSTOP) and lets it go on (SIGCONT): a server
  // that keeps its connections but answers nothing.
  void Freeze();
  void Thaw();

 private:
  TPrivateMariaDb() = default;
  int ServerPid() const;

  TTempFolder Folder_;
  std::string Dir_;
  TMariaDbSettings Settings_;
  bool Frozen_ = false;
};

// A listening TCP socket on 127.0.0.1 that never accepts: the system completes the connections
// of clients, which then wait for a greeting that never comes.
class TSilentListener {
 public:
  TSilentListener();  // raises fw::Exception when no socket can be opened
  ~TSilentListener();
  TSilentListener(const TSilentListener&) = delete;
  TSilentListener& operator=(const TSilentListener&) = delete;
  int Port() const { return Port_; }

 private:
  int Fd_ = -1;
  int Port_ = 0;
};

}  // namespace nvx_test

// Declares std::unique_ptr<nvx_test::TPrivateMariaDb> Var, or skips the test with the reason
// (fails instead when CI=true).
#define NVX_PRIVATE_MARIADB_OR_SKIP(Var)                           \
  std::string Var##Why_;                                           \
  auto Var = nvx_test::TPrivateMariaDb::Start(Var##Why_);          \
  if (!Var) {                                                      \
    if (nvx_test::InCi()) FAIL() << "MariaDB-Test: " << Var##Why_; \
    GTEST_SKIP() << "MariaDB-Test \xC3\xBC"                        \
                    "bersprungen: "                                \
                 << Var##Why_;                                     \
  }
