#pragma once
// The write-back shared by table and query: the change-log text kept in a record's NVX_CHANGE_LOG
// column, the insert marker of MySQL inserts, and the INSERT, UPDATE and DELETE statements that the
// components run themselves when the provider cannot update a joined result. The texts are pure
// functions over their inputs; the steps that run them on a data set sit in the table
// (NVXTable.cpp) and in the query's hooks.
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/DateTime.h"

namespace fw {
class TDataSet;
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
TIdentQuotes IdentQuotes(int ProviderKind);

// "INSERT INTO " + OQ + Table + CQ + " (" + Cols + ") VALUES (" + Vals + ")".
std::string InsertStatement(int ProviderKind, std::string_view Table, std::string_view Cols, std::string_view Vals);
// "UPDATE " + OQ + Table + CQ + " SET " + Sets + " WHERE " + KeyName + "=" + KeyLiteral.
std::string UpdateStatement(int ProviderKind, std::string_view Table, std::string_view Sets, std::string_view KeyName,
                            std::string_view KeyLiteral);

// Text of a value written without quotes by the value rule: bare when it is empty, NULL or a number
// (optional minus, digits, optionally a point and digits); any other text between single quotes.
std::string BareValueText(std::string_view V);
// True for an optional minus, digits and optionally a point with further digits.
bool IsPlainNumber(std::string_view V);

// S with every bracketed name written with backticks, outside MySQL's literals and comments (a
// doubled quote and a backslash-escaped character stay inside the literal), so that values
// written into a statement reach the database unchanged (BracketNamesToBackticks).
std::string BracketsToBackticks(std::string_view S);
std::string BracketsToBackticksOutsideLiterals(std::string_view S);

// S cut before the first "where" of its lower-cased form, or, when it has none, before the first
// "order by" (if any); OrderByOnly cuts only before "order by".
std::string CutBeforeWhere(std::string_view S, bool OrderByOnly = false);

// The table name of a query's DELETE: the name after the first FROM (FromTableNameOf, read with the
// literal rules of CurrentProviderKind); empty when nothing follows the name.
std::string DeleteTableNameOf(std::string_view SqlText);

}  // namespace NVXQuery
