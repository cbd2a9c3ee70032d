#include "data/ado_layer/Provider.h"

#include "data/ado_layer/ConnectionString.h"

namespace fw::ado {

TCursor::~TCursor() = default;
TProvider::~TProvider() = default;

std::unique_ptr<TProvider> OpenProvider(std::string_view ConnectionString) {
  const TProviderTarget T = MapConnectionString(ConnectionString);
  if (T.Type == TProviderType::Jet) return OpenSqliteProvider(T.JetPath);
  return OpenOdbcProvider(T.OdbcText, T.Secrets, T.IsSqlServer);
}

}  // namespace fw::ado
