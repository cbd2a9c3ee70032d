#pragma once
// TNVXQuery: the system's SQL query on the ADO layer's query. It translates its SQL text to the
// provider's dialect before it opens, retries an open that fails because the MySQL driver reports
// commands out of sync, writes row limits as TOP n or LIMIT n, translates German Boolean words in
// filters, traces its steps (NVXLog.h), carries the published properties of the classic desktop
// query so that stored forms load, and, as the detail of a master on MySQL, writes the master's
// values into the executed command text.
//
// This is also the umbrella header of the unit NVXQuery.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/NVXConnection.h"
#include "data/NVXLog.h"
#include "data/NVXSqlText.h"
#include "data/NVXWriteBack.h"
#include "data/ado_layer/AdoDataSet.h"
#include "framework/db/Params.h"

namespace NVXQuery {

// ---- pure text steps of the query ----

// The table named after the first FROM of a SQL text (FromTableNameOf with the literal rules of
// provider Kind): FROM after any white space, outside literals and comments; empty when nothing
// follows the name; without FROM the text from character 6 on, cut at its first blank.
std::string MainTableNameOf(std::string_view Sql, TProviderKind Kind = pkUndetected);

// The query's row-limit rewrite of a command text C (RowLimitText): nothing unless C begins with
// SELECT; MySQL (Kind 2) drops a LIMIT clause and appends " LIMIT " + MaxRecords when it is above
// 0; the other kinds write "SELECT TOP n " (or "SELECT ") in place of the keyword and of an
// existing TOP n between SELECT and FROM.
std::string QueryMaxRecordsText(std::string_view C, int MaxRecords, TProviderKind Kind);

// The text that replaces ":" + name of a master field in ApplyMasterValues: NULL for a NULL value,
// integers as digits, dates as 'yyyy-mm-dd', date-times as 'yyyy-mm-dd hh:nn:ss', times as
// 'hh:nn:ss', Booleans as TRUE/FALSE (MySQL) or 1/0, texts as a quoted literal (quotes doubled, for
// MySQL backslashes too), other numbers with a decimal point, anything else quoted like a text.
std::string MasterValueText(const fw::TField& Field, TProviderKind Kind);

// Writes the master's values into S, in one pass over the text: every marker ":" + N outside
// literals and comments whose name N (ignoring case) is one of Names and a field of the master
// becomes that field's MasterValueText; a value written is never searched again. A NULL value
// makes "= :N" an IS NULL test ("<> :N" IS NOT NULL). Other markers stay; without a master
// nothing changes. False (S unchanged) when the master is closed.
bool SubstituteMasterValues(std::string& S, const std::vector<std::string>& Names, const fw::TDataSet* Master,
                            TProviderKind Kind);

// ---- stored-only property types of the classic desktop query ----

struct TCheckConstraint {
  std::string CustomConstraint;
  std::string ErrorMessage;
  std::string ImportedConstraint;
  bool FromDictionary = true;
};
using TCheckConstraints = std::vector<TCheckConstraint>;

enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
using TUpdateErrorEvent =
    std::function<void(fw::TDataSet* DataSet, const fw::Exception& E, TUpdateKind Kind, TUpdateAction& Action)>;
using TUpdateRecordEvent = std::function<void(fw::TDataSet* DataSet, TUpdateKind Kind, TUpdateAction& Action)>;

class TNVXQuery : public fw::TADOQuery {
 public:
  // The framework's query; CacheSize 1, no calculated fields, client cursor (keyset, optimistic,
  // modified rows only), ProviderTag "ADO", ProviderKind -1, HandlePostError as OnPostError; then
  // DetectProvider, and on MySQL ApplyMasterValues as the master-change handler.
  explicit TNVXQuery(fw::TComponent* Owner);
  // The write-back frees its command and structure data set (closing it first).
  ~TNVXQuery() override;

  // ---- published properties ----
  // Connection and ConnectionString: the framework's, then provider detection (NVXConnection.h).
  void SetConnection(fw::TADOConnection* Value) override;
  void SetConnectionString(const std::string& Value) override;
  // true: the SQL text is translated to the dialect first; then traced ("Query Active"), the
  // framework's open or close, CheckAfterOpen. Errors of the open are not caught.
  void SetActive(bool Value) override;
  // Always false; writing has no effect.
  bool AutoRefresh() const { return false; }
  void SetAutoRefresh(bool /*Value*/) {}
  bool CachedUpdates() const { return false; }
  void SetCachedUpdates(bool /*Value*/) {}
  // Stored only; the framework's constraints and filter options are not touched.
  bool Constrained = false;
  TCheckConstraints Constraints;
  fw::TFilterOptions FilterOptions;
  // The framework's filter := TranslateFilterText(Value), traced ("SetFilter Query Filter: ").
  void SetFilter(const std::string& Value) override;
  // The query's own record limit (the framework's MaxRecords is not used). Setting it on an open
  // query rewrites the command text (ApplyMaxRecords) and requeries; on a closed one it is only
  // stored and not applied by a later open.
  int MaxRecords() const { return MaxRecords_; }
  void SetMaxRecords(int Value);
  bool ObjectView = false;
  bool RequestLive = false;
  bool UniDirectional = false;
  std::string DatabaseName;
  std::string SessionName;
  TUpdateMode UpdateMode = upWhereAll;
  fw::TComponent* UpdateObject = nullptr;  // not owned
  fw::TParams Params;                      // stored only; the command's parameters are Parameters
  TUpdateErrorEvent OnUpdateError;         // never fired
  TUpdateRecordEvent OnUpdateRecord;       // never fired
  // The command's parameter of that name (ignoring case), else the stored Params' one; raises
  // EDatabaseError "<Name>: Parameter '<name>' nicht gefunden" for an unknown name.
  fw::TParam* ParamByName(std::string_view Name);

  // ---- operations ----
  // The complete open: dialect translation, trace "Query Open", MainTableName, OpenWithRetry,
  // CheckAfterOpen.
  void OpenQuery();
  // Opens, retrying "sync" failures for up to 120 s and any other failure once after Reconnect; a
  // failure for good writes two lines to the SQL error log and raises
  // "Open Fehler: " + Name + "; " + message.
  void OpenWithRetry();
  // Closes and binds the connection and connection string anew.
  void Reconnect();
  // Takes over a connected TNVXConnection's limit while the own one is 0 and writes the limit
  // into the command text (TOP n or LIMIT n).
  void ApplyMaxRecords();
  // Detects the provider kind while unknown, publishes it as CurrentProviderKind, returns it.
  TProviderKind DetectProvider();
  // After every open: a detail opened with RefreshAfterOpen whose master has records fills itself
  // by substitution (and on MySQL keeps ApplyMasterValues as master-change handler); an
  // asynchronous fetch is shown from its first record. Traced ("CkeckFirstError ").
  void CheckAfterOpen();
  // The master-change handler: writes the master's current values in place of the ":name"
  // markers into the executed command text (the SQL property keeps its markers) and requeries; a
  // failed requery is retried through Reconnect and OpenQuery.
  void ApplyMasterValues(fw::TComponent* Sender);

  // ---- state ----
  TProviderKind ProviderKind = pkUndetected;
  // The table named after FROM, found by OpenQuery.
  std::string MainTableName;
  // True while ApplyMasterValues runs.
  bool InMasterChange = false;

  // ---- write-back (the query's differences of the table's write-back) ----
  // Writes the record of a failed post on MainTableName with an INSERT or UPDATE of its own; a
  // record it cannot write fails the post. Without a MainTableName the action stays as the
  // framework gave it.
  virtual void HandlePostError(fw::TDataSet* DataSet, const fw::Exception& E, fw::TDataAction& Action);
  void DoBeforePost() override;
  void DoAfterPost() override;
  // True when the last post was written by the query's own INSERT or UPDATE.
  bool WasPostedBySql() const { return WriteBack_.PostedBySql(); }

 protected:
  // Re-assigns the SQL text (the parameters are read anew) unless a command text of its own is
  // being executed, puts the cursor settings back, then the framework's step.
  void DoBeforeOpen() override;
  void InternalDelete() override;

  // Statement command, structure data set of MainTableName and the state of the current post.
  TWriteBack WriteBack_{*this, TWriteBackOptions{/*SkipMissingColumns=*/true, /*SkipChangeLogColumn=*/true,
                                                 /*ExplicitKeyRules=*/false}};

 private:
  // Runs Text as the command text: requery when still open, else open without letting
  // DoBeforeOpen put the SQL text back.
  void ExecuteCommandText(const std::string& Text, fw::TExecuteOptions Options);
  // The steps of DoAfterPost: the result read again after a write (a requery, else a new
  // connection and open; false with the error's text in Failure), then the posted record shown
  // (the last one after an insert, the same record number after an edit).
  bool RereadAfterPost(std::string& Failure);
  void ShowPostedRecord();

  int MaxRecords_ = 0;
  bool KeepCommandText_ = false;
};

}  // namespace NVXQuery
