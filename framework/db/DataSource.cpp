/*
 * Passes the events of one data set through a source to its registered links. Notify hands each
 * event to the links first and fires the source's own handlers afterwards, while
 * TDataLink::Dispatch turns it into a virtual step. Each link remembers whether it was active and
 * editing, so deUpdateState calls ActiveChanged and EditingChanged only on a real change, and the
 * other events count only while the link is recorded as active. Source and link hold plain
 * pointers to each other, which SetDataSource and both destructors keep in step. The master link
 * builds on this to refresh a detail data set, the field link to drive a control.
 */
#include "framework/db/DataSource.h"

#include <algorithm>

#include "framework/core/Text.h"

namespace fw {

// ---- TDataSource ----

TDataSource::TDataSource(TComponent* Owner) : TComponent(Owner) {}

// Each link loses its pointer to this source before it is told, so Active() is already false in
// its handlers and its own destructor will not call RemoveLink on a dead source.
TDataSource::~TDataSource() {
  if (DataSet_) DataSet_->DetachSource(this);
  DataSet_ = nullptr;
  const std::vector<TDataLink*> Links = Links_;
  Links_.clear();
  for (TDataLink* L : Links) {
    L->SourceGone();
    L->Dispatch(deUpdateState, nullptr);
  }
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == DataSet_) return;
  if (DataSet_) DataSet_->DetachSource(this);
  DataSet_ = Value;
  if (DataSet_) DataSet_->AttachSource(this);
  // The state event must come first: it sets WasActive_ in the links, without which Dispatch would
  // drop the deDataSetChange that follows.
  Notify(deUpdateState, nullptr);
  // When one open data set replaces another, the links stay active and get no ActiveChanged, so
  // this event is what makes them show the new data.
  if (DataSet_ && DataSet_->Active()) Notify(deDataSetChange, nullptr);
}

// Only forgets the pointer; unlike SetDataSet(nullptr) it does not call DetachSource on the data
// set.
void TDataSource::DataSetGone() {
  DataSet_ = nullptr;
  Notify(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool Value) {
  if (Value == Enabled_) return;
  Enabled_ = Value;
  // The links are told directly instead of through Notify, so switching Enabled does not fire
  // OnStateChange.
  const std::vector<TDataLink*> Links = Links_;
  for (TDataLink* L : Links)
    if (std::find(Links_.begin(), Links_.end(), L) != Links_.end()) L->Dispatch(deUpdateState, nullptr);
}

TDataSetState TDataSource::State() const { return DataSet_ && Enabled_ ? DataSet_->State() : dsInactive; }

void TDataSource::Edit() {
  // Only browse state leads to an edit; a data set already in edit or insert state is left as it
  // is.
  if (AutoEdit && DataSet_ && DataSet_->State() == dsBrowse) DataSet_->Edit();
}

void TDataSource::Notify(TDataEvent Event, TField* Field) {
  // State changes reach the links also while disabled, so that they see the source go inactive.
  if (!Enabled_ && Event != deUpdateState) return;
  // Handlers may add or remove links while the event runs. The loop therefore walks a copy and
  // skips links no longer registered; a link added meanwhile first hears the next event.
  const std::vector<TDataLink*> Links = Links_;
  for (TDataLink* L : Links)
    if (std::find(Links_.begin(), Links_.end(), L) != Links_.end()) L->Dispatch(Event, Field);
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
      if (OnDataChange) OnDataChange(this, Event == deFieldChange ? Field : nullptr);
      break;
    case deUpdateState:
      if (OnStateChange) OnStateChange(this);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    // Layout, focus and browse mode checks concern the links alone and have no event on the
    // source.
    default:
      break;
  }
}

void TDataSource::AddLink(TDataLink* L) {
  if (std::find(Links_.begin(), Links_.end(), L) == Links_.end()) Links_.push_back(L);
}

void TDataSource::RemoveLink(TDataLink* L) { Links_.erase(std::remove(Links_.begin(), Links_.end(), L), Links_.end()); }

// ---- TDataLink ----

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
  if (DataSource_) DataSource_->RemoveLink(this);
}

// Leaves the old source before joining the new one, so a link is registered with at most one
// source.
void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == DataSource_) return;
  if (DataSource_) DataSource_->RemoveLink(this);
  DataSource_ = Value;
  if (DataSource_) DataSource_->AddLink(this);
  Dispatch(deUpdateState, nullptr);
}

TDataSet* TDataLink::DataSet() const { return DataSource_ ? DataSource_->DataSet() : nullptr; }

bool TDataLink::Active() const {
  return DataSource_ && DataSource_->Enabled() && DataSource_->DataSet() && DataSource_->DataSet()->Active();
}

bool TDataLink::Editing() const {
  if (!Active()) return false;
  const TDataSetState S = DataSource_->DataSet()->State();
  return S == dsEdit || S == dsInsert;
}

bool TDataLink::Edit() {
  // The result is the state reached, not whether Edit was called: with AutoEdit off the data set
  // stays in browse state and the caller gets false.
  if (DataSource_ && !Editing()) DataSource_->Edit();
  return Editing();
}

void TDataLink::UpdateRecord() {
  if (Editing()) DataSet()->UpdateRecord();
}

void TDataLink::Dispatch(TDataEvent Event, TField* Field) {
  switch (Event) {
    case deUpdateState: {
      const bool A = Active();
      if (A != WasActive_) {
        // Stored before the virtual call, so that an event raised from inside ActiveChanged
        // already meets the new state.
        WasActive_ = A;
        ActiveChanged();
      }
      // Read only now, because ActiveChanged may itself have changed the data set's state.
      const bool E = Editing();
      if (E != WasEditing_) {
        WasEditing_ = E;
        EditingChanged();
      }
      break;
    }
    case deFieldChange:
      if (WasActive_) RecordChanged(Field);
      break;
    case deRecordChange:
      if (WasActive_) RecordEdited();
      break;
    case deDataSetChange:
      if (WasActive_) DataSetChanged();
      break;
    case deDataSetScroll:
      if (WasActive_) DataSetScrolled();
      break;
    case deLayoutChange:
      if (WasActive_) LayoutChanged();
      break;
    case deUpdateRecord:
      if (WasActive_) UpdateData();
      break;
    case deCheckBrowseMode:
      if (WasActive_) CheckBrowseMode();
      break;
    case deFocusControl:
      if (WasActive_) FocusControl(Field);
      break;
  }
}

// ---- TMasterDataLink ----

std::vector<std::string> TMasterDataLink::FieldNames() const {
  std::vector<std::string> R;
  const std::string& Text = Detail_->MasterFields;
  size_t Start = 0;
  // The bound includes Text.size() so that the part after the last ";" is read too. For "A; B;"
  // the parts are "A", " B" and an empty one at position 5, giving A and B; Start then becomes 6
  // and the loop ends.
  while (Start <= Text.size()) {
    size_t E = Text.find(';', Start);
    if (E == std::string::npos) E = Text.size();
    std::string N = Trim(std::string_view(Text).substr(Start, E - Start));
    if (!N.empty()) R.push_back(std::move(N));
    Start = E + 1;
  }
  return R;
}

std::vector<TField*> TMasterDataLink::Fields() const {
  std::vector<TField*> R;
  TDataSet* M = DataSet();
  if (!M || !M->Active()) return R;
  for (const std::string& N : FieldNames())
    if (TField* F = M->FindField(N)) R.push_back(F);
  return R;
}

void TMasterDataLink::MasterChanged() {
  if (!Detail_->Active()) return;
  if (OnMasterChange)
    OnMasterChange(Detail_);
  else
    Detail_->MasterChangedDefault();
}

void TMasterDataLink::ActiveChanged() {
  if (!Detail_->Active()) return;
  if (Active())
    MasterChanged();
  else if (OnMasterDisable)
    OnMasterDisable(Detail_);
}

void TMasterDataLink::RecordChanged(TField* Field) {
  // While the master is in dsSetKey state its field changes are ignored and the detail keeps its
  // records.
  if (!DataSource() || DataSource()->State() == dsSetKey) return;
  // A null Field stands for the whole record, as after a scroll, and always refreshes the detail;
  // a single field does so only when MasterFields names it.
  if (Field) {
    const std::vector<TField*> Linked = Fields();
    if (std::find(Linked.begin(), Linked.end(), Field) == Linked.end()) return;
  }
  MasterChanged();
}

// ---- TFieldDataLink ----

void TFieldDataLink::SetFieldName(std::string Value) {
  FieldName_ = std::move(Value);
  Modified_ = false;
  if (OnDataChange) OnDataChange();
}

TField* TFieldDataLink::Field() const {
  // Looked up anew on each call, so no field pointer is kept that could outlive its field.
  TDataSet* D = DataSet();
  return D && Active() ? D->FindField(FieldName_) : nullptr;
}

void TFieldDataLink::Reset() {
  Modified_ = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::ActiveChanged() {
  Modified_ = false;
  if (OnActiveChange) OnActiveChange();
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::EditingChanged() {
  // Once editing has ended, by post or cancel, text still pending no longer counts as a change.
  if (!Editing()) Modified_ = false;
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::RecordChanged(TField* F) {
  // A change to another field leaves this control's pending text alone.
  if (F == nullptr || F == Field()) {
    Modified_ = false;
    if (OnDataChange) OnDataChange();
  }
}

void TFieldDataLink::UpdateData() {
  if (Modified_) {
    if (OnUpdateData) OnUpdateData();
    // Cleared after the handler, so text that fails to convert there is still marked as modified.
    Modified_ = false;
  }
}

void TFieldDataLink::FocusControl(TField* F) {
  if (F && F == Field() && OnFocusControl) OnFocusControl();
}

// Does not take the base class's way through RecordChanged, so Modified_ keeps its value when only
// the layout changes.
void TFieldDataLink::LayoutChanged() {
  if (OnDataChange) OnDataChange();
}

}  // namespace fw
