#pragma once
// Real databases for tests: a fresh SQLite file (opened through the Jet connection string) per
// test, and a fresh database on the throwaway MariaDB server (tests/support/mariadb.sh) named by
// the environment (NVX_MYSQL_HOST, NVX_MYSQL_PORT, NVX_MYSQL_USER, NVX_MYSQL_PASSWORD,
// NVX_MYSQL_DATABASE, ODBCSYSINI). Both run raw SQL for fixtures through the ADO layer's providers.
//
//   TEST(X, Y) {
//     nvx_test::TTempJetDatabase Db;
//     Db.Exec("CREATE TABLE T (ID COUNTER PRIMARY KEY, NAME VARCHAR(20)); INSERT INTO T (NAME) VALUES ('a')");
//     Query->SetConnectionString(Db.ConnectionString());
//   }
//   TEST(X, Z) {
//     NVX_MARIADB_OR_SKIP(Db);   // skips with a message, or fails when CI=true
//     Db->Exec("CREATE TABLE T (ID INT AUTO_INCREMENT PRIMARY KEY, NAME VARCHAR(20))");
//   }
//   class P : public testing::TestWithParam<nvx_test::TTestDbKind> {};
//   TEST_P(P, Post) { NVX_TEST_DATABASE_OR_SKIP(Db, GetParam()); ... }
//   INSTANTIATE_TEST_SUITE_P(Db, P, nvx_test::AllDbKinds, nvx_test::DbKindName);
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/Variant.h"
#include "tests/support/TempFolder.h"

namespace fw::ado {
class TProvider;
}

namespace nvx_test {

enum class TTestDbKind { Jet, MariaDb };

inline const auto AllDbKinds = testing::Values(TTestDbKind::Jet, TTestDbKind::MariaDb);
// Parameter names for INSTANTIATE_TEST_SUITE_P: "Jet", "MariaDb".
std::string DbKindName(const testing::TestParamInfo<TTestDbKind>& Info);

// True when the environment variable CI is "true": missing MariaDB tests fail instead of skipping.
bool InCi();

// What tests use of either database.
class TTestDatabase {
 public:
  virtual ~TTestDatabase();
  virtual TTestDbKind Kind() const = 0;
  // The connection string the components get: the Jet one for the SQLite file, a MySQL ODBC one
  // (driver "MySQL ODBC 8.0 Unicode Driver", CHARSET=latin1) for MariaDB.
  virtual std::string ConnectionString() const = 0;

  // Runs raw SQL (several statements separated by ";" allowed, no parameters). Raises
  // fw::Exception with the database's message.
  void Exec(const std::string& Sql);
  // Runs one statement with values bound to its "?" markers.
  void ExecWith(const std::string& Sql, const std::vector<fw::Variant>& Values);
  // All rows of a query.
  std::vector<std::vector<fw::Variant>> Query(const std::string& Sql);
  // The first column of the first row; Null when there is no row.
  fw::Variant Scalar(const std::string& Sql);
  // Number of rows of a table.
  long long Count(const std::string& Table);

  // Dialect pieces for fixtures written once for both kinds.
  std::string IdentityColumn() const;                    // "COUNTER PRIMARY KEY" / "INT AUTO_INCREMENT PRIMARY KEY"
  std::string MemoType() const;                          // "MEMO" / "LONGTEXT"
  std::string BooleanType() const;                       // "YESNO" / "TINYINT(1)"
  std::string QuoteName(const std::string& Name) const;  // [Name] / `Name`

  // The fixture connection (opened on first use).
  fw::ado::TProvider& Provider();

 protected:
  std::unique_ptr<fw::ado::TProvider> Provider_;
};

// A fresh SQLite database file, created through the ADO layer (an empty database, not an empty
// file).
class TTempJetDatabase : public TTestDatabase {
 public:
  // FileName inside a new temporary folder.
  explicit TTempJetDatabase(const std::string& FileName = "test.mdb");
  ~TTempJetDatabase() override;
  TTestDbKind Kind() const override { return TTestDbKind::Jet; }
  std::string ConnectionString() const override;
  const std::string& Path() const { return Path_; }
  const std::string& Folder() const { return Folder_.Path(); }

 private:
  TTempFolder Folder_;
  std::string Path_;
};

// Settings of the MariaDB test server from the environment.
struct TMariaDbSettings {
  std::string Host, Port, User, Password, Database;
  // "DRIVER={Driver};SERVER=..;PORT=..;DATABASE=..;UID=..;PWD=..;CHARSET=latin1"
  std::string ConnectionString(const std::string& DatabaseName,
                               const std::string& Driver = "MySQL ODBC 8.0 Unicode Driver") const;
};
// False with the reason in Why when the environment does not name a server.
bool MariaDbSettingsFromEnv(TMariaDbSettings& Out, std::string& Why);

// A fresh database nvx_t_<pid>_<n> on the MariaDB test server, dropped at destruction.
class TTempMariaDatabase : public TTestDatabase {
 public:
  // nullptr with the reason in Why when the environment names no server or it cannot be reached.
  static std::unique_ptr<TTempMariaDatabase> Create(std::string& Why);
  ~TTempMariaDatabase() override;
  TTestDbKind Kind() const override { return TTestDbKind::MariaDb; }
  std::string ConnectionString() const override;
  // Connection string with another registered driver name ("MariaDB Unicode").
  std::string ConnectionStringWithDriver(const std::string& Driver) const;
  const std::string& Name() const { return Name_; }
  const TMariaDbSettings& Settings() const { return Settings_; }

 private:
  TTempMariaDatabase() = default;
  TMariaDbSettings Settings_;
  std::string Name_;
  std::unique_ptr<fw::ado::TProvider> Admin_;  // on the base database; drops Name_ at the end
};

// Jet: always; MariaDB: nullptr with Why as above.
std::unique_ptr<TTestDatabase> OpenTestDatabase(TTestDbKind Kind, std::string& Why);

// The payments table BELEGE with the columns sepatool and the SEPA window read (ID, Name, IBAN,
// BIC, Betrag, Verwendungszweck1/2, Name2, IBAN2, BIC2, MandatsID, Lastschriftart, Tage,
// Mandatsdatum, Termin, Datum, Gebucht), empty.
void CreatePaymentsTable(TTestDatabase& Db);

}  // namespace nvx_test

// Declares std::unique_ptr<nvx_test::TTempMariaDatabase> Var, or skips the test with the reason
// (fails instead when CI=true).
#define NVX_MARIADB_OR_SKIP(Var)                                   \
  std::string Var##Why_;                                           \
  auto Var = nvx_test::TTempMariaDatabase::Create(Var##Why_);      \
  if (!Var) {                                                      \
    if (nvx_test::InCi()) FAIL() << "MariaDB-Test: " << Var##Why_; \
    GTEST_SKIP() << "MariaDB-Test \xC3\xBC"                        \
                    "bersprungen: "                                \
                 << Var##Why_;                                     \
  }

// Declares std::unique_ptr<nvx_test::TTestDatabase> Var of the kind, skipping as above.
#define NVX_TEST_DATABASE_OR_SKIP(Var, Kind)                       \
  std::string Var##Why_;                                           \
  auto Var = nvx_test::OpenTestDatabase(Kind, Var##Why_);          \
  if (!Var) {                                                      \
    if (nvx_test::InCi()) FAIL() << "MariaDB-Test: " << Var##Why_; \
    GTEST_SKIP() << "MariaDB-Test \xC3\xBC"                        \
                    "bersprungen: "                                \
                 << Var##Why_;                                     \
  }
