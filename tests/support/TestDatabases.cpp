/*
 * Gives a test its own database, runs fixture SQL on it and removes it afterwards. Statements and
 * queries share one connection, opened on first use from the string the derived class builds. The
 * Jet kind lives in a temporary folder, while the MariaDB kind is created and dropped over a
 * second connection. Both derived destructors close the shared connection before the database
 * beneath it goes.
 */
#include "tests/support/TestDatabases.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "data/ado_layer/Provider.h"
#include "framework/core/Exceptions.h"
#include "tests/support/Belege.h"

namespace nvx_test {

namespace {

// An unset variable and an empty one look the same to callers; the null check matters because a
// std::string must not be built from a null pointer.
std::string Env(const char* Name) {
  const char* V = std::getenv(Name);
  return V ? V : "";
}

std::atomic<int> Counter{0};

}  // namespace

std::string DbKindName(const testing::TestParamInfo<TTestDbKind>& Info) {
  return Info.param == TTestDbKind::Jet ? "Jet" : "MariaDb";
}

bool InCi() { return Env("CI") == "true"; }

// Defined here, where TProvider is complete, because the header only forward-declares it and
// unique_ptr needs the full type to delete it.
TTestDatabase::~TTestDatabase() = default;

fw::ado::TProvider& TTestDatabase::Provider() {
  // If opening raises, Provider_ stays null and the next call tries again.
  if (!Provider_) Provider_ = fw::ado::OpenProvider(ConnectionString());
  return *Provider_;
}

void TTestDatabase::Exec(const std::string& Sql) {
  auto C = Provider().Execute(Sql, {});
  std::vector<fw::Variant> Row;
  // Rows are fetched and dropped, so a statement that returns some is still read to its end.
  while (C->Fetch(Row)) {
  }
}

void TTestDatabase::ExecWith(const std::string& Sql, const std::vector<fw::Variant>& Values) {
  std::vector<fw::ado::TBindValue> Params;
  // The parameters carry no name, so the order of Values alone decides which marker each one
  // fills.
  for (const auto& V : Values) Params.push_back({"", V, fw::ftUnknown});
  auto C = Provider().Execute(Sql, Params);
  std::vector<fw::Variant> Row;
  while (C->Fetch(Row)) {
  }
}

std::vector<std::vector<fw::Variant>> TTestDatabase::Query(const std::string& Sql) {
  auto C = Provider().Execute(Sql, {});
  std::vector<std::vector<fw::Variant>> R;
  std::vector<fw::Variant> Row;
  while (C->Fetch(Row)) R.push_back(Row);
  return R;
}

fw::Variant TTestDatabase::Scalar(const std::string& Sql) {
  auto Rows = Query(Sql);
  // A NULL in the first column also comes back as Null, so the result does not tell it from an
  // empty result set.
  if (Rows.empty() || Rows[0].empty()) return fw::Variant::Null();
  return Rows[0][0];
}

long long TTestDatabase::Count(const std::string& Table) {
  return Scalar("SELECT COUNT(*) FROM " + QuoteName(Table)).AsInt();
}

std::string TTestDatabase::IdentityColumn() const {
  return Kind() == TTestDbKind::Jet ? "COUNTER PRIMARY KEY" : "INT AUTO_INCREMENT PRIMARY KEY";
}

std::string TTestDatabase::MemoType() const { return Kind() == TTestDbKind::Jet ? "MEMO" : "LONGTEXT"; }

std::string TTestDatabase::BooleanType() const { return Kind() == TTestDbKind::Jet ? "YESNO" : "TINYINT(1)"; }

std::string TTestDatabase::QuoteName(const std::string& Name) const {
  return Kind() == TTestDbKind::Jet ? "[" + Name + "]" : "`" + Name + "`";
}

// Folder_ is declared before Path_ and so is built first; swapping the two members would read an
// unbuilt folder.
TTempJetDatabase::TTempJetDatabase(const std::string& FileName) : Path_(Folder_.Path() + FileName) {
  fw::ado::CreateJetDatabase(Path_);
}

TTempJetDatabase::~TTempJetDatabase() { Provider_.reset(); }

std::string TTempJetDatabase::ConnectionString() const {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path_ + ";Persist Security Info=False";
}

std::string TMariaDbSettings::ConnectionString(const std::string& DatabaseName, const std::string& Driver) const {
  return "DRIVER={" + Driver + "};SERVER=" + Host + ";PORT=" + Port + ";DATABASE=" + DatabaseName + ";UID=" + User +
         ";PWD=" + Password + ";CHARSET=latin1";
}

bool MariaDbSettingsFromEnv(TMariaDbSettings& Out, std::string& Why) {
  Out.Host = Env("NVX_MYSQL_HOST");
  Out.Port = Env("NVX_MYSQL_PORT");
  Out.User = Env("NVX_MYSQL_USER");
  Out.Password = Env("NVX_MYSQL_PASSWORD");
  Out.Database = Env("NVX_MYSQL_DATABASE");
  // An empty password is accepted, so it is not checked here.
  if (Out.Host.empty() || Out.Port.empty() || Out.User.empty() || Out.Database.empty()) {
    Why =
        "NVX_MYSQL_HOST, NVX_MYSQL_PORT, NVX_MYSQL_USER und NVX_MYSQL_DATABASE sind nicht gesetzt "
        "(tests/support/mariadb.sh start)";
    return false;
  }
  if (Env("ODBCSYSINI").empty()) {
    Why = "ODBCSYSINI ist nicht gesetzt (der Ordner mit der odbcinst.ini des Testservers)";
    return false;
  }
  return true;
}

std::unique_ptr<TTempMariaDatabase> TTempMariaDatabase::Create(std::string& Why) {
  TMariaDbSettings S;
  if (!MariaDbSettingsFromEnv(S, Why)) return nullptr;
  std::unique_ptr<TTempMariaDatabase> D(new TTempMariaDatabase());
  D->Settings_ = S;
  // Process 4711 gets nvx_t_4711_0, then nvx_t_4711_1: the pid separates parallel processes, the
  // atomic counter the databases within one.
  D->Name_ = "nvx_t_" + std::to_string(getpid()) + "_" + std::to_string(Counter.fetch_add(1));
  try {
    D->Admin_ = fw::ado::OpenProvider(S.ConnectionString(S.Database, "MariaDB Unicode"));
    // A pid can recur, so a database left by an earlier process may already hold this name.
    D->Admin_->Execute("DROP DATABASE IF EXISTS " + D->Name_, {});
    D->Admin_->Execute("CREATE DATABASE " + D->Name_ + " CHARACTER SET latin1 COLLATE latin1_german1_ci", {});
  } catch (const fw::Exception& E) {
    Why = "MariaDB auf " + S.Host + ":" + S.Port + " nicht erreichbar: " + E.Message;
    return nullptr;
  }
  return D;
}

TTempMariaDatabase::~TTempMariaDatabase() {
  // The base class would release Provider_ only after this body, thus after the DROP.
  Provider_.reset();
  if (Admin_) {
    // An exception leaving a destructor would end the whole test program.
    try {
      Admin_->Execute("DROP DATABASE IF EXISTS " + Name_, {});
    } catch (const fw::Exception&) {
      // The server's folder goes away with the test run anyway.
    }
  }
}

std::string TTempMariaDatabase::ConnectionString() const { return Settings_.ConnectionString(Name_); }

std::string TTempMariaDatabase::ConnectionStringWithDriver(const std::string& Driver) const {
  return Settings_.ConnectionString(Name_, Driver);
}

std::unique_ptr<TTestDatabase> OpenTestDatabase(TTestDbKind Kind, std::string& Why) {
  // Why stays untouched for Jet, whose failures arrive as exceptions instead of nullptr.
  if (Kind == TTestDbKind::Jet) return std::make_unique<TTempJetDatabase>();
  return TTempMariaDatabase::Create(Why);
}

void CreatePaymentsTable(TTestDatabase& Db) { Db.Exec(CreateBelegeSql(Db.IdentityColumn(), Db.BooleanType())); }

}  // namespace nvx_test
