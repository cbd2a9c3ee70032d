#pragma once
// TMultiVirTable: a table that shows a main table together with display columns of up to nine
// lookup tables. From nine numbered groups of properties (slots 1 to 9) it builds one SELECT with
// one LEFT OUTER JOIN per slot and opens it through the table's SelectOverride; optionally, or when
// the SELECT gets long, it reads from a database view named after its owner form and itself, and
// creates that view when it is missing. Beside that it keeps one small table per slot positioned
// on the lookup row of the current main row. The SQL texts are MultiVTableText.h.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "data/MultiVTableText.h"
#include "data/NVXTable.h"

namespace MultiVTable {

// The xdebug display: when the owner of a view has a component named "xdebug" (a memo), its text
// is replaced by the command texts the view opens and the CREATE VIEW statements it runs. The data
// library does not know the window toolkit, so a program with windows installs the function that
// sets a memo's text; without one nothing is shown.
using TMemoTextHook = std::function<void(fw::TComponent* Memo, const std::string& Text)>;
// Installs Hook (an empty function: none) and returns the previous one.
TMemoTextHook SetMemoTextHook(TMemoTextHook Hook);
// Replaces the text of Owner's component "xdebug" through the hook; nothing without owner, memo
// or hook.
void ShowXDebug(fw::TComponent* Owner, const std::string& Text);

// Fields with this Tag at the end of the view's field list are removed at every activation.
constexpr long long RemovableFieldTag = -99;

class TMultiVirTable : public NVXQuery::TNVXTable {
 public:
  // A closed view: no slot set, both view switches off, nine empty display lists.
  explicit TMultiVirTable(fw::TComponent* Owner);
  ~TMultiVirTable() override;

  // ---- published properties, in their order (Active is the table's; SetActiveView below) ----
  bool NVXUseView = false;  // read from the view (created when missing)
  bool NVXNOView = false;   // never use a view, whatever the length of the joined SELECT
  // Slot k: lookup table (empty: slot off), prefix (alias and column-name prefix), display columns
  // (a first line "*": all), index of the lookup table, join condition "Lookup=Main[>>extra SQL]"
  // (the extra SQL for slots 2 to 9 only).
  std::string XTableName1, XTableFieldName1;
  std::vector<std::string> XDisFields1;
  std::string XIndexName1, XMasterFields1;
  std::string XTableName2, XTableFieldName2;
  std::vector<std::string> XDisFields2;
  std::string XIndexName2, XMasterFields2;
  std::string XTableName3, XTableFieldName3;
  std::vector<std::string> XDisFields3;
  std::string XIndexName3, XMasterFields3;
  std::string XTableName4, XTableFieldName4;
  std::vector<std::string> XDisFields4;
  std::string XIndexName4, XMasterFields4;
  std::string XTableName5, XTableFieldName5;
  std::vector<std::string> XDisFields5;
  std::string XIndexName5, XMasterFields5;
  std::string XTableName6, XTableFieldName6;
  std::vector<std::string> XDisFields6;
  std::string XIndexName6, XMasterFields6;
  std::string XTableName7, XTableFieldName7;
  std::vector<std::string> XDisFields7;
  std::string XIndexName7, XMasterFields7;
  std::string XTableName8, XTableFieldName8;
  std::vector<std::string> XDisFields8;
  std::string XIndexName8, XMasterFields8;
  std::string XTableName9, XTableFieldName9;
  std::vector<std::string> XDisFields9;
  std::string XIndexName9, XMasterFields9;

  // The same properties by slot number k (1 to 9); std::out_of_range outside.
  std::string& XTableName(int k);
  std::string& XTableFieldName(int k);
  std::vector<std::string>& XDisFields(int k);
  std::string& XIndexName(int k);
  std::string& XMasterFields(int k);

  // The owner's name without its trailing "1" to "9" and "_" (empty without owner).
  std::string ViewBaseName() const;
  // ViewBaseName + "_" + Name.
  std::string ViewName() const;

  // The Active setter of this class: nothing with NVXOpenByRange, else ActivateView(Value). True
  // (re)builds and opens the view even when it is open; false closes only the lookup tables. The
  // table's SetActive(true) opens a closed view, SetActive(false) also closes the data set.
  void SetActiveView(bool Value);
  // Probe open, lookup tables and joins, the joined SELECT or the view (created when missing).
  void ActivateView(bool Value);
  // The view's AfterScroll handler: the lookup tables follow, then the handler the data set had.
  void ViewAfterScroll(fw::TDataSet* DataSet);
  // Positions every open lookup table on the row of the current main row (FindKey).
  void SyncLookups(fw::TDataSet* DataSet);

  // ---- state ----
  std::array<NVXQuery::TNVXTable*, SlotCount> LookupTables{};  // owned by the view; slot k at k-1
  std::array<int, SlotCount> MainFieldIndex{};                 // 0-based position of the join column in the view
  std::array<int, SlotCount> LookupFieldIndex{};               // and in the lookup table
  fw::TDataSetNotifyEvent SavedAfterScroll;                    // the handler the data set had before
  bool Prepared = false;
  bool InAfterScroll = false;
  bool InSync = false;
  bool ViewCreated = false;  // this object created the view
  std::string JoinSql;       // the last assembled SELECT

  // ---- hooks of the table ----
  bool IsMultiTableView() const override { return true; }
  void ViewSetActive(bool Value) override;

 protected:
  void Notification(fw::TComponent* Component) override;
  // The display columns of the lookup tables are read-only: an edit raises at once instead of
  // being dropped by the post, which writes the main table only.
  void DoAfterOpen() override;

 private:
  void RemoveTaggedFields();
  void MarkLookupFieldsReadOnly();
  void ProbeOpen(bool& UsedExistingView);
  void BuildLookupTables();
  void BuildSlotJoin(int k);
  void AssembleJoinSql();
  void CreateView();

  std::array<TSlotText, SlotCount> SlotTexts_{};
};

}  // namespace MultiVTable
