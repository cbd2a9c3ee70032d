#pragma once
// TLocateIndex: a hash index over the visible records of a data set for one list of search
// columns, so that repeated Locate and Lookup calls on the same fields need not scan every record.
//
// The index maps a normalised key (the columns' values as the search compares them: texts with
// ASCII letters folded when searching case-insensitively, other types converted to the column's
// type) to the first visible record holding it. It is tied to the row store's version and the
// data set's count of changes to the visible rows; any change makes it stale, and the data set
// then drops it. Partial keys, and records holding values whose comparison the index cannot
// reproduce exactly (e.g. a date in a text column, whose text depends on the format settings),
// are left to the scan.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Variant.h"
#include "framework/db/Field.h"
#include "framework/db/RowStore.h"

namespace fw {

class TLocateIndex {
 public:
  // The search the index answers.
  struct TKeyShape {
    std::vector<int> Columns;
    std::vector<TFieldType> Types;
    bool CaseInsensitive = false;
    bool operator==(const TKeyShape& O) const = default;
  };

  enum class TKeyResult {
    Ok,       // the key was written
    NoMatch,  // no record can match it (a text that is no value of the column's type, NaN)
    Inexact,  // the index cannot answer it exactly; the caller scans
  };

  // The normalised key of a search (Keys: one value per column, extra values ignored).
  static TKeyResult SearchKey(const TKeyShape& Shape, const std::vector<Variant>& Keys, std::string& Out);
  // The normalised key of one stored record.
  static TKeyResult RowKey(const TKeyShape& Shape, const TRowStore& Rows, int Row, std::string& Out);

  // Forgets any built index and starts tracking Shape over the given row set.
  void Reset(const TKeyShape& Shape, unsigned long long RowsVersion, unsigned long long VisibleVersion);
  // True when the last Reset was for this search over this row set.
  bool Tracks(const TKeyShape& Shape, unsigned long long RowsVersion, unsigned long long VisibleVersion) const {
    return Shape_ == Shape && RowsVersion_ == RowsVersion && VisibleVersion_ == VisibleVersion;
  }
  bool Built() const { return Built_; }
  // The records hold a value the index cannot key exactly; searches on this row set scan.
  bool Unusable() const { return Unusable_; }

  // Builds the index over the Count visible records; Visible maps a visible index to its row
  // (nullptr: visible index = row). False (and Unusable) when a record cannot be keyed exactly.
  bool Build(const TRowStore& Rows, const int* Visible, int Count);
  // The visible index of the first record with Key; -1 when none. Needs Built().
  int Find(const std::string& Key, const TRowStore& Rows, const int* Visible) const;

  // Bytes the index holds on the heap.
  size_t ByteSize() const { return Slots_.capacity() * sizeof(std::uint64_t); }

 private:
  TKeyShape Shape_;
  unsigned long long RowsVersion_ = 0;
  unsigned long long VisibleVersion_ = 0;
  bool Built_ = false;
  bool Unusable_ = false;
  // Open addressing with linear probing: 0 is a free slot, otherwise the key hash's upper 32 bits
  // and the record's visible index + 1. Keys with equal hashes are told apart by their rows' keys.
  std::vector<std::uint64_t> Slots_;
  std::uint64_t Mask_ = 0;
};

}  // namespace fw
