#pragma once
// The providers below the ADO classes: one open database connection each (the embedded engine
// for Jet connection strings, unixODBC for the others). A provider executes statements with bound
// parameters, describes result columns, reads the catalog and answers the last identity. Every
// error of the database reaches the caller as fw::Exception with the database's own text.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Variant.h"
#include "framework/db/Field.h"

namespace fw::ado {

// Column attribute bits, as ADO's field attributes name them.
constexpr unsigned adFldMayDefer = 0x2;
constexpr unsigned adFldUpdatable = 0x4;
constexpr unsigned adFldUnknownUpdatable = 0x8;
constexpr unsigned adFldFixed = 0x10;
constexpr unsigned adFldIsNullable = 0x20;
constexpr unsigned adFldMayBeNull = 0x40;
constexpr unsigned adFldLong = 0x80;
constexpr unsigned adFldRowID = 0x100;
constexpr unsigned adFldKeyColumn = 0x8000;

// One column of a result or of a table in the catalog.
struct TColumnInfo {
  std::string Name;  // Windows-1252
  TFieldType DataType = ftUnknown;
  int Size = 0;                // characters of text columns; 0 for the others
  int Precision = 0;           // digits of ftBCD columns
  int Scale = 0;               // decimals of ftBCD columns
  std::string BaseTable;       // table the column comes from; empty for expressions
  std::string BaseColumn;      // its name there
  unsigned Attributes = 0;     // adFld* bits
  bool AutoIncrement = false;  // the database fills it on insert
  bool Required = false;       // NOT NULL in the catalog
  bool InPrimaryKey = false;   // catalog: part of the primary key
};

// One index of a table in the catalog.
struct TIndexInfo {
  std::string Name;
  std::vector<std::string> Columns;  // in key order
  bool Primary = false;
  bool Unique = false;
  bool Descending = false;  // the first key column sorts downwards
};

// A parameter value handed to the provider; the type says how a NULL or a text is bound.
struct TBindValue {
  std::string Name;
  Variant Value;
  TFieldType DataType = ftUnknown;
};

// The result of one statement. Columns are known once Execute returns; rows are read one by one,
// so that a data set can keep them in its own form.
class TCursor {
 public:
  virtual ~TCursor();
  virtual const std::vector<TColumnInfo>& Columns() const = 0;
  // Fills Row (resized to the column count) with the next row; false after the last one.
  virtual bool Fetch(std::vector<Variant>& Row) = 0;
  // Rows changed by an INSERT, UPDATE or DELETE; -1 for a query.
  virtual long long RowsAffected() const = 0;
};

enum class TDialect { Jet, MySql, SqlServer, Other };

class TProvider {
 public:
  virtual ~TProvider();
  virtual TDialect Dialect() const = 0;
  // Runs one statement. Parameters are bound in order to the "?" markers of Sql. A provider may
  // keep the prepared statement for the next call with the same text.
  virtual std::unique_ptr<TCursor> Execute(const std::string& Sql, const std::vector<TBindValue>& Params) = 0;
  // Columns of a table in table order (Required and InPrimaryKey filled), its indexes.
  virtual std::vector<TColumnInfo> CatalogColumns(const std::string& Table) = 0;
  virtual std::vector<TIndexInfo> CatalogIndexes(const std::string& Table) = 0;
  // Tables and views of the database (not the engine's own tables).
  virtual std::vector<std::string> TableNames() = 0;
  // Identity value of the last row inserted through this connection (0 when there was none).
  virtual long long LastIdentity() = 0;
  virtual void BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  virtual void RollbackTrans() = 0;
  // Identifier quoting of the dialect: [Name] or `Name`.
  virtual std::string QuoteName(std::string_view Name) const = 0;
  // Seconds a statement may run before the provider stops it; 0 means no limit. The embedded
  // engine waits as long for a lock another program holds.
  virtual void SetCommandTimeout(int Seconds) = 0;
  // True once the provider has seen its connection to the server break (server stopped or
  // restarted, network gone): every later statement would fail; the connection must be opened anew.
  virtual bool Lost() const { return false; }
  // Asks the server whether the connection still stands (at most about once a second; a round
  // trip for a server). False, and Lost from then on, when it is gone.
  virtual bool Alive() const { return !Lost(); }
};

// What OpenProvider needs beyond the connection string.
struct TOpenOptions {
  // Seconds to wait for the server while connecting, unless the connection string gives its own
  // ("Connect Timeout", "Connection Timeout", ODBC "CONN_TIMEOUT"); 0 means no limit.
  int ConnectTimeout = 15;
  // The first CommandTimeout (SetCommandTimeout changes it later).
  int CommandTimeout = 30;
};

// Opens the provider a connection string names (MapConnectionString). Jet: the file must exist and
// be a database of the embedded engine. Raises fw::Exception with a German text that never shows
// the password.
std::unique_ptr<TProvider> OpenProvider(std::string_view ConnectionString, const TOpenOptions& Options = {});

// Name between Open and Close, every Close inside doubled: QuoteIdentifier("a]b", '[', ']') gives
// [a]]b]. The providers' QuoteName.
std::string QuoteIdentifier(std::string_view Name, char Open, char Close);

// Creates an empty database file of the embedded engine (for the sample database and tests); the
// file must not exist yet. Raises fw::Exception.
void CreateJetDatabase(const std::string& Path);

// The providers themselves (ProviderSqlite.cpp, ProviderOdbc.cpp).
std::unique_ptr<TProvider> OpenSqliteProvider(const std::string& Path, const TOpenOptions& Options = {});
std::unique_ptr<TProvider> OpenOdbcProvider(const std::string& OdbcText, const std::vector<std::string>& Secrets,
                                            bool SqlServer, const TOpenOptions& Options = {}, bool Utf8 = false);

}  // namespace fw::ado
