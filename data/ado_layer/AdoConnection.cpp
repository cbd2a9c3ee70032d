/*
 * Keeps one provider open for a connection and everything bound to it, and reads statement results
 * completely into memory. Statements and the table list reach the database through Provider(),
 * which connects on first use and again after a loss, except inside a transaction. SetConnected is
 * where the provider is opened and closed on request; it runs the events and keeps the transaction
 * and lost-session flags in step with it. Bound data sets and commands are held as plain pointers,
 * so each has to detach before it is freed.
 */
#include "data/ado_layer/AdoConnection.h"

#include <algorithm>

#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/ConnectionString.h"
#include "framework/core/Text.h"
#include "framework/db/DatabaseError.h"

namespace fw {

TADOResult::TADOResult(std::vector<ado::TColumnInfo> Columns, std::vector<std::vector<Variant>> Rows,
                       long long Affected)
    : Columns_(std::move(Columns)), Rows_(std::move(Rows)), Affected_(Affected) {}

const std::string& TADOResult::FieldName(int Index) const {
  if (Index < 0 || Index >= FieldCount())
    DatabaseError("Spalte " + IntToStr(Index) + " ist nicht im Ergebnis (" + IntToStr(FieldCount()) + " Spalten).");
  return Columns_[static_cast<size_t>(Index)].Name;
}

const Variant& TADOResult::Fields(int Index) const {
  // Called only for its range check, and before the Eof test, so a wrong index is reported as such
  // even past the last row.
  FieldName(Index);
  if (Eof()) DatabaseError("Das Ergebnis hat keinen aktuellen Datensatz (Ende erreicht).");
  return Rows_[Pos_][static_cast<size_t>(Index)];
}

const Variant& TADOResult::FieldByName(std::string_view Name) const {
  // With duplicate column names the first one wins.
  for (size_t I = 0; I < Columns_.size(); ++I)
    if (SameText(Columns_[I].Name, Name)) return Fields(static_cast<int>(I));
  DatabaseError("Feld '" + std::string(Name) + "' nicht gefunden");
}

// Without WithRows the columns are still filled in, but the result has no rows and is at Eof from
// the start.
TADOResultPtr ReadResult(ado::TCursor& Cursor, bool WithRows) {
  std::vector<std::vector<Variant>> Rows;
  if (WithRows) {
    std::vector<Variant> Row;
    while (Cursor.Fetch(Row)) Rows.push_back(Row);
  }
  return std::make_shared<TADOResult>(Cursor.Columns(), std::move(Rows), Cursor.RowsAffected());
}

TADOConnection::TADOConnection(TComponent* Owner) : TComponent(Owner) {}

// Does not go through SetConnected: no disconnect events run, and open data sets are unbound
// without being closed.
TADOConnection::~TADOConnection() {
  // Data sets and commands that outlive the connection lose it; none is freed here.
  for (TCustomADODataSet* D : std::vector<TCustomADODataSet*>(DataSets_)) D->ConnectionGone();
  for (TADOCommand* C : std::vector<TADOCommand*>(Commands_)) C->Connection_ = nullptr;
  DataSets_.clear();
  Commands_.clear();
  Provider_.reset();
}

void TADOConnection::SetConnectionString(const std::string& Value) {
  if (Value == ConnectionString_) return;
  // Tests Provider_ itself, so a lost provider is dropped too; the disconnect events still see the
  // old string.
  if (Provider_) SetConnected(false);
  ConnectionString_ = Value;
}

void TADOConnection::SetConnected(bool Value) {
  const bool Lost = Provider_ && Provider_->Lost();
  // Nothing to do when the state already matches, with one exception: closing a lost connection.
  // There ProviderUsable() is false and equals Value, yet the dead provider and the bound data
  // sets still need the cleanup below.
  if (Value == ProviderUsable() && !(Lost && !Value)) return;
  if (Value) {
    // A lost connection is given up first; its server has forgotten it, with any transaction.
    Provider_.reset();
    InTransaction_ = false;
    // Clears Reconnecting_ on every way out of this block, also when an event or OpenProvider
    // raises.
    struct TFlag {
      bool& F;
      ~TFlag() { F = false; }
    } Flag{Reconnecting_};
    // Lost stays true through connects that fail (the server is still away) until one succeeds.
    if (Lost) SessionLost_ = true;
    Reconnecting_ = SessionLost_;
    if (BeforeConnect) BeforeConnect(this);
    ado::TOpenOptions O;
    O.ConnectTimeout = ConnectionTimeout;
    O.CommandTimeout = CommandTimeout;
    Provider_ = ado::OpenProvider(ConnectionString_, O);
    Provider_->SetCommandTimeout(CommandTimeout);
    InTransaction_ = false;
    SessionLost_ = false;
    if (AfterConnect) AfterConnect(this);
  } else {
    // A close the program asks for ends the session; the next connect is a new one.
    SessionLost_ = false;
    if (BeforeDisconnect) BeforeDisconnect(this);
    // Loops over a copy, since closing may run handlers that bind or unbind data sets. The
    // provider is dropped only after they are closed.
    for (TCustomADODataSet* D : std::vector<TCustomADODataSet*>(DataSets_))
      if (D->Active()) D->Close();
    Provider_.reset();
    InTransaction_ = false;
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

namespace {

const char* const kTransactionLost =
    "Die Verbindung zum Datenbankserver ist w\xE4hrend der Transaktion abgebrochen; der Server hat die "
    "\xC4nderungen der Transaktion verworfen.";

}  // namespace

ado::TProvider* TADOConnection::Provider() {
  // Connecting anew inside a transaction would run the next statements outside of it, as if the
  // lost part had been kept: the program has to end the transaction first.
  if (InTransaction_ && Provider_ && Provider_->Lost())
    DatabaseError(std::string(kTransactionLost) + " Bitte die Transaktion mit RollbackTrans beenden und neu beginnen.");
  // Relies on what the provider has already noticed; a break it has not seen yet surfaces when the
  // statement runs.
  if (!ProviderUsable()) SetConnected(true);
  return Provider_.get();
}

TADOResultPtr TADOConnection::Execute(const std::string& CommandText, TCommandType CommandType,
                                      TExecuteOptions Options) {
  ado::TProvider* P = Provider();
  // Set before each statement because bound data sets and commands put their own timeout on the
  // same provider.
  P->SetCommandTimeout(CommandTimeout);
  std::string Sql = CommandText;
  if (CommandType == cmdTable || CommandType == cmdTableDirect)
    Sql = "SELECT * FROM " + P->QuoteName(Trim(CommandText));
  auto Cursor = P->Execute(Sql, {});
  return ReadResult(*Cursor, !Options.Contains(eoExecuteNoRecords));
}

void TADOConnection::Execute(const std::string& CommandText, long long& RecordsAffected) {
  auto R = Execute(CommandText, cmdText, {});
  RecordsAffected = R->RecordsAffected();
}

int TADOConnection::BeginTrans() {
  if (InTransaction_) DatabaseError("Es l\xE4uft schon eine Transaktion; verschachtelte Transaktionen gibt es nicht.");
  Provider()->BeginTrans();
  // Set only after the provider has started the transaction, so a failed start leaves none open
  // here.
  InTransaction_ = true;
  return 1;
}

void TADOConnection::CommitTrans() {
  if (!InTransaction_) DatabaseError("Es l\xE4uft keine Transaktion.");
  if (Provider_ && Provider_->Lost()) {
    // Cleared before raising: the transaction is over, and a RollbackTrans after this error would
    // raise as well.
    InTransaction_ = false;
    DatabaseError(std::string(kTransactionLost) + " Nichts davon wurde gespeichert.");
  }
  Provider()->CommitTrans();
  // Not reached when the provider's commit raises; the transaction then still counts as open and
  // has to be ended.
  InTransaction_ = false;
}

void TADOConnection::RollbackTrans() {
  if (!InTransaction_) DatabaseError("Es l\xE4uft keine Transaktion.");
  if (Provider_ && Provider_->Lost()) {
    // The server has rolled back already, with the connection.
    InTransaction_ = false;
    // The lost provider stays in place; with the flag cleared, the next Provider() call replaces
    // it.
    return;
  }
  Provider()->RollbackTrans();
  InTransaction_ = false;
}

std::vector<std::string> TADOConnection::GetTableNames() { return Provider()->TableNames(); }

// Binding twice keeps one entry, so a single Detach is enough.
void TADOConnection::Attach(TCustomADODataSet* D) {
  if (std::find(DataSets_.begin(), DataSets_.end(), D) == DataSets_.end()) DataSets_.push_back(D);
}

void TADOConnection::Detach(TCustomADODataSet* D) { std::erase(DataSets_, D); }

void TADOConnection::Attach(TADOCommand* C) {
  if (std::find(Commands_.begin(), Commands_.end(), C) == Commands_.end()) Commands_.push_back(C);
}

void TADOConnection::Detach(TADOCommand* C) { std::erase(Commands_, C); }

}  // namespace fw
