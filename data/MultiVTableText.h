#pragma once
// The multi-table view's SQL texts as pure functions over the slot settings and field names: view
// names, the slots' join conditions, joins and display columns, the joined SELECT and the CREATE
// VIEW statement. TMultiVirTable (MultiVTable.h) feeds them from its open data sets.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/NVXProviderKind.h"

namespace MultiVTable {

constexpr int SlotCount = 9;

// The owner's name without its trailing "1" to "9" and "_" characters; a trailing 0 ends the
// removal (Form12 gives Form, Form_2 gives Form, Form10 stays Form10).
std::string ViewBaseNameOf(std::string_view OwnerName);
// ViewBaseNameOf(OwnerName) + "_" + ComponentName.
std::string ViewNameOf(std::string_view OwnerName, std::string_view ComponentName);
// "SELECT * FROM [" + ViewName + "]".
std::string ViewSelectText(std::string_view ViewName);

// The parts of a slot's join condition "LookupColumn=MainColumn[>>extra SQL]".
struct TMasterCondition {
  std::string LookupCol;  // upper-cased text before the first "="; empty without "="
  std::string MainCol;    // upper-cased, at most 200 characters after that "=" (the whole text without "=")
  std::string Extra;      // text after the first ">>" (slots 2 to 9 only); appended to the ON condition
};
// Splits XMasterFields of slot Slot (1 to 9). Slot 1 knows no extra SQL: a ">>" there stays part of
// the main column text.
TMasterCondition SplitMasterFields(std::string_view MasterFields, int Slot);

// 0-based position of the first name whose upper-cased form equals UpperName; 0 when none does.
int FieldPositionOf(const std::vector<std::string>& FieldNames, std::string_view UpperName);

// True when the first line, trimmed, is "*" (all columns of the lookup table).
bool IsAllFieldsList(const std::vector<std::string>& DisFields);

// "[" + Prefix + "]" when the prefix is not empty, else "[" + LookupTableName + "]".
std::string SlotAlias(std::string_view Prefix, std::string_view LookupTableName);
// " LEFT OUTER JOIN [L] Alias ON [Main].[MainField]=Alias.[LookupField]", followed by " " + Extra
// when Extra is not empty.
std::string SlotJoinText(std::string_view MainName, std::string_view LookupTableName, std::string_view Alias,
                         std::string_view MainField, std::string_view LookupField, std::string_view Extra);
// Alias + ".[" + D + "]" for every display column D, each followed by " AS [" + Prefix + D + "]"
// when Prefix is not empty, joined by ", ".
std::string SlotColumnText(std::string_view Alias, std::string_view Prefix, const std::vector<std::string>& DisFields);

// What a slot contributes to the joined SELECT; a slot with an empty Join does not count.
struct TSlotText {
  std::string Join;
  std::string Columns;
};

// The settings and field names one slot's join is built from.
struct TSlotSettings {
  int Slot = 1;                               // 1 to 9
  std::string LookupTableName;                // BaseTableName of the lookup table
  std::string Prefix;                         // XTableFieldName
  std::vector<std::string> DisFields;         // XDisFields; a first line "*" stands for all columns
  std::string MasterFields;                   // XMasterFields
  std::vector<std::string> LookupFieldNames;  // field names of the open lookup table, in order
};
// The result of one slot's join: the field positions of the join columns, the display list (with
// "*" expanded) and the texts.
struct TSlotJoin {
  int MainFieldIndex = 0;
  int LookupFieldIndex = 0;
  std::vector<std::string> DisFields;
  TSlotText Text;
};
// Builds the join of one slot over the main table's field names. Raises fw::Exception when a
// join column position lies outside its field list (an empty field list).
TSlotJoin BuildSlotJoin(std::string_view MainName, const std::vector<std::string>& MainFieldNames,
                        const TSlotSettings& Settings);

struct TJoinSqlText {
  std::string SelectPart;  // "SELECT [Main].*" + per counting slot "," + CR + its columns
  std::string JoinSql;     // SelectPart + " " + CR + " FROM [Main]" + the join texts
};
// Assembles the joined SELECT from the slots in order; slots with an empty join are left out.
TJoinSqlText AssembleJoinSql(std::string_view MainName, const std::vector<TSlotText>& Slots);

// The longest joined SELECT that is opened directly when no view is asked for.
constexpr std::size_t MaxDirectJoinLength = 2000;
// True when the joined SELECT is opened directly: (at most 2000 characters and no view asked for)
// or views are switched off.
bool UsesJoinedSelect(std::size_t JoinSqlLength, bool NVXUseView, bool NVXNOView);

// "CREATE VIEW " + "[dbo]." for SQL Server (provider kind 0) + "[" + ViewName + "] AS " + JoinSql.
std::string CreateViewStatement(std::string_view ViewName, std::string_view JoinSql,
                                NVXQuery::TProviderKind ProviderKind);
// The statement as it is executed: for MySQL (kind 2) every "[" and "]" becomes a backtick and
// every CR a blank; the other kinds unchanged.
std::string ProviderViewStatement(std::string_view Statement, NVXQuery::TProviderKind ProviderKind);

}  // namespace MultiVTable
