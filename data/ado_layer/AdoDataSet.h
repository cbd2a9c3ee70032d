#pragma once
// The ADO layer's data sets and command.
//
// TCustomADODataSet runs its command (CommandText as SQL, or a table name with cmdTable) on its
// Connection, or on a connection of its own made from its ConnectionString when no Connection is
// assigned. The result is fetched into memory (client-side record set). Its own post writes the one
// base table of the result with prepared statements: the key columns come from the catalog, the
// WHERE clause follows the record set's "Update Criteria". A result that has no single base table,
// no key, or a changed column without a base column (a join, an expression) cannot be posted: the
// post raises EDatabaseError, which the framework's post loop hands to OnPostError.
//
// Parameters: ":name" in the command text (outside quoted literals and comments) declares a
// parameter; the values are bound to the provider as real parameters. The literals follow the
// provider's dialect: setting the text declares with the rules of the provider already bound (the
// standard rules before the first connection), and an execution declares again when its
// provider's rules differ.
//
// Three steps of this layer are its own and apply to every ADO data set of the process:
// 1. the field-definition pass recognises InterBase and MySQL ODBC connections (AdoProviderKind)
//    and maps some columns differently (AdoFieldDefColumnStep): InterBase identity columns and
//    Booleans; the MySQL column NVX_dummy and the text columns after it become memo fields;
// 2. when handing the declared parameters to the provider fails, they are re-created by name as
//    integer parameters without a value, and ParametersFallbackUsed is set;
// 3. a command-based open of a data set whose ProviderTag is "ADO" (the system's query and table
//    components) copies ParametersFallbackUsed into its RefreshAfterOpen after the parameters
//    were handed over.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/Provider.h"
#include "data/ado_layer/RowWrite.h"
#include "framework/db/DataSet.h"
#include "framework/db/Params.h"

namespace fw {

// ---- process-wide values of the layer ----

// -1 nothing recognised yet, 2 MySQL ODBC, 3 InterBase. Set by the field-definition pass from the
// data set's (or its connection's) connection string; never reset to -1.
extern int AdoProviderKind;
// The last parameter hand-over of any command needed the fallback.
extern bool ParametersFallbackUsed;

// State of one field-definition pass (one opened result).
struct TFieldDefPass {
  int DummyColumnPosition = -1;
  bool MemoRunStopped = false;
};

// Before the first column of a pass: the connection string (the data set's own, trimmed and
// lower-cased; when empty, the Connection's) decides AdoProviderKind: "interbase" gives 3, then
// "{mysql" or "{mariadb" gives 2; neither leaves it as it is.
void AdoDetectProviderKind(std::string_view ConnectionString);

// The per-column step: Mapped is the framework's field type for the column, DefsAdded the number
// of definitions added so far in this pass; returns the type the definition gets (ftUnknown: no
// definition).
TFieldType AdoFieldDefColumnStep(TFieldDefPass& Pass, const std::string& ColumnName, TFieldType Mapped,
                                 unsigned Attributes, int DefsAdded);

// ---- the record set ----

// A dynamic property of a record set.
struct TADOProperty {
  std::string Name;
  Variant Value;
};

class TADORecordset {
 public:
  explicit TADORecordset(TCustomADODataSet* Owner);

  // Rows of the record set (the filter of the data set applied); -1 for a server-side cursor,
  // which does not count its rows.
  int RecordCount() const;
  // Move the underlying cursor; the data set shows the record after CursorPosChanged + Resync.
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  bool Eof() const;
  bool Bof() const;
  // {stOpen} while the data set is open, {stClosed} otherwise.
  TObjectStates State() const;
  // The dynamic properties: "Update Criteria" (adCriteriaUpdCols at every open), "Unique Table",
  // "Resync Command". Another name raises EDatabaseError naming it.
  TADOProperty& Properties(std::string_view Name);
  int UpdateCriteria() const;

 private:
  TCustomADODataSet* Owner_;  // not owned
  std::vector<TADOProperty> Props_;
};

// ---- the data sets ----

class TCustomADODataSet : public TDataSet {
 public:
  explicit TCustomADODataSet(TComponent* Owner);
  ~TCustomADODataSet() override;

  // The shared connection (not owned); nullptr for none. When assigned it is used instead of the
  // data set's own ConnectionString. Changing either leaves an open data set open; the next
  // execution (Requery, Open) uses the new connection.
  TADOConnection* Connection() const { return Connection_; }
  virtual void SetConnection(TADOConnection* Value);
  virtual std::string ConnectionString() const { return ConnectionString_; }
  virtual void SetConnectionString(const std::string& Value);

  // SQL for cmdText, a table name for cmdTable and cmdTableDirect. Setting it re-reads the
  // declared parameters (":name"); an open data set stays open and Requery runs the new text.
  const std::string& CommandText() const { return CommandText_; }
  virtual void SetCommandText(const std::string& Value);
  TCommandType CommandType() const { return CommandType_; }
  virtual void SetCommandType(TCommandType Value);

  TCursorLocation CursorLocation = clUseClient;  // clUseServer: RecNo -1, record set count -1
  TCursorType CursorType = ctKeyset;             // stored
  TADOLockType LockType = ltOptimistic;          // ltReadOnly refuses edits; ltBatchOptimistic
                                                 // keeps posts until UpdateBatch
  TMarshalOption MarshalOptions = moMarshalAll;  // stored
  int CacheSize = 1;                             // stored (every result is read completely)
  int MaxRecords = 0;                            // rows fetched at most; 0: all
  int CommandTimeout = 30;                       // seconds; 0: no limit
  TExecuteOptions ExecuteOptions;                // no option changes the synchronous reading

  // The declared parameters of the command text.
  TParams Parameters;
  TParams* GetParameters() override { return &Parameters; }

  // Client-side sort of the records by these fields ("A;B"); empty: the order of the result.
  const std::string& IndexFieldNames() const { return IndexFieldNames_; }
  virtual void SetIndexFieldNames(const std::string& Value);

  // Runs the command again with the current parameter values and shows the first record (a result
  // with other columns reopens the data set).
  void Requery(TExecuteOptions Options = {});
  // Writes the posts kept by ltBatchOptimistic (the others were written at once); arAll is the
  // only scope.
  void UpdateBatch(TAffectRecords AffectRecords = arAll);
  void CancelBatch(TAffectRecords AffectRecords = arAll);
  // The record set of the open data set; nullptr while closed.
  TADORecordset* Recordset() { return Recordset_.get(); }

  int RecNo() const override;

  // Structure without fetching rows: FieldDefs from the command's columns (the field-definition
  // pass), IndexDefs from the catalog of the table (cmdTable) or of the result's one base table.
  void InitFieldDefs() override;
  void UpdateIndexDefs() override;

  // The provider of the bound or own connection, connecting when needed.
  ado::TProvider* Provider();

  // Read by the layer's open (see the top of this file); the query and table components set
  // ProviderTag to "ADO".
  std::string ProviderTag;
  bool RefreshAfterOpen = false;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  void InternalRequery() override;

  // The parameter hand-over (runs when the declared parameters were modified; see the top).
  virtual void AppendParameters();
  // The statement the open runs: CommandText for cmdText, "SELECT * FROM <table>" for cmdTable
  // and cmdTableDirect.
  virtual std::string SelectText() const;
  // Executes the command with the parameters handed over. ForStructure: no rows are wanted
  // (tables get "WHERE 1=0"); IsOpen: an open of the data set (the step that sets
  // RefreshAfterOpen runs).
  // IsStatement: ExecSQL; a statement whose parameters needed the fallback raises instead of
  // running without its values.
  std::unique_ptr<ado::TCursor> ExecuteCommand(bool ForStructure, bool IsOpen = true, bool IsStatement = false);

 private:
  friend class TADORecordset;
  friend class TADOConnection;
  struct TBaseTable;

  void BuildFieldDefs(const std::vector<ado::TColumnInfo>& Columns);
  void FetchRows(ado::TCursor& Cursor);
  void SortRows();
  std::vector<ado::TBindValue> BindValues() const;
  // Parameters without a value whose master field (of an open master) is NULL.
  std::vector<std::string> NullMasterParams() const;
  const TBaseTable& BaseTable();
  // The base table of a post (ForDelete: a delete); ENotUpdatable when the result cannot be
  // written.
  const TBaseTable& WritableBaseTable(bool ForDelete);
  // The field of each result column (nullptr for a column without one).
  std::vector<TField*> FieldsByColumn() const;
  // The result column comes from the base table.
  bool OfBaseTable(size_t Column) const;
  // The key test of the current record: its values as read (Old) or as they are now.
  ado::TRowMatch KeyMatch(const TBaseTable& B, const std::vector<TField*>& ByColumn, bool Old, bool ForDelete);
  // The layer's own post in its steps: the INSERT of a new record (then its identity shown), the
  // UPDATE of the changed columns of an edited one; both read the row back afterwards.
  void WriteRecord(bool Insert);
  void WriteInsert(const TBaseTable& B, const std::vector<TField*>& ByColumn);
  void ShowNewIdentity(int Column);
  void WriteUpdate(const TBaseTable& B, const std::vector<TField*>& ByColumn);
  // After a write: the record's columns of the base table read back by key (fields by column).
  void RereadRow(const std::vector<TField*>& ByColumn);
  // Run now, or kept for UpdateBatch with ltBatchOptimistic.
  void ExecuteInsert(const std::string& Sql, const std::vector<ado::TBindValue>& Params);
  void ExecuteRow(const ado::TRowWrite& W);
  void ConnectionGone();
  // The literal rules of the provider as far as known without connecting; none when not known.
  std::optional<TSqlDialect> KnownDialect() const;

  TADOConnection* Connection_ = nullptr;  // not owned
  std::string ConnectionString_;
  std::unique_ptr<ado::TProvider> OwnProvider_;
  std::string OwnProviderString_;
  std::string CommandText_;
  TCommandType CommandType_ = cmdText;
  std::string IndexFieldNames_;
  std::vector<std::string> ParsedNames_;  // parameter name per marker
  // The literal rules the declared parameters were read with (the provider's once it is known).
  TSqlDialect DeclaredDialect_ = TSqlDialect::Standard;
  // The provider's parameter collection: names and types handed over; values are read from the
  // declared parameters at every execution unless the fallback detached them.
  std::vector<ado::TBindValue> ProviderParams_;
  bool ProviderParamsDetached_ = false;
  std::vector<TFieldType> HandedTypes_;    // declared types at the last hand-over
  std::vector<ado::TColumnInfo> Columns_;  // of the open result
  std::unique_ptr<TBaseTable> BaseTable_;
  std::unique_ptr<TADORecordset> Recordset_;
  struct TPendingWrite {
    std::optional<ado::TRowWrite> Row;  // an UPDATE or DELETE; else the INSERT below
    std::string Sql;
    std::vector<ado::TBindValue> Params;
  };
  std::vector<TPendingWrite> Pending_;  // ltBatchOptimistic
};

class TADODataSet : public TCustomADODataSet {
 public:
  explicit TADODataSet(TComponent* Owner) : TCustomADODataSet(Owner) {}
};

// The SQL lines of a query; every change sets the query's command text.
class TSQLStrings {
 public:
  std::string Text() const;  // the lines joined by CR LF (a trailing line end after each)
  // Split at CR LF, LF or CR outside quoted literals and names; a line end inside a literal or a
  // name (under the rules of any dialect) stays as it is, within its line.
  void SetText(std::string_view S);
  int Count() const { return static_cast<int>(Lines_.size()); }
  const std::string& operator[](int Index) const { return Lines_.at(static_cast<size_t>(Index)); }
  void Add(std::string_view Line);
  void Clear();
  void BeginUpdate() { ++Updating_; }
  void EndUpdate();
  std::function<void()> OnChange;

 private:
  void Changed();
  std::vector<std::string> Lines_;
  int Updating_ = 0;
};

class TADOQuery : public TCustomADODataSet {
 public:
  explicit TADOQuery(TComponent* Owner);
  TSQLStrings SQL;
  // Runs a statement without result (INSERT, UPDATE, DELETE, DDL); returns the rows it changed.
  int ExecSQL();
  long long RowsAffected = -1;
};

class TADOTable : public TCustomADODataSet {
 public:
  explicit TADOTable(TComponent* Owner);
  const std::string& TableName() const { return TableName_; }
  // Stores the name; CommandType := cmdTable; CommandText := the name.
  virtual void SetTableName(const std::string& Value);
  bool TableDirect = false;  // stored

 private:
  std::string TableName_;
};

class TADOCommand : public TComponent {
 public:
  explicit TADOCommand(TComponent* Owner);
  ~TADOCommand() override;

  TADOConnection* Connection() const { return Connection_; }
  void SetConnection(TADOConnection* Value);
  const std::string& ConnectionString() const { return ConnectionString_; }
  void SetConnectionString(const std::string& Value);
  const std::string& CommandText() const { return CommandText_; }
  // Re-reads the declared parameters.
  void SetCommandText(const std::string& Value);
  TCommandType CommandType = cmdText;
  int CommandTimeout = 30;
  TExecuteOptions ExecuteOptions;
  TParams Parameters;

  // Runs the command with the parameter values; the result is read completely (no rows with
  // eoExecuteNoRecords). The connection is the bound one, else one of the command's own.
  TADOResultPtr Execute();
  TADOResultPtr Execute(long long& RecordsAffected);

  ado::TProvider* Provider();

 private:
  friend class TADOConnection;
  std::optional<TSqlDialect> KnownDialect() const;

  TADOConnection* Connection_ = nullptr;  // not owned
  std::string ConnectionString_;
  std::unique_ptr<ado::TProvider> OwnProvider_;
  std::string OwnProviderString_;
  std::string CommandText_;
  TSqlDialect DeclaredDialect_ = TSqlDialect::Standard;  // as in TCustomADODataSet
  std::vector<ado::TBindValue> ProviderParams_;
  bool ProviderParamsDetached_ = false;
  std::vector<TFieldType> HandedTypes_;
};

}  // namespace fw
