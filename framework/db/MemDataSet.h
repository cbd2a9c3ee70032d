#pragma once
// TMemDataSet: a data set whose records live only in memory, for tests and small lists. Field
// definitions and records are given before opening (AddField, AddRow) and stay across Close and
// Open; edits, inserts and deletes change them. Hooks let a test stand in for a database: a failing
// post, parameters and a requery for master/detail, a cursor that does not count its rows.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Variant.h"
#include "framework/db/DataSet.h"
#include "framework/db/Params.h"

namespace fw {

class TMemDataSet : public TDataSet {
 public:
  explicit TMemDataSet(TComponent* Owner);

  // A column (data set closed). Values of AddRow follow the order of the columns.
  void AddField(std::string Name, TFieldType DataType, int Size = 0, bool Required = false);
  // A record at the end; works open (shown at once) and closed. Values are taken as they are.
  void AddRow(std::vector<Variant> Values);
  // Drops every record (open or closed).
  void ClearData();
  // Records held, filter ignored.
  int StoredRowCount() const;
  std::vector<Variant> StoredRow(int Index) const;

  // Parameters of the data set (the master link's own handling fills them).
  TParams Parameters;
  TParams* GetParameters() override { return &Parameters; }

  // Called by InternalPost before the record is stored; raise to make the post fail.
  std::function<void(TMemDataSet* Sender)> OnInternalPost;
  // Called by InternalDelete before the record is dropped; raise to make the delete fail.
  std::function<void(TMemDataSet* Sender)> OnInternalDelete;
  // Called by InternalRequery (master changes, Refresh); it may ClearData and AddRow.
  std::function<void(TMemDataSet* Sender)> OnRequery;
  // False: RecNo reports -1 (a cursor that does not count its rows).
  bool ReportsRecNo = true;
  int RecNo() const override;

  // Counts of calls, for tests of the framework's steps.
  int PostCalls = 0;
  int RequeryCalls = 0;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  void InternalRequery() override;
};

}  // namespace fw
