#pragma once
// Compact storage of fetched records: each record is one byte string holding its values one after
// the other (a kind byte, then the value: variable-length integers, 8-byte doubles, texts with
// their length). A record therefore costs little more than its text size.
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Variant.h"

namespace fw {

class TRowStore {
 public:
  int Count() const { return static_cast<int>(Rows_.size()); }
  void Clear() {
    Rows_.clear();
    ++Version_;
  }
  void Reserve(int N) { Rows_.reserve(static_cast<size_t>(N)); }

  // Arrays are stored as Null (records hold scalar values only).
  void Append(const std::vector<Variant>& Values);
  void Insert(int At, const std::vector<Variant>& Values);
  void Replace(int Row, const std::vector<Variant>& Values);
  void Delete(int Row);

  // Value of one column; Null when the record has fewer columns.
  Variant Value(int Row, int Column) const;
  // All values of a record, padded with Null to Columns.
  void Decode(int Row, int Columns, std::vector<Variant>& Out) const;
  // Bytes the records take on the heap (string objects, their buffers with the allocator's
  // rounding and header), for memory checks.
  size_t ByteSize() const;
  // Counts every change of the records (append, insert, replace, delete, clear); what was derived
  // from the records at one version is stale at any other.
  unsigned long long Version() const { return Version_; }

  static std::string Encode(const std::vector<Variant>& Values);
  static Variant ValueAt(std::string_view Row, int Column);

 private:
  std::vector<std::string> Rows_;
  unsigned long long Version_ = 0;
};

}  // namespace fw
