#pragma once
// Data sources and data links: a TDataSource connects one data set to any number of data links
// (data-aware controls, the master link of detail data sets). Links hear the data set's events
// (DataSet.h TDataEvent) through their virtual steps.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Component.h"
#include "framework/db/DataSet.h"

namespace fw {

class TDataLink;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* Owner);
  ~TDataSource() override;

  // The data set shown (not owned); nullptr for none.
  TDataSet* DataSet() const { return DataSet_; }
  void SetDataSet(TDataSet* Value);
  // A disabled source tells its links nothing and reports dsInactive.
  bool Enabled() const { return Enabled_; }
  void SetEnabled(bool Value);
  // Controls may put the data set into edit state when the user types.
  bool AutoEdit = true;
  // The data set's state; dsInactive without data set or when disabled.
  TDataSetState State() const;
  // Puts the data set into edit state when AutoEdit is set and it is in browse state.
  void Edit();

  // Fired on record changes (Field nullptr: the whole record or another record).
  std::function<void(TDataSource* Sender, TField* Field)> OnDataChange;
  std::function<void(TDataSource* Sender)> OnStateChange;
  std::function<void(TDataSource* Sender)> OnUpdateData;

  int LinkCount() const { return static_cast<int>(Links_.size()); }

 private:
  friend class TDataSet;
  friend class TDataLink;
  void Notify(TDataEvent Event, TField* Field);
  void AddLink(TDataLink* L);
  void RemoveLink(TDataLink* L);
  void DataSetGone();

  TDataSet* DataSet_ = nullptr;
  bool Enabled_ = true;
  std::vector<TDataLink*> Links_;  // not owned
};

class TDataLink {
 public:
  TDataLink();
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return DataSource_; }
  void SetDataSource(TDataSource* Value);
  TDataSet* DataSet() const;
  // The source is enabled and its data set open.
  bool Active() const;
  // The data set is in edit or insert state.
  bool Editing() const;
  // Puts the data set into edit state (through the source's AutoEdit); true when editing then.
  bool Edit();
  // Asks the data set to collect control edits (TDataSet::UpdateRecord).
  void UpdateRecord();

 protected:
  friend class TDataSource;
  virtual void ActiveChanged() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled() { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* /*Field*/) {}
  // The current record's values changed as a whole (Edit began, fields cleared).
  virtual void RecordEdited() { RecordChanged(nullptr); }
  virtual void UpdateData() {}
  virtual void CheckBrowseMode() {}
  virtual void FocusControl(TField* /*Field*/) {}

 private:
  void Dispatch(TDataEvent Event, TField* Field);
  void SourceGone() { DataSource_ = nullptr; }

  TDataSource* DataSource_ = nullptr;
  bool WasActive_ = false;
  bool WasEditing_ = false;
};

// The link of a detail data set to its master (the detail's DataSource). On a master scroll,
// refresh, post or open, and on a change of a linking field, it calls OnMasterChange when installed,
// else the detail's MasterChangedDefault; only while the detail is open.
class TMasterDataLink : public TDataLink {
 public:
  explicit TMasterDataLink(TDataSet* Detail) : Detail_(Detail) {}

  TDataSet* Detail() const { return Detail_; }
  // The detail's MasterFields split at ";" (trimmed, empty parts dropped).
  std::vector<std::string> FieldNames() const;
  // The master's fields of those names (names the master lacks are left out); empty while the
  // master is closed.
  std::vector<TField*> Fields() const;

  // Replaces the framework's own handling; Sender is the detail data set.
  TNotifyEvent OnMasterChange;
  // Called when the master closes (detail open).
  TNotifyEvent OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void RecordChanged(TField* Field) override;
  // Beginning an edit of the master changes no linking value.
  void RecordEdited() override {}

 private:
  void MasterChanged();
  TDataSet* Detail_;  // not owned
};

// The link of a control showing one field.
class TFieldDataLink : public TDataLink {
 public:
  std::string FieldName() const { return FieldName_; }
  void SetFieldName(std::string Value);
  // The field of that name in the open data set; nullptr when closed or absent.
  TField* Field() const;
  // The control changed its text (not yet written to the field).
  bool Modified() const { return Modified_; }
  void SetModified(bool Value) { Modified_ = Value; }
  // Drops the control's pending text and shows the field's value again.
  void Reset();

  std::function<void()> OnDataChange;     // show the field's value anew
  std::function<void()> OnEditingChange;  // editing began or ended
  std::function<void()> OnUpdateData;     // write the control's text into Field()
  std::function<void()> OnActiveChange;   // the data set opened or closed
  std::function<void()> OnFocusControl;   // the field asks for the focus

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void RecordChanged(TField* F) override;
  void UpdateData() override;
  void FocusControl(TField* F) override;
  void LayoutChanged() override;

 private:
  std::string FieldName_;
  bool Modified_ = false;
};

}  // namespace fw
