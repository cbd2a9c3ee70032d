/*
 * Opens a main table joined with lookup tables from numbered slots, either through a database view
 * or directly as a joined SELECT. ActivateView runs the sequence: a probe open makes the field
 * list known, the slots are turned into join texts, these are assembled into one statement, and
 * the table is reopened on it. SelectOverride carries the statement for the next open between
 * these steps, so their order matters. Afterwards ViewAfterScroll moves the lookup tables along
 * with the main record, using field positions stored while the joins were built.
 */
#include "data/MultiVTable.h"

#include <exception>
#include <stdexcept>

#include "data/NVXIgnore.h"
#include "data/NVXSqlText.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"

namespace MultiVTable {

//==== The xdebug display =========================================================================

namespace {

// The hook sits in a function so that it is constructed at its first use, even if that happens
// while other static objects are being initialised.
TMemoTextHook& MemoTextHook() {
  static TMemoTextHook Hook;
  return Hook;
}

}  // namespace

// The former hook is handed back so that a caller can install its own for a while and then put the
// old one back.
TMemoTextHook SetMemoTextHook(TMemoTextHook Hook) {
  TMemoTextHook Previous = std::move(MemoTextHook());
  MemoTextHook() = std::move(Hook);
  return Previous;
}

void ShowXDebug(fw::TComponent* Owner, const std::string& Text) {
  if (!Owner || !MemoTextHook()) return;
  if (fw::TComponent* Memo = Owner->FindComponent("xdebug")) MemoTextHook()(Memo, Text);
}

//==== The component ==============================================================================

namespace {

using TSelf = TMultiVirTable;

// These tables map a slot number to its numbered member, so entry order is the slot order:
// XTableName(3) reads index 2, which is XTableName3. A new slot needs an entry in all five.
constexpr std::string TSelf::*kTableName[SlotCount] = {&TSelf::XTableName1, &TSelf::XTableName2, &TSelf::XTableName3,
                                                       &TSelf::XTableName4, &TSelf::XTableName5, &TSelf::XTableName6,
                                                       &TSelf::XTableName7, &TSelf::XTableName8, &TSelf::XTableName9};
constexpr std::string TSelf::*kTableFieldName[SlotCount] = {
    &TSelf::XTableFieldName1, &TSelf::XTableFieldName2, &TSelf::XTableFieldName3,
    &TSelf::XTableFieldName4, &TSelf::XTableFieldName5, &TSelf::XTableFieldName6,
    &TSelf::XTableFieldName7, &TSelf::XTableFieldName8, &TSelf::XTableFieldName9};
constexpr std::vector<std::string> TSelf::*kDisFields[SlotCount] = {
    &TSelf::XDisFields1, &TSelf::XDisFields2, &TSelf::XDisFields3, &TSelf::XDisFields4, &TSelf::XDisFields5,
    &TSelf::XDisFields6, &TSelf::XDisFields7, &TSelf::XDisFields8, &TSelf::XDisFields9};
constexpr std::string TSelf::*kIndexName[SlotCount] = {&TSelf::XIndexName1, &TSelf::XIndexName2, &TSelf::XIndexName3,
                                                       &TSelf::XIndexName4, &TSelf::XIndexName5, &TSelf::XIndexName6,
                                                       &TSelf::XIndexName7, &TSelf::XIndexName8, &TSelf::XIndexName9};
constexpr std::string TSelf::*kMasterFields[SlotCount] = {
    &TSelf::XMasterFields1, &TSelf::XMasterFields2, &TSelf::XMasterFields3,
    &TSelf::XMasterFields4, &TSelf::XMasterFields5, &TSelf::XMasterFields6,
    &TSelf::XMasterFields7, &TSelf::XMasterFields8, &TSelf::XMasterFields9};

// Slots count from 1, array indexes from 0. Without the check, slot 0 would turn into a huge
// unsigned index.
std::size_t SlotIndex(int k) {
  if (k < 1 || k > SlotCount) throw std::out_of_range("slot " + std::to_string(k));
  return static_cast<std::size_t>(k - 1);
}

std::vector<std::string> FieldNamesOf(const fw::TDataSet& D) {
  std::vector<std::string> Names;
  for (fw::TField* F : D.Fields) Names.push_back(F->FieldName);
  return Names;
}

// Restores a value when the scope ends, also on an error.
template <class T>
class TRestore {
 public:
  // Value is what the variable gets at the end, not necessarily what it holds now: InAfterScroll
  // is already true when its guard is made with false. To keep a current value, pass the variable
  // itself, and do so before changing it. The variable must outlive the guard.
  TRestore(T& Var, T Value) : Var_(Var), Value_(std::move(Value)) {}
  ~TRestore() { Var_ = std::move(Value_); }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& Var_;
  T Value_;
};

}  // namespace

TMultiVirTable::TMultiVirTable(fw::TComponent* Owner) : NVXQuery::TNVXTable(Owner) {}

TMultiVirTable::~TMultiVirTable() {
  // The table's destruction below closes the data set; no handler may reach this object then.
  AfterScroll = nullptr;
  SavedAfterScroll = nullptr;
}

std::string& TMultiVirTable::XTableName(int k) { return this->*kTableName[SlotIndex(k)]; }
std::string& TMultiVirTable::XTableFieldName(int k) { return this->*kTableFieldName[SlotIndex(k)]; }
std::vector<std::string>& TMultiVirTable::XDisFields(int k) { return this->*kDisFields[SlotIndex(k)]; }
std::string& TMultiVirTable::XIndexName(int k) { return this->*kIndexName[SlotIndex(k)]; }
std::string& TMultiVirTable::XMasterFields(int k) { return this->*kMasterFields[SlotIndex(k)]; }

std::string TMultiVirTable::ViewBaseName() const { return ViewBaseNameOf(Owner() ? Owner()->Name : std::string()); }

// The component's own Name tells apart several tables with the same owner: the base "Kunden" and
// the Name "Liste" give "Kunden_Liste". Renaming the component therefore makes it look for another
// view.
std::string TMultiVirTable::ViewName() const { return ViewBaseName() + "_" + Name; }

// Drops the pointer to a lookup table that is reported here, so that later loops, which all test
// for null, do not touch a deleted object.
void TMultiVirTable::Notification(fw::TComponent* Component) {
  for (NVXQuery::TNVXTable*& L : LookupTables)
    if (L == Component) L = nullptr;
  NVXQuery::TNVXTable::Notification(Component);
}

void TMultiVirTable::SetActiveView(bool Value) {
  if (NVXOpenByRange) return;
  ActivateView(Value);
}

void TMultiVirTable::ViewSetActive(bool Value) {
  if (Value) {
    if (!NVXOpenByRange && !Active()) SetActiveView(true);
  } else {
    // Lookup tables are switched off first, then the main table is closed. ActivateView(false)
    // does not close the main table itself, so CloseTable is needed here.
    SetActiveView(false);
    CloseTable();
  }
}

void TMultiVirTable::RemoveTaggedFields() {
  // Runs backwards because each delete shortens the list, and stops at the first field without the
  // tag. Only the tagged fields at the very end go; a tagged one in front of an untagged one
  // stays.
  for (int I = Fields.Count() - 1; I >= 0; --I) {
    fw::TField* F = Fields[I];
    if (F->Tag != RemovableFieldTag) break;
    delete F;  // takes itself out of the field list
  }
}

void TMultiVirTable::ActivateView(bool Value) {
  // Must happen before BuildLookupTables puts its own handler into AfterScroll; ViewAfterScroll
  // calls the saved one after its own work.
  if (!SavedAfterScroll) SavedAfterScroll = AfterScroll;
  InAfterScroll = false;
  InSync = false;

  NVXQuery::IgnoreError("lookup tables that cannot follow leave the view's own data set as it is", [&] {
    RemoveTaggedFields();
    for (NVXQuery::TNVXTable* L : LookupTables)
      if (L) L->SetActive(Value);
  });

  if (!Value) {
    Prepared = true;
    return;
  }

  // The probe may lower the limit to one row, so the real limit is remembered here and set again
  // before the final open. When an existing view opened, the limit was not touched and the early
  // return needs no restore.
  const int SavedMax = MaxRecords();
  bool UsedExistingView = false;
  ProbeOpen(UsedExistingView);
  if (UsedExistingView) return;

  BuildLookupTables();

  if (Prepared) RefreshTable(false, false);
  Prepared = true;

  CloseTable();
  SetMaxRecords(SavedMax);
  // The statement is assembled anew on each activation that gets this far until CreateView has
  // succeeded. AssembleJoinSql also sets SelectOverride, but both branches below replace that
  // value before opening.
  if (!ViewCreated) AssembleJoinSql();
  if (UsesJoinedSelect(JoinSql.size(), NVXUseView, NVXNOView)) {
    SelectOverride = JoinSql;
    NVXQuery::IgnoreError("the joined SELECT that cannot open is shown in the debug memo", [&] { OpenTable(); });
    ShowXDebug(Owner(), CommandText());
  } else {
    SelectOverride = ViewSelectText(ViewName());
    // The second open uses the new view, or the joined SELECT if CreateView failed, since it then
    // changes SelectOverride. An error in this second open is not caught and reaches the caller.
    if (!NVXQuery::IgnoreError("a view that does not open yet is created", [&] { OpenTable(); })) {
      CreateView();
      OpenTable();
    }
  }
}

void TMultiVirTable::DoAfterOpen() {
  NVXQuery::IgnoreError("a view whose main table shows no columns leaves its fields as they are",
                        [&] { MarkLookupFieldsReadOnly(); });
  NVXQuery::TNVXTable::DoAfterOpen();
}

// A field whose name is missing from the main table's own definitions came in through a join and
// must not be edited.
void TMultiVirTable::MarkLookupFieldsReadOnly() {
  fw::TADOTable* S = Structure();
  if (!S) return;
  if (S->FieldDefs.Count() == 0) S->FieldDefs.Update();
  // With no definitions at all, no name would be found and every field would become read-only, so
  // the fields are left alone.
  if (S->FieldDefs.Count() == 0) return;
  for (fw::TField* F : Fields)
    if (S->FieldDefs.IndexOf(F->FieldName) < 0) F->ReadOnly = true;
}

// Leaves the table open either on the existing view, reported in UsedExistingView, or on the main
// table limited to one row. SelectOverride and the row limit are not restored here; ActivateView
// sets both before its next open.
void TMultiVirTable::ProbeOpen(bool& UsedExistingView) {
  // The probe runs without the view's handler, extra condition and order; all come back after it.
  InAfterScroll = true;
  TRestore<bool> RestoreInAfterScroll(InAfterScroll, false);
  TRestore<std::string> RestoreExtraWhere(ExtraWhere, ExtraWhere);
  TRestore<std::string> RestoreOrderBy(OrderByOverride, OrderByOverride);
  ExtraWhere.clear();
  OrderByOverride.clear();

  if (NVXUseView) {
    SelectOverride = ViewSelectText(ViewName());
  } else {
    SelectOverride.clear();
    SetMaxRecords(1);
  }
  NVXQuery::IgnoreError("the probe open only tells whether the view exists", [&] { OpenTable(); });
  if (NVXUseView) {
    SelectOverride = ViewSelectText(ViewName());
    if (Active()) {
      UsedExistingView = true;
      return;
    }
  }
  if (!Active()) {
    // The main table with one row, so that its field list is known; an error reaches the caller.
    SetMaxRecords(1);
    SelectOverride.clear();
    OpenTable();
  }
}

void TMultiVirTable::BuildLookupTables() {
  for (NVXQuery::TNVXTable*& L : LookupTables) {
    NVXQuery::TNVXTable* Old = L;
    // The slot is emptied before the delete, so neither a notification during destruction nor an
    // error from it leaves a pointer to the old table.
    L = nullptr;
    try {
      delete Old;
    } catch (...) {
    }
  }
  SlotTexts_ = {};

  for (int k = 1; k <= SlotCount; ++k) {
    if (XTableName(k).empty()) continue;
    auto* L = fw::Create<NVXQuery::TNVXTable>(this);
    L->DatabaseName = DatabaseName;
    L->SessionName = SessionName;
    L->TableType = TableType;
    L->SetTableName(XTableName(k));
    L->CacheSize = CacheSize;
    L->SetConnection(Connection());
    L->SetConnectionString(ConnectionString());
    L->CursorLocation = CursorLocation;
    L->CursorType = CursorType;
    L->SetMaxRecords(1);
    LookupTables[SlotIndex(k)] = L;
  }

  for (int k = 1; k <= SlotCount; ++k) {
    if (!LookupTables[SlotIndex(k)]) continue;
    // A failure costs only this slot: its half-built text is cleared so that it cannot spoil the
    // assembled statement, and the loop goes on with the next slot.
    if (!NVXQuery::IgnoreError("a slot that fails has no join", [&] {
          if (!XDisFields(k).empty()) BuildSlotJoin(k);
        }))
      SlotTexts_[SlotIndex(k)] = {};
  }

  // Installed only after the slots were processed, because SyncLookups depends on the field
  // positions that BuildSlotJoin stores.
  AfterScroll = [this](fw::TDataSet* D) { ViewAfterScroll(D); };
}

void TMultiVirTable::BuildSlotJoin(int k) {
  const std::size_t I = SlotIndex(k);
  NVXQuery::TNVXTable* L = LookupTables[I];
  L->IndexName = XIndexName(k);
  // The lookup table has to be open before its field names are read below; they are needed for the
  // column positions and for the join text.
  L->SetActive(true);

  TSlotSettings Settings;
  Settings.Slot = k;
  Settings.LookupTableName = L->BaseTableName();
  Settings.Prefix = XTableFieldName(k);
  Settings.DisFields = XDisFields(k);
  Settings.MasterFields = XMasterFields(k);
  Settings.LookupFieldNames = FieldNamesOf(*L);
  const TMasterCondition C = SplitMasterFields(Settings.MasterFields, k);
  // The position is taken from the fields open now, after the probe, but used later on the joined
  // result. The main table's columns must therefore keep their places there.
  MainFieldIndex[I] = FieldPositionOf(FieldNamesOf(*this), C.MainCol);
  LookupFieldIndex[I] = FieldPositionOf(Settings.LookupFieldNames, C.LookupCol);
  // Writes the real column names back into the slot's own list. Settings was filled before and
  // still carries the original form for this join.
  if (IsAllFieldsList(XDisFields(k))) XDisFields(k) = Settings.LookupFieldNames;

  const TSlotJoin J = MultiVTable::BuildSlotJoin(BaseTableName(), FieldNamesOf(*this), Settings);
  SlotTexts_[I] = J.Text;
}

void TMultiVirTable::AssembleJoinSql() {
  const TJoinSqlText T =
      MultiVTable::AssembleJoinSql(BaseTableName(), std::vector<TSlotText>(SlotTexts_.begin(), SlotTexts_.end()));
  SelectOverride = T.SelectPart;
  JoinSql = T.JoinSql;
}

void TMultiVirTable::CreateView() {
  const NVXQuery::TProviderKind Kind = DetectProvider();
  std::string Statement = CreateViewStatement(ViewName(), JoinSql, Kind);
  if (!NVXQuery::IgnoreError("without the view the joined SELECT is opened in its place", [&] {
        fw::TADOCommand* Cmd = WriteBack_.Command();
        Cmd->SetCommandText(Statement);
        Statement = ProviderViewStatement(Statement, Kind);
        Cmd->SetCommandText(Statement);
        // Shown before it is executed, so the debug memo also has the text of a statement that the
        // database rejects.
        ShowXDebug(Owner(), Statement);
        Cmd->Execute();
        // Reached only when Execute raised nothing; after a failure the next activation can try
        // again.
        ViewCreated = true;
      }))
    SelectOverride = JoinSql;
}

void TMultiVirTable::ViewAfterScroll(fw::TDataSet* DataSet) {
  // Stops nested calls. This also matters when SavedAfterScroll holds this table's own handler,
  // which can happen if no handler was set at the first activation: the inner call then returns at
  // once.
  if (InAfterScroll) return;
  InAfterScroll = true;
  TRestore<bool> RestoreInAfterScroll(InAfterScroll, false);
  std::exception_ptr Error;
  try {
    SyncLookups(DataSet);
  } catch (...) {
    // The error is held back so that the saved handler still runs for this record, and is raised
    // again afterwards.
    Error = std::current_exception();
  }
  if (SavedAfterScroll) SavedAfterScroll(DataSet);
  if (Error) std::rethrow_exception(Error);
}

void TMultiVirTable::SyncLookups(fw::TDataSet* /*DataSet*/) {
  if (InSync) return;
  InSync = true;
  TRestore<bool> RestoreInSync(InSync, false);
  for (int k = 1; k <= SlotCount; ++k) {
    const std::size_t I = SlotIndex(k);
    NVXQuery::TNVXTable* L = LookupTables[I];
    // Slots without a table and lookup tables that are not open are passed over, so their stored
    // positions are not used.
    if (!L || !L->Active()) continue;
    // The index is put right before the search, and assigned only when it differs.
    if (L->IndexName != XIndexName(k)) L->IndexName = XIndexName(k);
    const std::string V = Fields[MainFieldIndex[I]]->DisplayText();
    const std::string W = L->Fields[LookupFieldIndex[I]]->AsString();
    // Searches only when the lookup stands on another key. If the main record shows 10 and the
    // lookup is at 10, nothing happens; after a scroll to 20, FindKey is called with 20. A result
    // of not found is not evaluated.
    if (V != W) L->FindKey({NVXQuery::TArg::AnsiString(V)});
  }
}

}  // namespace MultiVTable
