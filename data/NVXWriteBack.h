#pragma once
// The write-back shared by table and query: the change-log text kept in a record's NVX_CHANGE_LOG
// column, the insert marker of MySQL inserts, and the INSERT, UPDATE and DELETE statements that the
// components run themselves when the provider cannot update a joined result. The texts are pure
// functions over their inputs; TWriteBack (at the end) runs them on a data set for both the table
// and the query.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/NVXSqlText.h"
#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/RowWrite.h"
#include "framework/core/DateTime.h"
#include "framework/core/Variant.h"
#include "framework/db/DataSet.h"

namespace NVXQuery {

// Who and where, written into every change-log entry; empty at start, assigned by the program.
extern std::string ChangeLogUser;
extern std::string ChangeLogPlace;
extern std::string ChangeLogPlaceDetail;

// Longest change-log text kept; the trimming removes older details above it.
constexpr std::size_t ChangeLogMaxLength = 60000;
// Bounds of the trimming: passes, and characters kept of the rest in one pass.
constexpr int ChangeLogMaxPasses = 50000;
constexpr std::size_t ChangeLogRestLimit = 120000;

// ChangeLogPlace + " " + ChangeLogPlaceDetail, blanks removed at both ends.
std::string ChangeLogPlaceText();
// Time + " create by " + user + " on " + place + "#~#".
std::string ChangeLogCreateEntry(fw::TDateTime Now);
// CR LF + date-time + " change by " + user + " on " + place + "#@#" (items follow).
std::string ChangeLogChangeHeader(fw::TDateTime Now);
// CR LF + date-time + " change by " + user + " on " + place (after trimming, no items).
std::string ChangeLogShortChange(fw::TDateTime Now);
// Time + " clear overflow by " + user + " on " + place + "#~#" (the whole history replaced).
std::string ChangeLogClearOverflow(fw::TDateTime Now);

// One field of the posted record as the change log compares it.
struct TChangeLogValue {
  std::string FieldName;
  bool IsMemo = false;     // ftMemo, ftFmtMemo: the item names only the field
  bool IsBoolean = false;  // ftBoolean: the first "-" of each text is removed before comparing
  std::string OldText;     // old and new values as text (NULL gives the empty text)
  std::string NewText;
};

// The items of the changed fields in order ("NAME:old->new;" or "MEMO;"), skipping the fields named
// exactly UPDATE, NVX_CHANGE_LOG and SELEKT. The caller passes the fields from the second one on.
std::string ChangeLogItems(const std::vector<TChangeLogValue>& Fields);

// L shortened to at most 60000 characters: the items of the oldest change entries go first, then
// everything but the creation entry (plus a shortened change entry for Now), at last the whole
// history (a clear-overflow entry). Runs in time linear in the length of L.
std::string TrimChangeLog(std::string L, fw::TDateTime Now);

// The column's new text before a post. Insert: the creation entry. Edit: the current text with a
// change entry appended and trimmed; false (nothing to write) when the current text is the creation
// entry of this very second and AlwaysLogChange is not set.
bool ComposeChangeLog(bool IsInsert, const std::string& Current, const std::vector<TChangeLogValue>& Fields,
                      bool AlwaysLogChange, fw::TDateTime Now, std::string& NewText);

// Unique text that a MySQL insert writes into NVX_dummy: user id + "_" + DateTimeToStr(Now) + "_" + ticks.
std::string InsertMarkerText(long long UserId, fw::TDateTime Now, unsigned long Ticks);

// Identifier quotes of the write-back statements: backticks for MySQL, else brackets.
struct TIdentQuotes {
  std::string Open;
  std::string Close;
};
TIdentQuotes IdentQuotes(TProviderKind Kind);
// Name between the quotes of Kind, a closing quote inside doubled.
std::string QuotedIdent(TProviderKind Kind, std::string_view Name);

// The statements of the write-back, their values bound to "?" markers (Name: the column, Value
// and Type: what is bound), so that every value reaches the database as it is, NUL bytes and
// milliseconds included.
struct TWriteStatement {
  std::string Sql;
  std::vector<fw::ado::TBindValue> Params;
};
// "INSERT INTO " + OQ + Table + CQ + " (" + OQ + column + CQ + ",...) VALUES (?,...)".
TWriteStatement InsertStatement(TProviderKind Kind, std::string_view Table,
                                const std::vector<fw::ado::TBindValue>& Values);
// "UPDATE " + OQ + Table + CQ + " SET " + OQ + column + CQ + "=?,..." for the new values of
// Sets, found by the row's Key as it was read and by the Compared columns as they were read
// (each "=?", or " IS NULL" for NULL; a text compared exactly, TRowMatch::AddUnchanged).
fw::ado::TRowWrite UpdateStatement(TProviderKind Kind, const std::string& Table,
                                   const std::vector<fw::ado::TBindValue>& Sets,
                                   const std::vector<fw::ado::TBindValue>& Key,
                                   const std::vector<fw::ado::TBindValue>& Compared);
// "DELETE FROM " + OQ + Table + CQ + " WHERE " + the key tests.
fw::ado::TRowWrite DeleteStatement(TProviderKind Kind, const std::string& Table,
                                   const std::vector<fw::ado::TBindValue>& Key);

// Text of a value written without quotes by the value rule: bare when it is empty, NULL or a number
// (optional minus, digits, optionally a point and digits); any other text between single quotes.
std::string BareValueText(std::string_view V);
// True for an optional minus, digits and optionally a point with further digits.
bool IsPlainNumber(std::string_view V);

// The table name of a query's DELETE: the name after the first FROM (FromTableNameOf, read with the
// literal rules of provider Kind); empty when nothing follows the name.
std::string DeleteTableNameOf(std::string_view SqlText, TProviderKind ProviderKind);

// A text read from the database written as a literal of a condition: bare when it is a plain
// number, else between single quotes with quotes doubled (for MySQL backslashes too), so that no
// stored value becomes SQL.
std::string ValueTextLiteral(std::string_view V, TProviderKind ProviderKind);

// The error of a write-back that did not save the record: "Der Datensatz konnte nicht gespeichert
// werden: " + the database's message.
std::string SaveFailedText(std::string_view DatabaseMessage);
// The error of a post whose record reached the database while showing it afterwards failed.
std::string SavedButNotShownText(std::string_view DatabaseMessage);

// ---- the write-back on a data set ----

// What the query does differently from the table.
struct TWriteBackOptions {
  // Table: every column of the underlying table must be a field of the data set, a missing one
  // fails the post. Query: such columns are left out.
  bool SkipMissingColumns = false;
  // Query: an UPDATE never writes NVX_CHANGE_LOG (the query never keeps the change log).
  bool SkipChangeLogColumn = false;
  // Table: ExplicitKey writes the first column, an empty autoincrement key as the Tag.
  bool ExplicitKeyRules = true;
};

// What one post needs from its owner.
struct TWritePost {
  TProviderKind Kind = pkUndetected;
  bool ExplicitKey = false;
  int Tag = 0;
  // The table's overflow recovery after a failed UPDATE: true when it saved the record.
  std::function<bool(const fw::Exception& E, const std::string& Statement)> Recover;
};

// The write-back of one data set (a table or a query): it owns the statement command and the
// structure data set, keeps the state of the current post, and writes a record the layer could
// not post with statements of its own. The row of an UPDATE or DELETE is found by the table's key
// from the catalog (primary key or unique index); an UPDATE also compares the columns it changes
// with their values as read, so that a change another user made meanwhile is reported, never
// overwritten. A post it cannot write fails: the data set keeps its state and the user's values.
class TWriteBack {
 public:
  TWriteBack(fw::TCustomADODataSet& DataSet, TWriteBackOptions Options);
  ~TWriteBack();
  TWriteBack(const TWriteBack&) = delete;
  TWriteBack& operator=(const TWriteBack&) = delete;

  // ---- the helpers it owns ----
  // The structure data set (none until made): its FieldDefs are the underlying table's columns
  // in table order, its CommandText is the table name the statements use.
  fw::TADOTable* StructureDataSet() const { return Structure_.get(); }
  fw::TADOTable* MakeStructure();
  // Closes and frees it (errors of the close ignored); the key read for it goes too.
  void DropStructure();
  // The statement command (none until first used); Command() makes it and binds it to the data
  // set's Connection and ConnectionString.
  fw::TADOCommand* StatementCommand() const { return Command_.get(); }
  fw::TADOCommand* Command();
  // First column of the first row of Sql on the statement command as text (empty without rows).
  // Raises on errors.
  std::string Scalar(const std::string& Sql);

  // ---- the state of the current post (read by the owner's DoAfterPost) ----
  fw::TDataSetState PostState() const { return PostState_; }
  // True while or after the record was written by the write-back's own statement.
  bool PostedBySql() const { return PostedBySql_; }
  // MySQL: the marker written into NVX_dummy of a new record; empty otherwise.
  const std::string& InsertMarker() const { return InsertMarker_; }
  // The record number before the post (the query's).
  int SavedRecNo() const { return SavedRecNo_; }
  // The new record is shown with its marker: the marker is done, and the post counts as an edit.
  void MarkerShown();

  // ---- the steps of a post and a delete ----
  // DoBeforePost's state part: PostState, PostedBySql := false, the MySQL insert marker in
  // NVX_dummy, the record number RecNo. Remembers NVX_dummy and NVX_CHANGE_LOG first, so that a
  // failed post gives back exactly what the user left in the record.
  void BeforePost(TProviderKind Kind, int RecNo = 0);
  // The post-error step for LayerError, the error of the layer's own post. A row another user
  // changed meanwhile (ERowChanged) and a lost connection (EConnectionLost, where the write may
  // have happened) fail the post at once. Otherwise the record of the data set's insert or edit
  // is written with an INSERT or UPDATE on the structure data set's table. Returns when the
  // record is written or there was nothing to write (PostedBySql false); the owner then sets
  // browse state. Otherwise the error is logged with its statement, the values BeforePost wrote
  // are put back and the error raised (ERowChanged, ENotUpdatable, EDatabaseError with
  // SaveFailedText); the data set stays in its state.
  void WriteRecord(const fw::Exception& LayerError, const TWritePost& Post);
  // Puts back the values BeforePost remembered (a post that failed).
  void RestoreBeforePostValues();
  // Deletes the current record's row of Table (by the table's key; on MySQL a record whose key
  // is still unknown by its insert marker). No row: ERowChanged; no key: ENotUpdatable.
  void DeleteRecord(TProviderKind Kind, const std::string& Table);
  // The fields ("A;B") and values that find the current record again after a requery: the key of
  // Table when the catalog gives one, else the first field.
  struct TRecordPlace {
    std::string Fields;
    fw::Variant Values;
    // Locate on D; false when no record holds the values.
    bool LocateIn(fw::TDataSet& D) const;
  };
  TRecordPlace PlaceOfCurrent(const std::string& Table);

 private:
  template <class TError>
  [[noreturn]] void FailPost(const TError& Error);
  // The steps of WriteRecord.
  void RefuseAfterLayerError(const fw::Exception& LayerError);
  const fw::TFieldDefs& TableColumns();
  // The field of a column of Table; nullptr for a column the data set leaves out, a failed post
  // when it must have it.
  fw::TField* FieldOfColumn(const std::string& Column, const std::string& Table);
  void WriteInsert(const TWritePost& Post);
  void WriteUpdate(const TWritePost& Post);
  // The key of Table from the catalog (kept until the structure is dropped or names another
  // table); the key values of the current record as read (Old) or as they are.
  const fw::ado::TRowKey& RowKey(const std::string& Table);
  std::vector<fw::ado::TBindValue> KeyValues(const fw::ado::TRowKey& Key, bool Old, const std::string& Lead);
  fw::ado::TProvider& StatementProvider();

  fw::TCustomADODataSet& DataSet_;  // the owner
  TWriteBackOptions Options_;
  std::unique_ptr<fw::TADOTable> Structure_;
  std::unique_ptr<fw::TADOCommand> Command_;
  fw::TDataSetState PostState_ = fw::dsInactive;
  bool PostedBySql_ = false;
  std::string InsertMarker_;
  int SavedRecNo_ = 0;
  std::vector<std::pair<std::string, fw::Variant>> Saved_;  // field name, value before the post
  std::string KeyTable_;                                    // the table RowKey_ belongs to
  fw::ado::TRowKey RowKey_;
};

}  // namespace NVXQuery
