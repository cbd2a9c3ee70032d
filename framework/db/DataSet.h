#pragma once
// TDataSet: the data-set framework's record set in memory.
//
// A data set is opened by its subclass (InternalOpen fills FieldDefs and appends the fetched
// records with AppendRow); the framework then creates one TField per definition (unless fields were
// attached beforehand; those are bound by name), positions on the first record and keeps the rows
// compactly (RowStore.h). Navigation, editing, the post loop, filters, Locate, data sources and
// the master link work on those rows; writing through to a database is the subclass's InternalPost
// and InternalDelete.
//
// Conventions: BOF/EOF are Bof()/Eof() (EOF is a macro of the C library). Properties with effects
// are X()/SetX() pairs; virtual where components override them. Errors are EDatabaseError with a
// German message.
//
// The post loop (Post, and likewise Delete): InternalPost runs; when it raises a fw::Exception (not
// the silent abort), OnPostError is asked with the error and an action preset to daFail:
//   daFail  -> the error is raised again, the record stays in edit or insert state;
//   daAbort -> the silent abort (fw::EAbort), the record stays in edit or insert state;
//   daRetry -> if the data set is in browse state now (the handler wrote the record itself and
//              called SetState(dsBrowse)), the post counts as done and goes on as after a
//              successful write (the record keeps the posted values, AfterPost fires); otherwise
//              InternalPost runs again.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Component.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Variant.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/Field.h"
#include "framework/db/Filter.h"
#include "framework/db/RowStore.h"
#include "framework/db/SetOf.h"

namespace fw {

class TDataSource;
class TLocateIndex;
class TMasterDataLink;
class TParams;

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

enum TDataAction { daFail, daAbort, daRetry };

enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSetOf<TLocateOption>;

enum TResyncModeItem { rmExact, rmCenter };
using TResyncMode = TSetOf<TResyncModeItem>;

// What a data set tells its data sources (and through them the data links).
enum TDataEvent {
  deFieldChange,      // a field's value changed (Field given)
  deRecordChange,     // the current record's values changed as a whole
  deDataSetChange,    // the records changed (open, refresh, post, delete, filter)
  deDataSetScroll,    // another record became current
  deLayoutChange,     // fields were added or removed
  deUpdateRecord,     // controls are asked to write their pending edits (before Post)
  deUpdateState,      // the state changed (browse, edit, insert, inactive)
  deCheckBrowseMode,  // controls are asked to finish editing
  deFocusControl,     // a field asks for the focus of its control (Field given)
};

using TNotifyEvent = std::function<void(TComponent* Sender)>;
using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, const Exception& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* Owner);
  ~TDataSet() override;

  // Fields of the open data set: Fields(0), Fields[0], Fields.Count().
  TFields Fields;
  // Columns of the result; filled by InternalOpen or FieldDefs.Update().
  TFieldDefs FieldDefs;
  // Indexes of the underlying table; filled by IndexDefs.Update() or copied with Assign.
  TIndexDefs IndexDefs;
  // Fields linking this detail to its master (DataSource), separated by ";". The framework's own
  // master handling copies the master's fields of these names into the parameters of the same names.
  std::string MasterFields;
  // A read-only data set refuses Edit, Insert, Append and Delete (EDatabaseError).
  bool ReadOnly = false;
  // Stored; the framework has no calculated fields.
  bool AutoCalcFields = true;

  // Events (fired by the Do* steps below).
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord;
  TDataSetErrorEvent OnPostError, OnDeleteError, OnEditError;
  TFilterRecordEvent OnFilterRecord;

  // ---- state ----
  TDataSetState State() const { return State_; }
  // Sets the state without touching the record buffer (post-error handlers set dsBrowse here);
  // tells the data sources.
  void SetState(TDataSetState Value);
  // True when the state is neither dsInactive nor dsOpening.
  virtual bool Active() const;
  // Open or Close. Components override it; Open() and Close() never go through the override.
  virtual void SetActive(bool Value);
  // BeforeOpen, InternalOpen, fields, first record, AfterOpen, AfterScroll (when not empty), master
  // link. An error closes the data set again and is raised.
  void Open();
  // Cancels a pending edit, BeforeClose, InternalClose, fields freed (those the framework created),
  // AfterClose.
  void Close();
  // A field was written since Edit/Insert.
  bool Modified() const { return Modified_; }
  bool CanModify() const { return Active() && !ReadOnly; }
  bool IsEmpty() const;

  // ---- navigation (each first finishes a pending edit with CheckBrowseMode) ----
  void First();  // Bof() true afterwards
  void Last();   // Eof() true afterwards
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves by Distance records; returns the distance moved. Moving past the end sets Eof() and keeps
  // the last record current, past the start sets Bof(). Nothing moves (and no AfterScroll fires)
  // when already at the end in that direction.
  int MoveBy(int Distance);
  bool Bof() const { return Bof_; }
  bool Eof() const { return Eof_; }
  // 1-based number of the current record among the visible ones; 0 when closed or empty. A
  // subclass whose cursor does not count its rows reports -1.
  virtual int RecNo() const;
  // Makes record N current (clamped to 1..RecordCount), firing the scroll events.
  virtual void SetRecNo(int Value);
  // Visible records (the filter applied); 0 when closed.
  virtual int RecordCount() const;

  // ---- fields ----
  int FieldCount() const { return Fields.Count(); }
  // EDatabaseError "Feld 'Name' nicht gefunden" when the data set has no such field.
  TField* FieldByName(std::string_view Name) const { return Fields.FieldByName(Name); }
  // ASCII case-insensitive; nullptr when absent.
  TField* FindField(std::string_view Name) const { return Fields.FindField(Name); }
  std::vector<std::string> GetFieldNames() const;

  // ---- editing ----
  // Edit state on the current record (on an empty data set: Insert).
  void Edit();
  // A new empty record before the current one / after the last one.
  void Insert();
  void Append();
  // Control edits are collected (UpdateRecord), BeforePost, the post loop (above), browse state,
  // AfterPost. Nothing happens in browse state.
  void Post();
  // Discards the edit or the new record.
  void Cancel();
  // Deletes the current record (InternalDelete in the loop of OnDeleteError); the next record, or
  // the new last one, becomes current. In insert state it cancels instead. EDatabaseError on an
  // empty data set.
  void Delete();
  // Posts a modified record, cancels an unmodified one; raises when closed.
  void CheckBrowseMode();
  // Asks the data-aware controls to write their pending edits into the fields.
  void UpdateRecord();
  // Sets every field of the record being edited to Null.
  void ClearFields();
  // Append, the values into the fields in order, Post.
  void AppendRecord(const std::vector<Variant>& Values);
  void InsertRecord(const std::vector<Variant>& Values);
  // Re-reads the records (InternalRefresh) and stays on the same record number when possible.
  void Refresh();

  // ---- search ----
  // Finds the first visible record whose KeyFields ("A;B") equal KeyValues (one value, or an array
  // with one value per field); makes it current and returns true; otherwise the current record
  // stays and the result is false. Text comparison for text fields (loCaseInsensitive: ASCII case
  // ignored; loPartialKey: the key is a prefix), by value for the other types (a text key is
  // converted; one that cannot be converted matches nothing). A Null key matches a Null field.
  // EDatabaseError for an unknown field.
  bool Locate(std::string_view KeyFields, const Variant& KeyValues, TLocateOptions Options = {});
  // The ResultFields ("A;B": an array) of the first record matching as Locate; Null when none. The
  // current record does not change.
  Variant Lookup(std::string_view KeyFields, const Variant& KeyValues, std::string_view ResultFields);
  // Repeated searches (Locate, Lookup) with the same fields and case option over unchanged records
  // use a hash index: it is built at the second such search in a row on a data set of at least 32
  // visible records and dropped at any change of the records, their order or the filter; partial
  // keys always scan. The results are those of the scan. False: every search scans.
  bool IndexedSearch = true;
  // Bytes the search index holds; 0 when none is built.
  size_t SearchIndexBytes() const;

  // ---- filter ----
  // The filter text (Filter.h). Setting it, Filtered or FilterOptions on an open data set
  // re-evaluates the records and moves to the first one; a text that does not parse raises
  // EDatabaseError naming it (the previous filter stays), as does an unknown field in it. A record
  // posted while filtered stays visible until the filter is applied again (set, Refresh, reopen).
  virtual std::string Filter() const { return FilterText_; }
  virtual void SetFilter(const std::string& Value);
  virtual bool Filtered() const { return Filtered_; }
  virtual void SetFiltered(bool Value);
  TFilterOptions FilterOptions() const { return FilterOptions_; }
  void SetFilterOptions(TFilterOptions Value);

  // ---- controls ----
  // Counted: data sources hear nothing while the count is above 0; when EnableControls brings it
  // back to 0 after changes, they hear one deDataSetChange.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return DisableCount_ > 0; }

  // ---- cursor ----
  // The underlying cursor's position (0-based among the visible records) is kept apart from the
  // record shown: a record set moves the cursor (SetCursorRow), Resync then shows the record under
  // it; UpdateCursorPos moves the cursor back to the shown record. CursorPosChanged marks the
  // cursor position as no longer known to the data set.
  void CursorPosChanged();
  void Resync(TResyncMode Mode = {});
  virtual void UpdateCursorPos();
  int CursorRow() const { return CursorRow_; }
  void SetCursorRow(int VisibleIndex);

  // ---- master link ----
  TDataSource* DataSource() const;
  // Makes this data set the detail of Value's data set (nullptr unlinks). A link that would make a
  // data set its own master raises EDatabaseError.
  virtual void SetDataSource(TDataSource* Value);
  TMasterDataLink& MasterLink() { return *MasterLink_; }
  const TMasterDataLink& MasterLink() const { return *MasterLink_; }
  // The framework's own handling of a master change: a pending edit is finished, the master's
  // fields named by the parameters (GetParameters) are copied into them, InternalRequery runs and
  // the first record becomes current. Without parameters nothing is requeried.
  void MasterChangedDefault();
  // Parameters of the data set's command; nullptr for data sets without parameters.
  virtual TParams* GetParameters() { return nullptr; }

  // ---- structure ----
  // Fills FieldDefs from the source (FieldDefs.Update()); the base does nothing.
  virtual void InitFieldDefs();
  // Fills IndexDefs from the source (IndexDefs.Update()); the base does nothing.
  virtual void UpdateIndexDefs();

  // ---- overridable steps: each fires its event; components call the base after their part ----
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoOnNewRecord();

  // ---- for data sources, links and fields ----
  void DataEvent(TDataEvent Event, TField* Field = nullptr);
  // Records kept, filter ignored (for memory checks and subclasses).
  const TRowStore& Rows() const { return Rows_; }

 protected:
  // Executes/reads the source: fills FieldDefs (when not already filled) and appends the records
  // with AppendRow. Raise to fail the open.
  virtual void InternalOpen();
  // Frees what InternalOpen acquired; the base drops the records.
  virtual void InternalClose();
  // Writes the record being posted (State() tells insert or edit; fields give new and old values)
  // and then calls the base, which stores it in the rows. Raise to fail: the post loop asks
  // OnPostError.
  virtual void InternalPost();
  // Deletes the current record from the source, then calls the base, which drops it from the rows.
  virtual void InternalDelete();
  // Reads the records anew (ClearRows, AppendRow); the base keeps them as they are.
  virtual void InternalRefresh();
  // Executes the command anew with the current parameters; the base calls InternalRefresh.
  virtual void InternalRequery();
  // Sets the default values of a new record; the base leaves every field Null.
  virtual void InternalInitRecord(std::vector<Variant>& Values);

  // Records of the open data set.
  void ClearRows();
  void AppendRow(const std::vector<Variant>& Values);
  void ReserveRows(int Count) { Rows_.Reserve(Count); }
  // Row-store index of the current record; -1 when there is none.
  int CurrentRow() const;
  // Writes a value into the record buffer of the record being edited, without checks and events
  // (a subclass storing a value the database assigned, e.g. an identity).
  void SetCurrentValue(int Column, const Variant& V);
  void CheckActive() const;
  void CheckInactive() const;
  // After a subclass changed the records outside InternalOpen/InternalRefresh: filter re-evaluated,
  // cursor kept when possible, data sources told.
  void RowsChanged();

 private:
  friend class TField;
  friend class TDataSource;

  void OpenCursor();
  void CloseCursor();
  void CreateFields();
  void BindFields();
  void DestroyDefaultFields();
  void ApplyFilter();
  void BuildVisible();
  bool RecordVisible(int Row);
  int VisibleCount() const;
  int VisibleToRow(int V) const;
  void Canonicalize(std::vector<Variant>& Values) const;
  const Variant& FieldValueRef(int Column) const;
  Variant OldFieldValue(int Column) const;
  void WriteField(TField* F, Variant V);
  void BeginInsert(bool AtEnd);
  void CommitBuffer();
  void DropEditBuffer();
  bool RunOperation(void (TDataSet::*Op)(), const TDataSetErrorEvent& Handler, bool BrowseCountsAsDone);
  void ResetPosition();
  void CopyMasterValuesToParams();
  std::vector<int> KeyColumns(std::string_view KeyFields) const;
  int FindRecord(std::string_view KeyFields, const Variant& KeyValues, TLocateOptions Options) const;
  // FindRecord through the search index: the visible index found, -1 for none, kScan when the
  // index cannot answer (first search of its kind, values it cannot key exactly).
  static constexpr int kScan = -2;
  static constexpr int kIndexedSearchMinRows = 32;
  int IndexedFind(const std::vector<int>& Cols, const std::vector<TFieldType>& Types, const std::vector<Variant>& Keys,
                  TLocateOptions Options) const;
  std::string Prefix() const;
  void AttachSource(TDataSource* S);
  void DetachSource(TDataSource* S);

  TDataSetState State_ = dsInactive;
  TRowStore Rows_;
  std::vector<int> Visible_;  // row indices of the visible records while a filter applies
  bool UseVisible_ = false;
  int Cur_ = -1;        // visible index of the current record
  int CursorRow_ = -1;  // visible index under the underlying cursor
  bool CursorKnown_ = true;
  bool Bof_ = true;
  bool Eof_ = true;
  bool Modified_ = false;
  bool DefaultFields_ = false;
  // Browse cache: the decoded values of one row.
  mutable std::vector<Variant> Cache_;
  mutable int CacheRow_ = -1;
  // The record being edited or inserted: alive from Edit/Insert until the post or cancel ends.
  TDataSetState EditKind_ = dsInactive;  // dsEdit, dsInsert or dsInactive (none)
  std::vector<Variant> Edit_;
  std::vector<Variant> OldValues_;
  bool BufferCommitted_ = false;
  int InsertAt_ = -1;  // visible index the new record goes before; -1 at the end
  int SavedCur_ = -1;
  bool SavedBof_ = true, SavedEof_ = true;
  // The row a filter handler is looking at (OnFilterRecord), -1 otherwise.
  mutable int FilterRow_ = -1;
  mutable std::vector<Variant> FilterCache_;
  unsigned long long Generation_ = 0;  // counts reloads of the rows
  // Counts changes of the visible rows and their order beyond the row store's own version.
  unsigned long long VisibleVersion_ = 0;
  mutable std::unique_ptr<TLocateIndex> LocateIndex_;
  int DisableCount_ = 0;
  bool PendingChange_ = false;
  TDataSetState DisableState_ = dsInactive;
  std::string FilterText_;
  bool Filtered_ = false;
  TFilterOptions FilterOptions_;
  std::unique_ptr<TFilterExpression> FilterExpr_;
  std::vector<int> FilterColumns_;
  std::vector<TFieldType> FilterTypes_;
  std::vector<TDataSource*> Sources_;  // not owned
  std::unique_ptr<TMasterDataLink> MasterLink_;
};

}  // namespace fw
