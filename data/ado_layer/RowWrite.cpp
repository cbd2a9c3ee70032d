/*
 * Picks the columns that identify one row, builds the condition of an UPDATE or DELETE from them,
 * and runs the statement so that a lost row is noticed. TRowMatch gathers tests and their values
 * side by side; TRowWrite joins two of them, the key and the compared columns, behind its head.
 * ExecuteRowWrite trusts a non-zero row count and otherwise counts rows again to choose between
 * success and the two messages of ERowChanged.
 */
#include "data/ado_layer/RowWrite.h"

#include <algorithm>

#include "framework/core/Text.h"
#include "framework/db/DatabaseError.h"

namespace fw::ado {

namespace {

// First column of the first row of Sql as a number; 0 without rows.
long long CountOf(TProvider& P, const std::string& Sql, const std::vector<TBindValue>& Params) {
  auto C = P.Execute(Sql, Params);
  std::vector<Variant> Row;
  if (!C->Fetch(Row) || Row.empty() || Row[0].IsNullOrEmpty()) return 0;
  return Row[0].AsInt();
}

// Leaves out the AND when one side has no tests, so an empty Compared yields the key's condition
// alone.
std::string Joined(const TRowMatch& A, const TRowMatch& B) {
  if (A.Text.empty()) return B.Text;
  if (B.Text.empty()) return A.Text;
  return A.Text + " AND " + B.Text;
}

}  // namespace

TRowKey CatalogRowKey(TProvider& P, const std::string& Table) {
  TRowKey K;
  const std::vector<TColumnInfo> Columns = P.CatalogColumns(Table);
  for (const auto& C : Columns)
    if (C.InPrimaryKey) K.Columns.push_back(C.Name);
  // Columns marked as primary key settle the matter; the indexes are read only when there are
  // none.
  if (!K.Columns.empty()) return K;
  auto Required = [&](const std::string& Name) {
    return std::any_of(Columns.begin(), Columns.end(),
                       [&](const TColumnInfo& C) { return SameText(C.Name, Name) && C.Required; });
  };
  std::vector<std::string> Nullable;
  for (const auto& I : P.CatalogIndexes(Table)) {
    // An index over an expression has a column without a name; it finds no row by values.
    if (!(I.Primary || I.Unique) || I.Columns.empty() ||
        std::any_of(I.Columns.begin(), I.Columns.end(), [](const std::string& C) { return C.empty(); }))
      continue;
    if (I.Primary || std::all_of(I.Columns.begin(), I.Columns.end(), Required)) {
      K.Columns = I.Columns;
      return K;
    }
    // Only the first unique index with a nullable column is kept. The loop goes on, because a
    // later index may be primary or have only required columns and then wins.
    if (Nullable.empty()) Nullable = I.Columns;
  }
  if (!Nullable.empty()) {
    K.Columns = Nullable;
    K.MayBeNull = true;
  }
  return K;
}

std::string NoRowKeyReason(const std::string& Table) {
  return "die Tabelle " + Table +
         " hat weder einen Prim\xE4rschl\xFCssel noch einen eindeutigen Index, der Datensatz w\xE4re nicht "
         "eindeutig zu finden.";
}

void TRowMatch::Add(const std::string& Quoted, const std::string& Column, const Variant& Value, TFieldType Type) {
  if (!Text.empty()) Text += " AND ";
  if (Value.IsNullOrEmpty()) {
    // In SQL a comparison with NULL is never true, hence IS NULL. This test has no marker, so it
    // must not add a parameter either.
    Text += Quoted + " IS NULL";
    return;
  }
  Text += Quoted + "=?";
  Params.push_back({Column, Value, Type});
}

bool UnchangedIsStricter(TFieldType Type, TDialect Dialect) {
  return (Type == ftString || Type == ftFixedChar || Type == ftWideString) &&
         (Dialect == TDialect::Jet || Dialect == TDialect::MySql);
}

void TRowMatch::AddUnchanged(const std::string& Quoted, const std::string& Column, const Variant& Value,
                             TFieldType Type, TDialect Dialect) {
  if (!UnchangedIsStricter(Type, Dialect) || Value.IsNullOrEmpty()) {
    Add(Quoted, Column, Value, Type);
    return;
  }
  if (!this->Text.empty()) this->Text += " AND ";
  if (Dialect == TDialect::Jet) {
    // Text columns are created without regard to case; the explicit collation of the value wins.
    this->Text += Quoted + "=? COLLATE BINARY";
  } else {
    // Both sides in one character set under its binary collation; the appended character keeps
    // trailing blanks from being padded away.
    const auto Exact = [](const std::string& Operand) {
      // The value 'a' becomes 'a.' and 'a ' becomes 'a .', which differ even under a collation
      // that ignores trailing blanks.
      return "CONVERT(CONCAT(" + Operand + ",'.') USING utf8mb4) COLLATE utf8mb4_bin";
    };
    this->Text += Exact(Quoted) + "=" + Exact("?");
  }
  Params.push_back({Column, Value, Type});
}

bool ValueChanged(const Variant& Old, const Variant& New) {
  if (Old.IsNullOrEmpty() || New.IsNullOrEmpty()) return Old.IsNullOrEmpty() != New.IsNullOrEmpty();
  return !(Old == New) || VarToStr(Old) != VarToStr(New);
}

std::string TRowWrite::Sql() const { return Head + " WHERE " + Joined(Key, Compared); }

std::vector<TBindValue> TRowWrite::Params() const {
  // Markers are matched by position, so this order must stay that of Sql(): head, key, compared.
  std::vector<TBindValue> R = HeadParams;
  R.insert(R.end(), Key.Params.begin(), Key.Params.end());
  R.insert(R.end(), Compared.Params.begin(), Compared.Params.end());
  return R;
}

void ExecuteRowWrite(TProvider& P, const TRowWrite& W) {
  if (P.Execute(W.Sql(), W.Params())->RowsAffected() != 0) return;
  const std::string From = "SELECT COUNT(*) FROM " + P.QuoteName(W.Table) + " WHERE ";
  if (P.Dialect() == TDialect::MySql) {
    // The values of the head are left out, because the SELECT has only the markers of the
    // condition.
    std::vector<TBindValue> Found = W.Key.Params;
    Found.insert(Found.end(), W.Compared.Params.begin(), W.Compared.Params.end());
    if (CountOf(P, From + Joined(W.Key, W.Compared), Found) > 0) return;
  }
  // Without compared tests the statement already searched by the key alone and found nothing, so
  // no second count is needed and the row is reported as changed or deleted.
  const bool KeyHeld = !W.Compared.Text.empty() && CountOf(P, From + W.Key.Text, W.Key.Params) > 0;
  throw ERowChanged(KeyHeld ? RowChangedByOtherUserText : RowChangedOrDeletedText, !KeyHeld);
}

}  // namespace fw::ado
