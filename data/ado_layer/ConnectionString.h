#pragma once
// Connection strings of the OLE DB kind ("Provider=...;Data Source=...") and of the ODBC kind
// ("DRIVER={...};SERVER=...", "DSN=..."): parsing, lookup by key, and the mapping onto the
// providers of this layer (the embedded engine for Jet, unixODBC for everything else).
#include <string>
#include <string_view>
#include <vector>

namespace fw::ado {

struct TConnectionStringItem {
  std::string Key;    // as written, trimmed
  std::string Value;  // without enclosing quotes or braces
};

class TConnectionString {
 public:
  // Pairs "Key=Value" separated by ";"; a value may be enclosed in double quotes, single quotes or
  // (ODBC) braces, inside which ";" is part of the value ("}}" inside braces and doubled quotes
  // inside quotes stand for one). Empty pairs are skipped; a pair without "=" keeps an empty value.
  static TConnectionString Parse(std::string_view Text);

  // Keys compare case-insensitively and ignore blanks around them. Get gives "" when absent.
  bool Has(std::string_view Key) const;
  std::string Get(std::string_view Key) const;
  void Set(std::string_view Key, std::string_view Value);  // replaces or appends
  void Remove(std::string_view Key);

  // ODBC form: "Key=Value;" for each pair, the value in braces when it needs them.
  std::string OdbcText() const;

  std::vector<TConnectionStringItem> Items;
};

// The connection string of the SEPA window and sepatool for the Jet database file Path (Windows-1252):
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path + ";Persist Security Info=False". A path
// holding ";" or a quote, beginning with a brace, or with blanks at its ends goes in double quotes
// (a quote inside doubled), so that it stays one value naming that file.
std::string JetConnectionString(const std::string& Path);

// True for a driver name of MySQL or MariaDB, in any case ("MySQL ODBC 8.0 Unicode Driver",
// "mariadb unicode").
bool IsMySqlDriver(std::string_view Driver);

// Seconds an open waits for the connection a connection string names to be made: 0 for a Jet file
// (there is no server to wait for; a lock on the file counts against the CommandTimeout), the
// string's own timeout for a server, else Fallback (the connection's ConnectionTimeout). -1 when the
// wait has no limit (a timeout of 0). A string that cannot be read gives 0: its open fails at once.
int ConnectWaitOf(std::string_view ConnectionString, int Fallback);

// True for the keys whose values are secrets (PWD, Password, "Jet OLEDB:Database Password", ...).
bool IsSecretKey(std::string_view Key);

// The connection string with every secret value replaced by "***"; for error texts and logs.
std::string MaskConnectionString(std::string_view Text);

enum class TProviderType { Jet, Odbc };

struct TProviderTarget {
  TProviderType Type = TProviderType::Odbc;
  std::string JetPath;               // Jet: the database file (Windows-1252, as written)
  std::string OdbcText;              // Odbc: what SQLDriverConnect gets
  std::vector<std::string> Secrets;  // every secret value of the string, to keep out of error texts
  bool IsMySql = false;              // Odbc: the driver is a MySQL or MariaDB driver
  bool IsSqlServer = false;          // Odbc: SQLOLEDB mapped onto FreeTDS
  bool Utf8 = false;                 // Odbc, MySQL: CHARSET=utf8 or utf8mb4, texts cross as UTF-8
  int ConnectTimeout = -1;           // seconds the string gives for connecting; -1 when it gives none
};

// Maps a connection string onto a provider:
// - "Provider=Microsoft.Jet...;Data Source=PATH" gives Jet on PATH;
// - "Provider=SQLOLEDB;Data Source=S;Initial Catalog=D;User ID=U;Password=P" gives the FreeTDS
//   ODBC driver (server "host,port" becomes SERVER and PORT);
// - "DRIVER={...};..." and "DSN=..." (with or without "Provider=MSDASQL") go to unixODBC as they
//   are; a MySQL or MariaDB driver without CHARSET gets CHARSET=latin1, the Windows-1252 of MySQL,
//   and OPTION gets the bit 2 (affected rows count the rows found), which the layer's own UPDATE
//   needs to tell an unchanged row from a missing one; CHARSET=utf8, utf8mb3 or utf8mb4 marks Utf8
//   (the provider converts between UTF-8 and Windows-1252).
// "Connect Timeout" or "Connection Timeout" (and the MariaDB driver's CONN_TIMEOUT) give
// ConnectTimeout; the OLE DB keys are not passed to the ODBC driver.
// Raises fw::Exception with a German text for an empty string, a missing Data Source and a
// provider this layer does not offer; the text never contains a password.
TProviderTarget MapConnectionString(std::string_view ConnectionString);

}  // namespace fw::ado
