#pragma once
// The table's SQL texts as pure functions over its settings: table names, key column lists, row
// limits, the SELECT text of an open, range and master conditions, the single-record refresh text.
// TNVXTable (NVXTable.h) feeds them from its state.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace NVXQuery {

// The table name without a ".DB" suffix: when the upper-cased name contains ".DB" anywhere, the
// name less its last three characters (kunden.db gives kunden, x.dbf gives "x.").
std::string BaseTableNameOf(std::string_view TableName);
// Name with its first ".db" (any case) removed; used to compare a structure data set's name.
std::string WithoutFirstDb(std::string_view Name);

// Steps 4 and 5 of IndexFieldList: ";" becomes ","; with Brackets each column in "[" "]" (unless
// the text already holds a "["), without Brackets every bracket removed. "A;B" gives "[A],[B]".
std::string FormatIndexFields(std::string Fields, bool Brackets);

// The table's row-limit rewrite of C (ApplyMaxRecords): MySQL drops a " limit " clause and appends
// " LIMIT " + N when N > 0; the other kinds write "SELECT TOP N " (or "SELECT ") in place of the
// keyword and an existing TOP clause before " from ". Texts without "select" stay unchanged.
std::string ApplyMaxRecordsText(std::string_view C, long long MaxRecords, int ProviderKind);
// MaxRecordsText: the same rewrite with limit N, " limit " searched case-sensitively in S itself
// and " top " anywhere in the lower-cased text.
std::string MaxRecordsTextOf(std::string_view S, long long N, int ProviderKind);
// Step 10 of OpenTable: for MySQL brackets become backticks and the limit is applied unless the
// text holds " limit "; for the other kinds unless it holds " top ".
std::string ProviderSelectText(std::string_view C, long long MaxRecords, int ProviderKind);

// "[" + TableName + "]." when the lower-cased command text contains " join ", else empty.
std::string SelectQualifier(std::string_view CommandText, std::string_view TableName);
// " ORDER BY " + the bracketed key columns (each qualified by Q), or + OrderByOverride; empty for
// no key columns or the override "<<".
std::string OrderByText(std::string_view OrderFields, std::string_view Q, std::string_view OrderByOverride);

// The settings a SELECT text of OpenTable is built from.
struct TSelectParts {
  std::string TableName;        // the TableName property (its BaseTableName is used)
  std::string SelectOverride;   // complete SELECT replacing "SELECT * FROM " + table
  std::string SelectTableName;  // qualifier of key columns in joined overrides
  bool MasterLink = false;      // MasterFields not blank and a DataSource set
  std::string MasterFields;
  std::string MasterKey;        // first key column (IndexFieldList without brackets, cut at ",")
  std::string ExtraWhere;
  std::string ExtraWhereJoin = "AND";
  std::string OrderFields;      // IndexFieldList with brackets
  std::string OrderByOverride;
  int ProviderKind = -1;        // for the dialect translation of ExtraWhere
};
// Steps 9.3 to 9.6 of OpenTable: the SELECT text before the provider's rewrite.
std::string ComposeSelectText(const TSelectParts& P);

// The settings the key conditions of SetRange and ApplyMasterRange are built from.
struct TKeyConditionParts {
  std::string Keys;  // key columns separated by ";"
  std::string Q;     // qualifier of joined views ("[T]." or empty)
  std::string ArtList;
  bool SkipMandant = false;
  std::string ExtraWhere;
  std::string ExtraWhereJoin = "AND";
  int ProviderKind = -1;
  // FieldQuoteChar of a column and value text ("'" or empty); unset: "'" unless the value is NULL.
  std::function<std::string(const std::string& Column, const std::string& Value)> QuoteChar;
};
// W of SetRange: per key column an equality, pattern (DEL in the end value; "*" joins parts with
// AND, "~" with OR), BETWEEN or ART list condition, joined by " AND ", combined with ExtraWhere
// (a leading "<<" replaces the key conditions). Lo and Hi are ArgToSqlText texts; Hi entries
// missing count as NULL.
std::string RangeWhere(const TKeyConditionParts& P, const std::vector<std::string>& Lo,
                       const std::vector<std::string>& Hi);
// W of ApplyMasterRange: key = value conditions only; "<<" has no meaning. Values are escaped.
std::string MasterRangeWhere(const TKeyConditionParts& P, const std::vector<std::string>& Values);
// Every "=)" becomes " IS NULL)" and then every "=NULL" becomes " IS NULL".
std::string WithNullTests(std::string_view Sql);

// The settings of a whole range text (SetRange steps 4 to 8, ApplyMasterRange steps 1 to 4).
struct TRangeSelect {
  TSelectParts Select;         // TableName, SelectOverride, SelectTableName, OrderFields, OrderByOverride, ProviderKind
  TKeyConditionParts Keys;     // Q is taken from Select; ProviderKind too
  std::string FirstFieldName;  // the column compared when there are no key columns
};
// The SELECT text of SetRange. An error while building the key conditions is appended to *Err
// (" SETRANGE TEIL1:" + message) and the text goes on without a WHERE clause.
std::string RangeSelectText(const TRangeSelect& R, const std::vector<std::string>& Lo, const std::vector<std::string>& Hi,
                            std::string* Err = nullptr);
// The SELECT text of ApplyMasterRange for the escaped master values.
std::string MasterRangeSelectText(const TRangeSelect& R, const std::vector<std::string>& Values);

// The single-record text of RefreshTable: the command text cut before its WHERE (or ORDER BY)
// and " WHERE [F]=" (backticks for MySQL) + the escaped key, quoted when Quoted, else by the
// value rule.
std::string SingleRecordText(std::string_view CommandText, std::string_view FieldName, bool Quoted,
                             std::string_view EscapedKey, int ProviderKind);

}  // namespace NVXQuery
