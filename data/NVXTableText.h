#pragma once
// The table's SQL texts as pure functions over its settings: table names, key column lists, row
// limits, the SELECT text of an open, range and master conditions, the single-record refresh text.
// TNVXTable (NVXTable.h) feeds them from its state.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/NVXProviderKind.h"
#include "framework/db/SqlLexer.h"

namespace NVXQuery {

// The name that follows the first FROM of a SQL text (outside literals and comments, at bracket
// depth 0 when there is one there, after any white space, past opening parentheses): a word, a
// bracketed or backticked name, or a dotted name of these. Empty when nothing but white space
// follows the name. Without FROM the text from character FallbackStart on up to its first blank.
std::string FromTableNameOf(std::string_view Sql, TProviderKind ProviderKind, int FallbackStart);

// The table name without a ".DB" suffix: when the upper-cased name contains ".DB" anywhere, the
// name less its last three characters (kunden.db gives kunden, x.dbf gives "x.").
std::string BaseTableNameOf(std::string_view TableName);
// Name with its first ".db" (any case) removed; used to compare a structure data set's name.
std::string WithoutFirstDb(std::string_view Name);

// The column list of IndexFieldList in its final form: ";" becomes ","; with Brackets each column
// in "[" "]" (unless the text already holds a "["), without Brackets every bracket removed. "A;B"
// gives "[A],[B]".
std::string FormatIndexFields(std::string Fields, bool Brackets);

// The row-limit rewrite (ApplyMaxRecords). Keywords count outside literals and comments, at
// bracket depth 0 and after any white space. MySQL drops a LIMIT clause (and what follows it) and
// appends " LIMIT " + N when N > 0; the other kinds write "SELECT TOP N " (or "SELECT ") in place
// of the keyword, of an existing TOP n between SELECT and FROM and of the white space after them.
// Texts without a SELECT stay unchanged; with QueryRule the text must begin with it.
std::string RowLimitText(std::string_view C, long long N, TProviderKind ProviderKind, bool QueryRule);
// The table's rewrite of its command text (RowLimitText, SELECT anywhere at depth 0).
std::string ApplyMaxRecordsText(std::string_view C, long long MaxRecords, TProviderKind ProviderKind);
// True when C holds a row limit of its own: a LIMIT clause for MySQL, a TOP between SELECT and
// FROM for the other kinds.
bool HasRowLimit(std::string_view C, TProviderKind ProviderKind);
// The provider's form of OpenTable's SELECT: for MySQL bracketed names become backticked ones and
// the limit is applied unless the text holds a LIMIT; for the other kinds unless it holds a TOP.
std::string ProviderSelectText(std::string_view C, long long MaxRecords, TProviderKind ProviderKind);

// True when the lower-cased text contains " join ": a joined result, which the components write
// back with statements of their own.
bool HasJoinText(std::string_view Sql);
// "[" + TableName + "]." when the command text has a join (HasJoinText), else empty.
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
  std::string MasterKey;  // first key column (IndexFieldList without brackets, cut at ",")
  std::string ExtraWhere;
  std::string ExtraWhereJoin = "AND";
  std::string OrderFields;  // IndexFieldList with brackets
  std::string OrderByOverride;
  TProviderKind ProviderKind = pkUndetected;  // for the dialect translation of ExtraWhere
};
// OpenTable's SELECT text from its parts (columns, table, joins, conditions, order), before the
// provider's rewrite.
std::string ComposeSelectText(const TSelectParts& P);

// The settings the key conditions of SetRange and ApplyMasterRange are built from.
struct TKeyConditionParts {
  std::string Keys;  // key columns separated by ";"
  std::string Q;     // qualifier of joined views ("[T]." or empty)
  std::string ArtList;
  bool SkipMandant = false;
  std::string ExtraWhere;
  std::string ExtraWhereJoin = "AND";
  TProviderKind ProviderKind = pkUndetected;
  // FieldQuoteChar of a column and value text ("'" or empty); unset: "'" unless the value is NULL.
  std::function<std::string(const std::string& Column, const std::string& Value)> QuoteChar;
  // False for a column known to hold no dates or times: its values are compared as the texts they
  // are. Values of the other columns go through NormalizeDateText. Unset: every column may hold dates.
  std::function<bool(const std::string& Column)> MayHoldDates;
};
// W of SetRange: per key column an equality, pattern (DEL in the end value; "*" joins parts with
// AND, "~" with OR), BETWEEN or ART list condition, joined by " AND ", combined with ExtraWhere
// (a leading "<<" replaces the key conditions). Lo and Hi are ArgToSqlText texts; Hi entries
// missing count as NULL. Values of date columns are normalised (NormalizeDateText); a number
// written bare keeps a decimal point ("1,5" of a numeric column is written 1.5).
std::string RangeWhere(const TKeyConditionParts& P, const std::vector<std::string>& Lo,
                       const std::vector<std::string>& Hi);
// W of ApplyMasterRange: key = value conditions only; "<<" has no meaning. Values are escaped.
std::string MasterRangeWhere(const TKeyConditionParts& P, const std::vector<std::string>& Values);
// Outside literals, names and comments of the dialect: an "=" directly before ")" or before the
// word NULL (an empty or NULL key value) becomes " IS NULL" ("=)" gives " IS NULL)"). "<=", ">="
// and "!=" are left alone.
std::string WithNullTests(std::string_view Sql, TProviderKind ProviderKind = pkUndetected);

// The settings of a whole range text: the SELECT of SetRange and of ApplyMasterRange with its key
// conditions and order.
struct TRangeSelect {
  TSelectParts Select;         // TableName, SelectOverride, SelectTableName, OrderFields, OrderByOverride, ProviderKind
  TKeyConditionParts Keys;     // Q is taken from Select; ProviderKind too
  std::string FirstFieldName;  // the column compared when there are no key columns
};
// The SELECT text of SetRange. An error while building the key conditions is appended to *Err
// (" SETRANGE TEIL1:" + message) and the text goes on without a WHERE clause.
std::string RangeSelectText(const TRangeSelect& R, const std::vector<std::string>& Lo,
                            const std::vector<std::string>& Hi, std::string* Err = nullptr);
// The SELECT text of ApplyMasterRange for the escaped master values.
std::string MasterRangeSelectText(const TRangeSelect& R, const std::vector<std::string>& Values);

// S cut before its first WHERE, or, when it has none, before its first ORDER BY (if any);
// OrderByOnly cuts only before ORDER BY. The keywords count outside the literals and comments of
// provider Kind's dialect, at bracket depth 0 (a column SOMEWHERE or a literal 'where' is no cut).
std::string CutBeforeWhere(std::string_view S, TProviderKind ProviderKind, bool OrderByOnly = false);

// The single-record text of RefreshTable: the command text cut before its WHERE (or else its
// ORDER BY, or else its LIMIT; keywords outside literals and comments, at depth 0) and
// " WHERE [F]=" (backticks for MySQL) + the key's complete SQL literal (FieldToSqlLiteral).
std::string SingleRecordText(std::string_view CommandText, std::string_view FieldName, std::string_view KeyLiteral,
                             TProviderKind ProviderKind);

}  // namespace NVXQuery
