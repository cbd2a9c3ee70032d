#pragma once
// Writing one row of a table: which columns find exactly that row (the catalog's key), the
// condition of an UPDATE or DELETE with its values bound as parameters, and running it so that a
// row that another user changed or deleted meanwhile is reported (ERowChanged) and never
// overwritten. Used by the layer's own post and by the components' write-back.
#include <string>
#include <vector>

#include "data/ado_layer/Provider.h"

namespace fw::ado {

// The columns that find exactly one row of a table: its primary key, else a unique index whose
// columns are all NOT NULL, else another unique index (MayBeNull: a row whose key holds NULL is
// not found by it alone). Columns is empty when the table has none of them.
struct TRowKey {
  std::vector<std::string> Columns;
  bool MayBeNull = false;
};
// Reads the key of Table from the catalog; raises what the catalog raises.
TRowKey CatalogRowKey(TProvider& P, const std::string& Table);
// Why a row of a table without such a key cannot be written: "die Tabelle T hat weder ...".
std::string NoRowKeyReason(const std::string& Table);

// A condition of column tests joined by AND, its values as parameters: a NULL value tests IS NULL.
struct TRowMatch {
  std::string Text;  // e.g. "[A]=? AND [B] IS NULL"; empty without tests
  std::vector<TBindValue> Params;
  // Appends the test of Column, written as Quoted, under the column's own comparison rules.
  void Add(const std::string& Quoted, const std::string& Column, const Variant& Value, TFieldType Type);
  // Appends the test that Column still holds exactly Value: a text compares character for
  // character, so that a change of case or of trailing blanks counts, which the databases'
  // usual text comparisons ignore.
  void AddUnchanged(const std::string& Quoted, const std::string& Column, const Variant& Value, TFieldType Type,
                    TDialect Dialect);
};

// Whether AddUnchanged tests a column of Type more strictly than Add does: texts on SQLite and
// MariaDB. A key column the UPDATE changes is then tested both ways, the plain test finding the
// row by its index.
bool UnchangedIsStricter(TFieldType Type, TDialect Dialect);

// Whether an edit changed a value: NULL against a value, or values that differ as values or as
// texts (a time that differs in its milliseconds only counts).
bool ValueChanged(const Variant& Old, const Variant& New);

// An UPDATE or DELETE of one row.
struct TRowWrite {
  std::string Table;
  // The statement up to its condition ("UPDATE [T] SET [A]=?" or "DELETE FROM [T]") and the
  // values of its markers.
  std::string Head;
  std::vector<TBindValue> HeadParams;
  // The row's key as the record was read, and the further tests of the condition (the columns
  // the UPDATE changes, as they were read).
  TRowMatch Key;
  TRowMatch Compared;

  // Head + " WHERE " + the key and the compared tests; the parameters in the same order.
  std::string Sql() const;
  std::vector<TBindValue> Params() const;
};

// Runs W on P. When it changes no row: MySQL counts only rows whose values changed, so a row the
// condition finds counts as written; otherwise ERowChanged, with RowChangedByOtherUserText when a
// row still holds the key and RowChangedOrDeletedText when none does.
void ExecuteRowWrite(TProvider& P, const TRowWrite& W);

}  // namespace fw::ado
