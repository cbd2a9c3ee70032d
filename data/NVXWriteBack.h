#pragma once
// The write-back shared by table and query: the change-log text kept in a record's NVX_CHANGE_LOG
// column, the insert marker of MySQL inserts, and the INSERT, UPDATE and DELETE statements that the
// components run themselves when the provider cannot update a joined result. The texts are pure
// functions over their inputs; TWriteBack (at the end) runs them on a data set for both the table
// and the query.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/NVXSqlText.h"
#include "framework/core/DateTime.h"
#include "framework/core/Variant.h"
#include "framework/db/DataSet.h"

namespace fw {
class TCustomADODataSet;
class TADOTable;
class TADOCommand;
class TField;
}  // namespace fw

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
TIdentQuotes IdentQuotes(TProviderKind ProviderKind);

// "INSERT INTO " + OQ + Table + CQ + " (" + Cols + ") VALUES (" + Vals + ")".
std::string InsertStatement(TProviderKind ProviderKind, std::string_view Table, std::string_view Cols,
                            std::string_view Vals);
// "UPDATE " + OQ + Table + CQ + " SET " + Sets + " WHERE " + KeyName + "=" + KeyLiteral.
std::string UpdateStatement(TProviderKind ProviderKind, std::string_view Table, std::string_view Sets,
                            std::string_view KeyName, std::string_view KeyLiteral);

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
// The error of an UPDATE or DELETE that found no row.
extern const char* const RowChangedMeanwhileText;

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
  TProviderKind Kind = pkUndetected;  // TProviderKind
  bool ExplicitKey = false;
  int Tag = 0;
  // The table's overflow recovery after a failed UPDATE: true when it saved the record.
  std::function<bool(const fw::Exception& E, const std::string& Statement)> Recover;
};

// The write-back of one data set (a table or a query): its statement command and structure data
// set, the state of the current post, and the statements that write a record the provider could
// not post. A post it cannot write fails: the data set keeps its state and the user's values.
class TWriteBack {
 public:
  TWriteBack(fw::TCustomADODataSet& DataSet, TWriteBackOptions Options);
  ~TWriteBack();
  TWriteBack(const TWriteBack&) = delete;
  TWriteBack& operator=(const TWriteBack&) = delete;

  // Owned, created on first use. The structure data set's FieldDefs are the underlying table's
  // columns in table order; its CommandText is the table name the statements use.
  fw::TADOTable* StructureDataSet = nullptr;
  fw::TADOCommand* StatementCommand = nullptr;
  // Captured by BeforePost, read by the post-error step and the owner's DoAfterPost.
  fw::TDataSetState PostState = fw::dsInactive;
  bool PostedBySql = false;
  std::string InsertMarker;
  int SavedRecNo = 0;

  // The structure data set (created when missing) and its disposal.
  fw::TADOTable* Structure();
  void DropStructure();
  // The statement command, bound to the data set's Connection and ConnectionString.
  fw::TADOCommand* Command();
  // Runs Sql on the statement command; returns the rows it changed. Raises on errors.
  long long Execute(const std::string& Sql);
  // First column of the first row of Sql as text (empty without rows). Raises on errors.
  std::string Scalar(const std::string& Sql);
  // Runs an UPDATE or DELETE of exactly the current record: no row raises
  // RowChangedMeanwhileText. RowCheck (may be empty) counts the rows the statement's condition
  // finds; MySQL reports a row that already held the values as unchanged, so it is asked then.
  void ExecuteForRow(const std::string& Sql, TProviderKind Kind, const std::string& RowCheck);

  // DoBeforePost's state part: PostState, PostedBySql := false, the MySQL insert marker in
  // NVX_dummy. Remembers NVX_dummy and NVX_CHANGE_LOG first, so that a failed post gives back
  // exactly what the user left in the record.
  void BeforePost(TProviderKind Kind);
  // The post-error step: writes the record of the data set's insert or edit with an INSERT or
  // UPDATE on the structure data set's table (the UPDATE finds its row by the key's old value).
  // Returns when the record is written or there was nothing to write (PostedBySql false); the
  // owner then sets browse state. Otherwise the error is logged with its statement, the values
  // BeforePost wrote are put back and EDatabaseError raised; the data set stays in its state.
  void WriteRecord(const TWritePost& Post);
  // Puts back the values BeforePost remembered (a post that failed).
  void RestoreBeforePostValues();

 private:
  [[noreturn]] void FailPost(const std::string& Message);

  fw::TCustomADODataSet& DataSet_;
  TWriteBackOptions Options_;
  std::vector<std::pair<std::string, fw::Variant>> Saved_;  // field name, value before the post
};

}  // namespace NVXQuery
