#pragma once
// The ADO layer's connection and the option types shared by its classes.
//
// TADOConnection opens one provider (Provider.h) from its ConnectionString: the embedded engine for
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=PATH", unixODBC for "DRIVER={...};..." and "DSN=...",
// FreeTDS for "Provider=SQLOLEDB;...". Data sets and commands bound to it share that connection.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/ado_layer/Provider.h"
#include "framework/core/Component.h"
#include "framework/core/Variant.h"
#include "framework/db/DataSet.h"
#include "framework/db/SetOf.h"

namespace fw {

class TCustomADODataSet;
class TADOCommand;

enum TCursorLocation { clUseServer, clUseClient };
enum TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum TADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };
enum TMarshalOption { moMarshalAll, moMarshalModifiedOnly };
enum TCommandType { cmdUnknown, cmdText, cmdTable, cmdStoredProc, cmdFile, cmdTableDirect };
enum TExecuteOption { eoAsyncExecute, eoAsyncFetch, eoAsyncFetchNonBlocking, eoExecuteNoRecords };
using TExecuteOptions = TSetOf<TExecuteOption>;
// States of a record set. No provider of this layer fetches in the background, so stFetching never
// shows.
enum TObjectState { stClosed, stOpen, stConnecting, stExecuting, stFetching };
using TObjectStates = TSetOf<TObjectState>;
enum TAffectRecords { arCurrent, arFiltered, arAll, arAllChapters };

// Values of the record set's dynamic property "Update Criteria": which columns the WHERE clause of
// the layer's own UPDATE and DELETE compares.
constexpr int adCriteriaKey = 0;        // key columns only
constexpr int adCriteriaAllCols = 1;    // key columns and every column with its old value
constexpr int adCriteriaUpdCols = 2;    // key columns and the changed columns (the default)
constexpr int adCriteriaTimeStamp = 3;  // treated as key columns only (no time-stamp columns here)

// A result read completely by TADOConnection::Execute or TADOCommand::Execute: its columns and
// rows, positioned on the first row. A statement without a result (INSERT, UPDATE, DDL) gives no
// columns, no rows and RecordsAffected.
class TADOResult {
 public:
  TADOResult() = default;
  TADOResult(std::vector<ado::TColumnInfo> Columns, std::vector<std::vector<Variant>> Rows, long long Affected);

  int FieldCount() const { return static_cast<int>(Columns_.size()); }
  const std::string& FieldName(int Index) const;  // EDatabaseError outside the columns
  const std::vector<ado::TColumnInfo>& Columns() const { return Columns_; }
  // Value of a column in the current row; EDatabaseError at the end or outside the columns.
  const Variant& Fields(int Index) const;
  // By name, ASCII case-insensitive; EDatabaseError "Feld 'X' nicht gefunden" when absent.
  const Variant& FieldByName(std::string_view Name) const;
  int RecordCount() const { return static_cast<int>(Rows_.size()); }
  bool Eof() const { return Pos_ >= Rows_.size(); }
  bool Bof() const { return Pos_ == 0; }
  void MoveFirst() { Pos_ = 0; }
  void MoveNext() {
    if (Pos_ < Rows_.size()) ++Pos_;
  }
  // Rows changed by the statement; -1 for a query.
  long long RecordsAffected() const { return Affected_; }

 private:
  std::vector<ado::TColumnInfo> Columns_;
  std::vector<std::vector<Variant>> Rows_;
  size_t Pos_ = 0;
  long long Affected_ = -1;
};
using TADOResultPtr = std::shared_ptr<TADOResult>;

class TADOConnection : public TComponent {
 public:
  explicit TADOConnection(TComponent* Owner);
  ~TADOConnection() override;  // disconnects; bound data sets and commands are unbound, not freed

  // Setting the string of a connected connection disconnects it first.
  const std::string& ConnectionString() const { return ConnectionString_; }
  virtual void SetConnectionString(const std::string& Value);

  // False also when the connection to the server has broken (server stopped or restarted; the
  // provider saw a statement fail so, or the server does not answer a check): the next use
  // connects anew (BeforeConnect and AfterConnect run again), and a transaction that was open is
  // gone.
  bool Connected() const { return Provider_ != nullptr && Provider_->Alive(); }
  // true: BeforeConnect, open the provider, AfterConnect (an error leaves it disconnected and is
  // raised: German text, never the password). false: BeforeDisconnect, close the bound data sets,
  // drop the provider, AfterDisconnect.
  virtual void SetConnected(bool Value);
  void Open() { SetConnected(true); }
  // True while the connection connects anew because the old one was lost (BeforeConnect and
  // AfterConnect can tell such a reconnect from a connect the program asked for).
  bool Reconnecting() const { return Reconnecting_; }
  void Close() { SetConnected(false); }

  TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

  // Taken over by data sets that are bound to the connection (components copy them).
  TCursorLocation CursorLocation = clUseClient;
  int CommandTimeout = 30;  // seconds; 0: no limit
  // Seconds to wait for the server while connecting (0: no limit), unless the connection string
  // gives "Connect Timeout".
  int ConnectionTimeout = 15;
  bool LoginPrompt = true;     // stored; no dialog is ever shown
  bool KeepConnection = true;  // stored

  // Runs a statement (cmdText) or reads a table (cmdTable) on the connection, connecting first
  // when needed; the result is read completely. eoExecuteNoRecords skips reading rows.
  TADOResultPtr Execute(const std::string& CommandText, TCommandType CommandType = cmdText,
                        TExecuteOptions Options = {});
  // The same, giving the rows a statement changed.
  void Execute(const std::string& CommandText, long long& RecordsAffected);

  // Transactions of the provider; nested calls are not supported (EDatabaseError). When the
  // connection is lost inside a transaction, statements raise EDatabaseError until the transaction
  // ends: CommitTrans raises that nothing was kept, RollbackTrans ends it quietly.
  int BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const { return InTransaction_; }

  // Data sets bound to the connection (not owned).
  int DataSetCount() const { return static_cast<int>(DataSets_.size()); }
  TCustomADODataSet* DataSets(int Index) const { return DataSets_.at(static_cast<size_t>(Index)); }

  // Names of the tables (and views, with SystemTables false no engine tables) of the database.
  std::vector<std::string> GetTableNames();

  // The open provider, connecting first when needed (also after the connection was lost).
  ado::TProvider* Provider();

 private:
  friend class TCustomADODataSet;
  friend class TADOCommand;
  void Attach(TCustomADODataSet* D);
  void Detach(TCustomADODataSet* D);
  void Attach(TADOCommand* C);
  void Detach(TADOCommand* C);

  // A provider that has not seen its connection break (no round trip to the server).
  bool ProviderUsable() const { return Provider_ != nullptr && !Provider_->Lost(); }

  std::string ConnectionString_;
  std::unique_ptr<ado::TProvider> Provider_;
  bool InTransaction_ = false;
  bool Reconnecting_ = false;
  bool SessionLost_ = false;                  // the connection broke and no connect has succeeded since
  std::vector<TCustomADODataSet*> DataSets_;  // not owned
  std::vector<TADOCommand*> Commands_;        // not owned
};

// Runs a complete provider cursor into a TADOResult (used by the connection and the command).
TADOResultPtr ReadResult(ado::TCursor& Cursor, bool WithRows);

}  // namespace fw
