/*
 * Opens the SQLite or ODBC provider that a connection string maps to, after settling the connect
 * timeout, and holds the quoting helper for identifiers.
 */
#include "data/ado_layer/Provider.h"

#include "data/ado_layer/ConnectionString.h"
#include "data/ado_layer/WaitBudget.h"

namespace fw::ado {

TCursor::~TCursor() = default;
TProvider::~TProvider() = default;

std::string QuoteIdentifier(std::string_view Name, char Open, char Close) {
  std::string R(1, Open);
  R.reserve(Name.size() + 2);
  for (char C : Name) {
    R += C;
    // Only Close is doubled; an Open inside stays single, so a[b gives [a[b].
    if (C == Close) R += Close;
  }
  R += Close;
  return R;
}

std::unique_ptr<TProvider> OpenProvider(std::string_view ConnectionString, const TOpenOptions& Options) {
  const TProviderTarget T = MapConnectionString(ConnectionString);
  TOpenOptions O = Options;
  // A 0 from the string also replaces the caller's value, so the default 15 becomes no limit;
  // below 0 the caller's stays.
  if (T.ConnectTimeout >= 0) O.ConnectTimeout = T.ConnectTimeout;
  // A connect inside an operation with a wait budget waits no longer than the budget leaves.
  O.ConnectTimeout = BudgetSeconds(O.ConnectTimeout);
  if (T.Type == TProviderType::Jet) return OpenSqliteProvider(T.JetPath, O);
  return OpenOdbcProvider(T.OdbcText, T.Secrets, T.IsSqlServer, O, T.Utf8);
}

}  // namespace fw::ado
