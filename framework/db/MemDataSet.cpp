/*
 * Keeps a data set's records in the inherited row store, with optional handlers run ahead of the
 * inherited post and delete and as the whole of a refresh.
 */
#include "framework/db/MemDataSet.h"

namespace fw {

TMemDataSet::TMemDataSet(TComponent* Owner) : TDataSet(Owner) {}

void TMemDataSet::AddField(std::string Name, TFieldType DataType, int Size, bool Required) {
  CheckInactive();
  FieldDefs.Add(std::move(Name), DataType, Size, Required);
}

// Also works while closed: the row is stored, and only an open set gets RowsChanged.
void TMemDataSet::AddRow(std::vector<Variant> Values) {
  AppendRow(Values);
  if (Active()) RowsChanged();
}

void TMemDataSet::ClearData() {
  ClearRows();
  if (Active()) RowsChanged();
}

int TMemDataSet::StoredRowCount() const { return Rows().Count(); }

std::vector<Variant> TMemDataSet::StoredRow(int Index) const {
  std::vector<Variant> R;
  Rows().Decode(Index, FieldDefs.Count(), R);
  return R;
}

int TMemDataSet::RecNo() const {
  if (!ReportsRecNo && Active()) return -1;
  return TDataSet::RecNo();
}

void TMemDataSet::InternalOpen() {}

void TMemDataSet::InternalClose() {}

// The count rises first, so a post whose handler raises is still counted, though the inherited
// post is then not reached.
void TMemDataSet::InternalPost() {
  ++PostCalls;
  if (OnInternalPost) OnInternalPost(this);
  TDataSet::InternalPost();
}

void TMemDataSet::InternalDelete() {
  if (OnInternalDelete) OnInternalDelete(this);
  TDataSet::InternalDelete();
}

void TMemDataSet::InternalRefresh() {
  if (OnRequery) OnRequery(this);
}

// OnRequery fires here and on a plain refresh, but only this path counts.
void TMemDataSet::InternalRequery() {
  ++RequeryCalls;
  InternalRefresh();
}

}  // namespace fw
