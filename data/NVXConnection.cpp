#include "data/NVXConnection.h"

#include <algorithm>
#include <vector>

#include "data/NVXSqlText.h"
#include "data/ado_layer/ConnectionString.h"
#include "data/ado_layer/WaitBudget.h"
#include "framework/core/Text.h"

namespace NVXQuery {

int CurrentUserID = 0;

namespace {

// The connections alive in the process, so that a freed table can be taken out of them.
std::vector<TNVXConnection*>& LiveConnections() {
  static std::vector<TNVXConnection*> List;
  return List;
}

}  // namespace

void TableFreed(const TNVXTable* Table) {
  for (TNVXConnection* C : LiveConnections())
    if (C->NVX_Table == Table) C->NVX_Table = nullptr;
}

TProviderKind DetectKindFromText(std::string_view Text, TProviderKind Kind) {
  // The product names count wherever they stand as written; the provider and driver names also in
  // any case, as the layer reads them when it connects ({mariadb unicode} is a MySQL driver).
  const fw::ado::TConnectionString C = fw::ado::TConnectionString::Parse(Text);
  const std::string Provider = fw::Trim(C.Get("Provider"));
  auto Has = [&](std::string_view Name) { return Text.find(Name) != std::string_view::npos; };
  if (Has("SQLOLEDB") || fw::StartsText("SQLOLEDB", Provider)) return pkSqlServer;
  // The MariaDB drivers ("MariaDB Unicode", "MariaDB ODBC 3.1 Driver") reach the same server
  // and speak the same dialect.
  if (Has("MySQL") || Has("MariaDB") || fw::ado::IsMySqlDriver(C.Get("Driver"))) return pkMySql;
  if (Has("Microsoft.Jet") || fw::StartsText("Microsoft.Jet", Provider)) return pkJet;
  return Kind;
}

TNVXConnection::TNVXConnection(fw::TComponent* Owner) : fw::TADOConnection(Owner) {
  IsoDateMode = -1;
  BeforeConnect = [this](fw::TComponent* Sender) { ResetSessionState(Sender); };
  LiveConnections().push_back(this);
}

TNVXConnection::~TNVXConnection() { std::erase(LiveConnections(), this); }

void TNVXConnection::SetUserID(int Value) {
  UserID_ = Value;
  CurrentUserID = Value;
}

void TNVXConnection::ResetSessionState(fw::TComponent* /*Sender*/) {
  CurrentProviderKind = pkUndetected;
  IsoDateMode = -1;
  // After a lost connection the program does not know that it connects again; the working user
  // stays, or the change log would record the records of the same user as written by nobody.
  if (Reconnecting()) {
    CurrentUserID = UserID_;
    return;
  }
  CurrentUserID = -1;
  UserID_ = -1;
}

void BindConnectionString(TProviderKind& ProviderKind, const std::string& Value) {
  ProviderKind = DetectKindFromText(Value, ProviderKind);
  CurrentProviderKind = ProviderKind;
}

void BindConnection(fw::TCustomADODataSet& DataSet, TProviderKind& ProviderKind, fw::TADOConnection* Value) {
  if (!Value) return;
  DataSet.CursorLocation = Value->CursorLocation;
  DataSet.CommandTimeout = Value->CommandTimeout;
  ProviderKind = DetectKindFromText(Value->ConnectionString(), ProviderKind);
  CurrentProviderKind = ProviderKind;
}

TProviderKind DetectProviderOf(const fw::TCustomADODataSet& DataSet, TProviderKind& ProviderKind) {
  if (ProviderKind < 0) {
    const std::string Text =
        DataSet.Connection() ? DataSet.Connection()->ConnectionString() : DataSet.ConnectionString();
    ProviderKind = DetectKindFromText(Text, ProviderKind);
  }
  CurrentProviderKind = ProviderKind;
  return ProviderKind;
}

void InheritConnectionMaxRecords(const fw::TCustomADODataSet& DataSet, int& MaxRecords) {
  if (MaxRecords != 0) return;
  if (auto* C = dynamic_cast<TNVXConnection*>(DataSet.Connection()); C && C->Connected()) MaxRecords = C->MaxRecords;
}

unsigned long OpenTimeLimit(const fw::TCustomADODataSet& DataSet) {
  if (DataSet.CommandTimeout <= 0) return 0;
  const fw::TADOConnection* C = DataSet.Connection();
  const int Connect = C ? fw::ado::ConnectWaitOf(C->ConnectionString(), C->ConnectionTimeout)
                        : fw::ado::ConnectWaitOf(DataSet.ConnectionString(), fw::ado::TOpenOptions().ConnectTimeout);
  if (Connect < 0) return 0;
  return (static_cast<unsigned long>(DataSet.CommandTimeout) + static_cast<unsigned long>(Connect)) * 1000UL;
}

void OpenAgainWithinBudget(fw::TDataSet& DataSet, const std::string& LastError) {
  if (fw::ado::TWaitBudget::Spent()) throw fw::Exception(LastError);
  DataSet.Open();
}

void PointStructureAt(fw::TADOTable& Structure, const fw::TCustomADODataSet& From, const std::string& Table) {
  Structure.Close();
  Structure.IndexDefs.Clear();
  Structure.CacheSize = 1;
  Structure.MaxRecords = 1;
  Structure.SetConnection(From.Connection());
  Structure.SetConnectionString(From.ConnectionString());
  Structure.CursorLocation = fw::clUseClient;
  Structure.SetCommandType(fw::cmdTable);
  Structure.SetCommandText(Table);
}

}  // namespace NVXQuery
