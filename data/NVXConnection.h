#pragma once
// The connection component and the provider detection shared by the query and the table.
// A data set recognises its database product from a connection string (its own, or that of the
// connection it is bound to) and publishes it as CurrentProviderKind, which the SQL text helpers
// read (NVXSqlText.h).
#include <string>
#include <string_view>

#include "data/NVXProviderKind.h"
#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/AdoDataSet.h"

namespace NVXQuery {

class TNVXTable;

// Number of the working user, for the write-back and the change log. Starts at 0; a
// TNVXConnection sets it to -1 before every connect and to its UserID when that is written.
extern int CurrentUserID;

// The kind a connection-string text names, tested in this order: "SQLOLEDB" 0, "MySQL" or
// "MariaDB" 2, "Microsoft.Jet" 1, each as written anywhere in the text, or in any case as the
// Provider (SQLOLEDB, Microsoft.Jet) or inside the Driver name (MySQL, MariaDB); none of them gives
// Kind unchanged.
TProviderKind DetectKindFromText(std::string_view Text, TProviderKind Kind);

class TNVXConnection : public fw::TADOConnection {
 public:
  // The framework's connection; IsoDateMode := -1; ResetSessionState becomes the BeforeConnect
  // event (a handler assigned later replaces it).
  explicit TNVXConnection(fw::TComponent* Owner);
  ~TNVXConnection() override;

  // Record limit that bound queries and tables take over while their own limit is 0.
  int MaxRecords = 0;
  // A second table that a table's post-error handling uses to re-apply a failed update (not owned;
  // cleared when that table is freed, see TableFreed).
  TNVXTable* NVX_Table = nullptr;

  int UserID() const { return UserID_; }
  // Stores the value and copies it to CurrentUserID.
  void SetUserID(int Value);

  // Runs before every connect: CurrentProviderKind, IsoDateMode, CurrentUserID and UserID := -1;
  // when the connection connects anew after it was lost, UserID stays and is published again.
  void ResetSessionState(fw::TComponent* Sender);

 private:
  int UserID_ = 0;
};

// A table is being freed: every TNVXConnection whose NVX_Table points at it forgets it.
void TableFreed(const TNVXTable* Table);

// ---- binding shared by TNVXQuery and TNVXTable; each keeps its own ProviderKind (-1 at creation) ----

// After the framework's ConnectionString setter: detect from Value, publish the kind.
void BindConnectionString(TProviderKind& ProviderKind, const std::string& Value);
// After the framework's Connection setter: with a connection, take over its cursor location and
// command timeout, detect from its string and publish the kind; with none, nothing changes.
void BindConnection(fw::TCustomADODataSet& DataSet, TProviderKind& ProviderKind, fw::TADOConnection* Value);
// Detects the kind while it is unknown (from the bound connection's string, else the data set's
// own), publishes it as CurrentProviderKind and returns it.
TProviderKind DetectProviderOf(const fw::TCustomADODataSet& DataSet, TProviderKind& ProviderKind);
// A data set's own limit of 0 takes over the MaxRecords of a connected TNVXConnection it is bound to.
void InheritConnectionMaxRecords(const fw::TCustomADODataSet& DataSet, int& MaxRecords);
// Milliseconds the open of DataSet may take with all its retries: its CommandTimeout and one wait
// for the connection (ConnectWaitOf, the connection's ConnectionTimeout, 15 s for a data set on its
// own connection string); 0, no limit, when either wait has none.
unsigned long OpenTimeLimit(const fw::TCustomADODataSet& DataSet);
// Opens DataSet once more within a failed open whose last error was LastError; when the open's wait
// budget (fw::ado::TWaitBudget) is spent, LastError is raised again instead.
void OpenAgainWithinBudget(fw::TDataSet& DataSet, const std::string& LastError);
// Points a structure data set (closed, at most one client-side row) at Table, through the
// connection of From; the write-back reads the table's field and index definitions from it.
void PointStructureAt(fw::TADOTable& Structure, const fw::TCustomADODataSet& From, const std::string& Table);

}  // namespace NVXQuery
