#include "framework/db/LocateIndex.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"
#include "framework/db/FieldConvert.h"

namespace fw {

namespace {

using TKeyResult = TLocateIndex::TKeyResult;

// Columns compared as texts by the search (the empty text and Null are the same there).
bool IsTextColumn(TFieldType T) { return IsStringFieldType(T) || T == ftUnknown || T == ftVariant; }

void PutLength(std::string& Out, size_t N) {
  while (N >= 0x80) {
    Out.push_back(static_cast<char>((N & 0x7F) | 0x80));
    N >>= 7;
  }
  Out.push_back(static_cast<char>(N));
}

void PutText(std::string& Out, const std::string& S, bool CaseInsensitive) {
  Out.push_back('T');
  PutLength(Out, S.size());
  if (!CaseInsensitive) {
    Out.append(S);
    return;
  }
  // ASCII letters only, as the scan's comparison folds them.
  for (char C : S) Out.push_back(C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C);
}

// Values of the three comparison classes of the search (integers, Booleans and texts by value,
// the rest as doubles); Inexact when C is not of the class Expected, the kind a column holds.
TKeyResult PutConverted(std::string& Out, const Variant& C, TVarKind Expected) {
  auto Class = [](TVarKind K) {
    switch (K) {
      case TVarKind::Int:
        return 'I';
      case TVarKind::Bool:
        return 'B';
      case TVarKind::String:
        return 'S';
      case TVarKind::Float:
      case TVarKind::Currency:
      case TVarKind::DateTime:
        return 'F';
      default:
        return '\0';
    }
  };
  const char Cl = Class(C.Kind());
  if (Cl == '\0' || Cl != Class(Expected)) return TKeyResult::Inexact;
  Out.push_back(Cl);
  switch (Cl) {
    case 'I': {
      const long long I = C.AsInt();
      char B[sizeof I];
      std::memcpy(B, &I, sizeof I);
      Out.append(B, sizeof I);
      break;
    }
    case 'B':
      Out.push_back(C.AsBool() ? '1' : '0');
      break;
    case 'S': {
      const std::string* S = C.StringIf();
      PutLength(Out, S->size());
      Out.append(*S);
      break;
    }
    default: {
      double D = C.AsFloat();
      // NaN equals nothing; -0 equals 0.
      if (std::isnan(D)) return TKeyResult::NoMatch;
      if (D == 0) D = 0;
      char B[sizeof D];
      std::memcpy(B, &D, sizeof D);
      Out.append(B, sizeof D);
      break;
    }
  }
  return TKeyResult::Ok;
}

// One column's part of a record's key.
TKeyResult PutRowValue(std::string& Out, TFieldType T, const Variant& V, bool CaseInsensitive) {
  if (IsTextColumn(T)) {
    switch (V.Kind()) {
      case TVarKind::Null:
      case TVarKind::Empty:
        PutText(Out, std::string(), false);
        return TKeyResult::Ok;
      case TVarKind::String:
        PutText(Out, *V.StringIf(), CaseInsensitive);
        return TKeyResult::Ok;
      case TVarKind::Int:
      case TVarKind::Bool:
        PutText(Out, VarToStr(V), CaseInsensitive);
        return TKeyResult::Ok;
      default:
        // Floats and dates read as texts through the format settings, which may change.
        return TKeyResult::Inexact;
    }
  }
  const TVarKind Want = dbconv::StoredKind(T);
  if (Want == TVarKind::Empty) return TKeyResult::Inexact;
  if (V.IsNullOrEmpty()) {
    Out.push_back('N');
    return TKeyResult::Ok;
  }
  // A value that did not take its column's kind when stored is left to the scan.
  if (V.Kind() != Want) return TKeyResult::Inexact;
  Variant C;
  if (!dbconv::TryToFieldValue(T, V, C)) return TKeyResult::NoMatch;
  return PutConverted(Out, C, Want);
}

// One column's part of a search key.
TKeyResult PutKeyValue(std::string& Out, TFieldType T, const Variant& K, bool CaseInsensitive) {
  if (IsTextColumn(T)) {
    if (K.IsNullOrEmpty()) {
      PutText(Out, std::string(), false);
      return TKeyResult::Ok;
    }
    try {
      PutText(Out, VarToStr(K), CaseInsensitive);
    } catch (const Exception&) {
      return TKeyResult::NoMatch;
    }
    return TKeyResult::Ok;
  }
  const TVarKind Want = dbconv::StoredKind(T);
  if (Want == TVarKind::Empty) return TKeyResult::Inexact;
  if (K.IsNullOrEmpty()) {
    Out.push_back('N');
    return TKeyResult::Ok;
  }
  Variant C;
  if (!dbconv::TryToFieldValue(T, K, C)) return TKeyResult::NoMatch;
  return PutConverted(Out, C, Want);
}

std::uint64_t HashOf(const std::string& Key) { return std::hash<std::string_view>{}(Key); }

}  // namespace

TKeyResult TLocateIndex::SearchKey(const TKeyShape& Shape, const std::vector<Variant>& Keys, std::string& Out) {
  Out.clear();
  if (Keys.size() < Shape.Columns.size()) return TKeyResult::Inexact;
  // Every column is keyed even after a NoMatch: an Inexact one must still send the search to the scan.
  TKeyResult R = TKeyResult::Ok;
  for (size_t I = 0; I < Shape.Columns.size(); ++I) {
    const TKeyResult C = PutKeyValue(Out, Shape.Types[I], Keys[I], Shape.CaseInsensitive);
    if (C == TKeyResult::Inexact) return C;
    if (C == TKeyResult::NoMatch) R = C;
  }
  return R;
}

TKeyResult TLocateIndex::RowKey(const TKeyShape& Shape, const TRowStore& Rows, int Row, std::string& Out) {
  Out.clear();
  TKeyResult R = TKeyResult::Ok;
  for (size_t I = 0; I < Shape.Columns.size(); ++I) {
    if (Shape.Columns[I] < 0) return TKeyResult::Inexact;
    const TKeyResult C = PutRowValue(Out, Shape.Types[I], Rows.Value(Row, Shape.Columns[I]), Shape.CaseInsensitive);
    if (C == TKeyResult::Inexact) return C;
    if (C == TKeyResult::NoMatch) R = C;
  }
  return R;
}

void TLocateIndex::Reset(const TKeyShape& Shape, unsigned long long RowsVersion, unsigned long long VisibleVersion) {
  Shape_ = Shape;
  RowsVersion_ = RowsVersion;
  VisibleVersion_ = VisibleVersion;
  Built_ = false;
  Unusable_ = false;
  std::vector<std::uint64_t>().swap(Slots_);
  Mask_ = 0;
}

bool TLocateIndex::Build(const TRowStore& Rows, const int* Visible, int Count) {
  Built_ = false;
  size_t Cap = 16;
  while (Cap < static_cast<size_t>(Count) * 2) Cap *= 2;
  Slots_.assign(Cap, 0);
  Mask_ = Cap - 1;
  std::string Key, Other;
  for (int V = 0; V < Count; ++V) {
    const int Row = Visible ? Visible[V] : V;
    const TKeyResult R = RowKey(Shape_, Rows, Row, Key);
    if (R == TKeyResult::Inexact) {
      std::vector<std::uint64_t>().swap(Slots_);
      Mask_ = 0;
      Unusable_ = true;
      return false;
    }
    if (R == TKeyResult::NoMatch) continue;
    const std::uint64_t H = HashOf(Key);
    const std::uint64_t Tag = H >> 32;
    for (std::uint64_t I = H & Mask_;; I = (I + 1) & Mask_) {
      const std::uint64_t S = Slots_[I];
      if (S == 0) {
        Slots_[I] = (Tag << 32) | static_cast<std::uint64_t>(V + 1);
        break;
      }
      if ((S >> 32) != Tag) continue;
      // The same hash: an earlier record with the same key keeps its place.
      const int Earlier = static_cast<int>(S & 0xFFFFFFFFu) - 1;
      RowKey(Shape_, Rows, Visible ? Visible[Earlier] : Earlier, Other);
      if (Other == Key) break;
    }
  }
  Built_ = true;
  return true;
}

int TLocateIndex::Find(const std::string& Key, const TRowStore& Rows, const int* Visible) const {
  if (!Built_) return -1;
  const std::uint64_t H = HashOf(Key);
  const std::uint64_t Tag = H >> 32;
  std::string Other;
  for (std::uint64_t I = H & Mask_;; I = (I + 1) & Mask_) {
    const std::uint64_t S = Slots_[I];
    if (S == 0) return -1;
    if ((S >> 32) != Tag) continue;
    const int V = static_cast<int>(S & 0xFFFFFFFFu) - 1;
    if (RowKey(Shape_, Rows, Visible ? Visible[V] : V, Other) == TKeyResult::Ok && Other == Key) return V;
  }
}

}  // namespace fw
