#pragma once
// TNVXTable: a table in the style of the classic desktop-database table (TableName, IndexName,
// ranges, key search, record numbers) on the ADO layer's table. It never lets the layer open the
// table by name: it writes its own SELECT text (master conditions, extra conditions, ORDER BY from
// the index, the provider's row limit) and opens that as a command text. Records of results the
// provider cannot update are written back with its own statements (NVXWriteBack.h); a text column
// NVX_CHANGE_LOG keeps each record's change history. Its posts keep the layer's update criteria
// (the key and the changed columns as they were read), so that a change another user saved
// meanwhile is reported and never overwritten.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/NVXSqlText.h"
#include "data/NVXTableText.h"
#include "data/NVXWriteBack.h"
#include "data/ado_layer/AdoDataSet.h"

namespace NVXQuery {

class TNVXTable : public fw::TADOTable {
 public:
  // A closed table: client cursor, keyset, optimistic locks, command type cmdTable; MasterChanged
  // on the master link, HandlePostError as the post-error event.
  explicit TNVXTable(fw::TComponent* Owner);
  // Closes the table; frees the structure data set and the statement command (errors ignored).
  ~TNVXTable() override;

  // ---- published properties ----
  bool NVXOpenByRange = false;                        // open only through a master link, SetRange or FindKey
  bool NVXIndexWithoutOpen = false;                   // with NVXOpenByRange: still read the index definitions
  std::string IndexName;                              // index whose columns give the order and the key
  std::string DatabaseName;                           // stored
  std::string SessionName;                            // stored
  bool DefaultIndex = true;                           // stored
  bool Exclusive = false;                             // stored
  bool ObjectView = false;                            // stored
  bool StoreDefs = false;                             // stored
  int TableType = 0;                                  // stored
  int UpdateMode = 0;                                 // stored
  fw::TComponent* UpdateObject = nullptr;             // stored; not owned
  std::vector<std::string> Constraints;               // stored
  std::function<void(fw::TDataSet*)> OnUpdateError;   // stored, never fired
  std::function<void(fw::TDataSet*)> OnUpdateRecord;  // stored, never fired
  bool AutoRefresh() const { return false; }
  void SetAutoRefresh(bool) {}
  bool CachedUpdates() const { return false; }
  void SetCachedUpdates(bool) {}
  fw::TFilterOptions FilterOptions() const { return FilterOptions_; }  // stored; the framework's stay
  void SetFilterOptions(fw::TFilterOptions Value) { FilterOptions_ = Value; }

  // Row limit written into the SELECT text; setting it on an open table requeries.
  int MaxRecords() const { return MaxRecords_; }
  void SetMaxRecords(int Value);
  // Stores the name; command type cmdTable with the BaseTableName as command text.
  void SetTableName(const std::string& Value) override;
  // The framework's filter := TranslateFilterText(Value); reading gives the translated text.
  void SetFilter(const std::string& Value) override;
  // Open state (neither inactive nor opening); true runs OpenTable (a view its own open), false
  // CloseTable.
  bool Active() const override;
  void SetActive(bool Value) override;
  // Provider detection and binding (the setters publish the detected kind as CurrentProviderKind).
  void SetConnection(fw::TADOConnection* Value) override;
  void SetConnectionString(const std::string& Value) override;
  // The kind of the table's own or its connection's string (detected once); published as
  // CurrentProviderKind.
  TProviderKind DetectProvider();

  // ---- settings of the SELECT text and the write-back, the table's own additions ----
  std::string SelectOverride;
  std::string SelectTableName;
  std::string ExtraWhere;
  std::string ExtraWhereJoin = "AND";
  std::string OrderByOverride;
  std::string ArtList;
  bool SkipMandant = false;
  bool NoChangeLog = false;
  bool AlwaysLogChange = false;
  bool ExplicitKey = false;
  bool FirstFieldIsKey = false;

  // ---- read access to the internal state ----
  // The structure data set and the statement command, owned by the write-back (none until used).
  fw::TADOTable* Structure() const { return WriteBack_.StructureDataSet(); }
  fw::TADOCommand* Statement() const { return WriteBack_.StatementCommand(); }
  fw::TField* ChangeLogColumn() const { return ChangeLogField; }
  const std::string& OpenedSql() const { return LastOpenSql; }
  const std::string& FindKeyCacheText() const { return FindKeyCache; }
  const std::string& RecNoCacheKeyText() const { return RecNoCacheKey; }
  const std::string& RecNoCacheValueText() const { return RecNoCacheValue; }
  bool InMasterChangeNow() const { return InMasterChange; }
  // True when the last post was written by the table's own INSERT or UPDATE.
  bool WasPostedBySql() const { return WriteBack_.PostedBySql(); }

  // ---- opening ----
  // BaseTableName of the TableName.
  std::string BaseTableName() const;
  // Builds the SELECT text and opens it (nothing with NVXOpenByRange and no master link).
  void OpenTable();
  void CloseTable();
  // Connection and ConnectionString taken over again from the structure data set.
  void RebindConnection();
  // The structure data set bound to the table name and the index definitions copied (errors
  // swallowed).
  void PrepareStructure();
  // Comma-separated key columns: Names, or the columns of the index IndexName ("DEFAULT" when
  // empty) among Defs (cached), or the first field of an open table; with or without brackets.
  std::string IndexFieldList(const std::string& Names, const fw::TIndexDefs* Defs, bool Brackets);
  // Rewrites the command text with MaxRecords (taking over the connection's limit when 0).
  void ApplyMaxRecords();
  // S with the row limit N (TOP N or LIMIT N after the provider).
  std::string MaxRecordsText(const std::string& S, int N);
  // Open, reconnecting once and waiting up to 120 s for "sync" errors; raises "Open Fehler: ".
  void OpenWithRetry();
  // Requery, falling back to a reopen; never raises (failures go to the SQL error log).
  void RequeryWithRetry(fw::TExecuteOptions Options = {});
  // Pending master refresh and the first-record fix after an open or requery.
  void CheckAfterOpen();
  // OpenTable's SELECT text (parts, master conditions, the provider's rewrite and row limit),
  // written into the command text.
  void BuildSelectText();

  // ---- navigation and record numbers ----
  void GotoFirst();
  void GotoLast();
  // EOF after waiting up to 500 ms for background fetching.
  bool WaitWhileFetching();
  // 1-based number of the current record; counted backwards (and cached for the current record)
  // when the provider reports -1, every record one step; 0 when inactive or empty.
  int RecNo() const override;
  void SetRecNo(int Value) override;
  // Requeries and returns to the current record (found by the table's key when the catalog gives
  // one, else by its first field); with KeepRow a record that left the condition is shown alone,
  // and a record deleted meanwhile leaves the result with the record before it current. Without
  // Force nothing happens within a second of the last open or refresh.
  void RefreshTable(bool Force, bool KeepRow);

  // ---- key search, ranges, master/detail ----
  bool FindKey(const TArgs& KeyValues, bool NoRange = false, bool ShowSteps = false);
  void SetRange(const TArgs& StartValues, const TArgs& EndValues, bool ForceReopen = false);
  void ApplyMasterRange(const std::vector<std::string>& Values, int Retry = 0);
  // Handler of the master link's change event.
  void MasterChanged(fw::TComponent* Sender);

  // ---- write-back and change log ----
  // Writes the record with an INSERT or UPDATE of its own (the UPDATE finds its row by the key's
  // old value); Action := daRetry in browse state. A record it cannot write raises EDatabaseError
  // with the database's message, and the table stays in insert or edit state with the user's values.
  void HandlePostError(fw::TDataSet* DataSet, const fw::Exception& E, fw::TDataAction& Action);
  // The change-log step of DoBeforePost.
  void WriteChangeLog();
  void DoBeforeOpen() override;
  void DoAfterOpen() override;
  void DoBeforePost() override;
  void DoAfterPost() override;
  void DoBeforeScroll() override;

  // ---- hooks of the multi-table view ----
  virtual bool IsMultiTableView() const { return false; }
  // The view's own open (true) and close (false) run by SetActive.
  virtual void ViewSetActive(bool /*Value*/) {}

 protected:
  void InternalDelete() override;

  // ---- internal state, shared with the multi-table view ----
  // The write-back owns the structure data set (bound to the table name, gives the definitions)
  // and the statement command (language query and write-back statements).
  TWriteBack WriteBack_{*this, TWriteBackOptions{}};
  TProviderKind ProviderKind = pkUndetected;
  bool InMasterChange = false;
  fw::TField* ChangeLogField = nullptr;  // NVX_CHANGE_LOG of the open data set; not owned
  std::string IndexCacheName;
  std::string IndexCacheFields;
  std::string IndexCacheNames;  // the IndexFieldNames the cached fields were found for
  std::string FindKeyCache;
  std::string FindKeyFirstValue;
  // The last search's record is still current: set by a search that found it, dropped by every
  // move, post and open (another record can share the first column's text).
  bool FindKeyCacheValid = false;
  std::string RecNoCacheKey;
  std::string RecNoCacheValue = "0";
  // The cached number stands for the current record: set by a count, dropped by every move, post
  // and open (another record can share the first column's text, a refresh can move the record).
  bool RecNoCacheValid = false;
  long long MaxKeyValue = 0;
  std::string LastOpenSql;
  fw::TDateTime LastOpenTime = 0;

 private:
  void LanguageCheck();
  // True when the structure data set belongs to another table name (a ".db" aside).
  bool StructureOfOtherTable() const;
  // Before a range: an open table ends a pending edit (CheckBrowseMode), a closed one drops the structure of another
  // table name; the structure is prepared when missing.
  void PrepareRange();
  TRangeSelect RangeSettings();
  void ApplyRangeSql(const std::string& Sql, bool ForceReopen, bool MasterRange, const std::vector<std::string>* Values,
                     int Retry);
  // The key columns of IndexFieldList, separated by ";".
  std::string KeyFieldsText();

  // ---- following the master ----
  // What a detail with parameters reads of its master: Followed when it was dealt with already (no
  // link fields: a range follows or nothing does), NeedRefresh when the parameter's value is not
  // the master's or the detail is empty, and on MySQL the master field whose value the parameter
  // takes.
  struct TParameterMaster {
    bool Followed = false;
    bool NeedRefresh = true;
    bool SetsParameter = false;
    fw::TField* Field = nullptr;  // not owned
  };
  TParameterMaster ReadParameterMaster(fw::TComponent* Sender, fw::TDataSet* Master);
  // A detail with parameters follows its master: the parameter set and requeried on MySQL, else
  // the framework's master change.
  void FollowMasterByParameter(fw::TComponent* Sender, fw::TDataSet* Master);
  // The parameter takes the master's value and the detail is requeried; when its first key column
  // then holds another value, the detail drops its parameters and follows by a range.
  void RequeryWithMasterValue(fw::TComponent* Sender, const fw::TField& Master);
  // The parameters dropped, the master change runs again and takes the range path.
  void FollowMasterWithoutParameters(fw::TComponent* Sender);
  // A detail without parameters follows by a range on the master's value when that differs from
  // its key column's value.
  void FollowMasterByRange(fw::TDataSet* Master);
  // MySQL with background fetching: waits up to 30 s for the fetching to end.
  void WaitWhileMySqlFetches();
  // The recovery of a failed UPDATE through the connection's NVX_Table: true when it saved the
  // record.
  bool OverflowRecovery(const fw::Exception& E);
  // Sets the command text of an open table without closing it (the shown records stay until the
  // next requery).
  void SetCommandTextKeepOpen(const std::string& Value);
  bool FirstFieldIsAutoInc() const;
  // The steps of DoAfterPost with an identity field: the identity of a new record found and that
  // record shown.
  void ShowPostedIdentity();
  // The identity the database gave the new record (the marker's row, @@IDENTITY, LAST_INSERT_ID,
  // else the highest key); empty when none is known.
  std::string AskNewIdentity(TProviderKind Kind);
  // Requeries and shows the record whose first field is N (opening it by its key when the
  // condition hides it); with N empty the newest record first.
  void ShowRecordWithKey(const std::string& N, TProviderKind Kind);

  int MaxRecords_ = 0;
  fw::TFilterOptions FilterOptions_;
  bool InOverflowRecovery_ = false;
};

// "'" when the column Name of the table holds a quoted type, else empty. Asks the open table
// first, then the table's structure data set; when neither knows the column (or on any error) "'"
// unless ValueText is exactly NULL.
std::string FieldQuoteChar(TNVXTable* Table, std::string_view Name, std::string_view ValueText);

// False when the table (open, else its structure data set) knows the column Name and it holds no
// dates or times; true for date columns, unknown columns and on any error.
bool ColumnMayHoldDates(TNVXTable* Table, std::string_view Name);

}  // namespace NVXQuery
