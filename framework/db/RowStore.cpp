/*
 * Keeps each record as one compact byte string and decodes values on demand. PutValue writes a tag
 * byte followed by the value's payload, and GetValue, GetValueInto and SkipValue read the same
 * layout, so a change to one must be made in all. A row stores neither column count nor offsets,
 * which means a column is reached by skipping those before it. Reading beyond the end of a row
 * gives Null, so rows may hold fewer values than there are columns. Every changing method raises
 * Version_, by which holders of derived data such as TLocateIndex notice that it is stale.
 */
#include "framework/db/RowStore.h"

#include <cstring>

namespace fw {

namespace {

// tUnicode: a text kept as the UTF-8 it was made from (Variant::FromUtf8).
enum Tag : unsigned char { tNull, tFalse, tTrue, tInt, tFloat, tCurrency, tDateTime, tString, tUnicode };

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
// 0x02, and values below 128 take one byte.
void PutVarint(std::string& Out, unsigned long long V) {
  while (V >= 0x80) {
    Out.push_back(static_cast<char>((V & 0x7F) | 0x80));
    V >>= 7;
  }
  Out.push_back(static_cast<char>(V));
}

unsigned long long GetVarint(std::string_view Row, size_t& P) {
  unsigned long long V = 0;
  int Shift = 0;
  // Also ends at the end of the row, returning the bits gathered so far.
  while (P < Row.size()) {
    const unsigned char B = static_cast<unsigned char>(Row[P++]);
    V |= static_cast<unsigned long long>(B & 0x7F) << Shift;
    if ((B & 0x80) == 0) break;
    Shift += 7;
  }
  return V;
}

void PutDouble(std::string& Out, double D) {
  char B[sizeof D];
  // Copies the raw bytes, so NaN and -0 survive unchanged; the byte order is the machine's own.
  std::memcpy(B, &D, sizeof D);
  Out.append(B, sizeof D);
}

double GetDouble(std::string_view Row, size_t& P) {
  double D = 0;
  if (P + sizeof D <= Row.size()) std::memcpy(&D, Row.data() + P, sizeof D);
  // P moves on even when too few bytes were left; it then lies past the end, which the next read
  // takes as the end of the row.
  P += sizeof D;
  return D;
}

void PutValue(std::string& Out, const Variant& V) {
  switch (V.Kind()) {
    case TVarKind::Bool:
      Out.push_back(static_cast<char>(V.AsBool() ? tTrue : tFalse));
      break;
    case TVarKind::Int: {
      Out.push_back(static_cast<char>(tInt));
      const long long I = V.AsInt();
      // Folds the sign into the lowest bit so that small negative numbers stay short: -1 becomes
      // 1, 1 becomes 2 and -3 becomes 5. Values from -64 to 63 thus need one byte after the tag.
      PutVarint(Out, (static_cast<unsigned long long>(I) << 1) ^ static_cast<unsigned long long>(I >> 63));
      break;
    }
    case TVarKind::Float:
      Out.push_back(static_cast<char>(tFloat));
      PutDouble(Out, V.AsFloat());
      break;
    case TVarKind::Currency:
      Out.push_back(static_cast<char>(tCurrency));
      PutDouble(Out, V.AsFloat());
      break;
    case TVarKind::DateTime:
      Out.push_back(static_cast<char>(tDateTime));
      PutDouble(Out, V.AsDateTime());
      break;
    case TVarKind::String: {
      // When the text was made from UTF-8, that original is stored instead of the converted text,
      // and the tag tells GetValue to rebuild it through FromUtf8.
      const std::string* U = V.Utf8Original();
      Out.push_back(static_cast<char>(U ? tUnicode : tString));
      const std::string& S = U ? *U : *V.StringIf();
      PutVarint(Out, S.size());
      Out.append(S);
      break;
    }
    default:
      // Empty shares this tag with Null and therefore comes back as Null.
      Out.push_back(static_cast<char>(tNull));
      break;
  }
}

// Moves P behind a text's length and bytes.
void SkipText(std::string_view Row, size_t& P) {
  const size_t N = static_cast<size_t>(GetVarint(Row, P));
  // A length reaching beyond the row is cut to what is left.
  P += P + N <= Row.size() ? N : Row.size() - P;
}

// Reads the value at P and moves P behind it.
Variant GetValue(std::string_view Row, size_t& P) {
  if (P >= Row.size()) return Variant::Null();
  const unsigned char T = static_cast<unsigned char>(Row[P++]);
  switch (T) {
    case tFalse:
      return Variant(false);
    case tTrue:
      return Variant(true);
    case tInt: {
      const unsigned long long Z = GetVarint(Row, P);
      // Undoes the folding of PutValue: for 5, Z >> 1 is 2 and the lowest bit gives a mask of all
      // ones, so the result is -3.
      return Variant(static_cast<long long>((Z >> 1) ^ (~(Z & 1) + 1)));
    }
    case tFloat:
      return Variant(GetDouble(Row, P));
    case tCurrency:
      return Variant::FromCurrency(GetDouble(Row, P));
    case tDateTime:
      return Variant::FromDateTime(GetDouble(Row, P));
    case tString: {
      const size_t N = static_cast<size_t>(GetVarint(Row, P));
      const size_t Take = P + N <= Row.size() ? N : Row.size() - P;
      Variant V(Row.substr(P, Take));
      P += Take;
      return V;
    }
    case tUnicode: {
      const size_t N = static_cast<size_t>(GetVarint(Row, P));
      const size_t Take = P + N <= Row.size() ? N : Row.size() - P;
      Variant V = Variant::FromUtf8(Row.substr(P, Take));
      P += Take;
      return V;
    }
    default:
      return Variant::Null();
  }
}

// As GetValue, into Out: a text goes into the buffer of a text Out already holds, so that decoding
// row after row into the same values allocates nothing once the buffers are large enough.
void GetValueInto(std::string_view Row, size_t& P, Variant& Out) {
  // Only looks at the tag without moving P, because GetValue below expects to read it itself.
  // Texts tagged tUnicode take that path too, as they must go through FromUtf8.
  if (P < Row.size() && static_cast<unsigned char>(Row[P]) == tString) {
    ++P;
    const size_t N = static_cast<size_t>(GetVarint(Row, P));
    const size_t Take = P + N <= Row.size() ? N : Row.size() - P;
    Out.AssignText(Row.substr(P, Take));
    P += Take;
    return;
  }
  Out = GetValue(Row, P);
}

void SkipValue(std::string_view Row, size_t& P) {
  if (P >= Row.size()) return;
  const unsigned char T = static_cast<unsigned char>(Row[P++]);
  switch (T) {
    case tInt:
      GetVarint(Row, P);
      break;
    case tFloat:
    case tCurrency:
    case tDateTime:
      P += sizeof(double);
      break;
    case tString:
      SkipText(Row, P);
      break;
    case tUnicode:
      SkipText(Row, P);
      break;
    // Null and the two Booleans consist of their tag alone, so nothing is left to skip.
    default:
      break;
  }
}

}  // namespace

std::string TRowStore::Encode(const std::vector<Variant>& Values) {
  // Encoded into a reused buffer first, so that the row itself is allocated once at its size.
  thread_local std::string Scratch;
  Scratch.clear();
  for (const Variant& V : Values) PutValue(Scratch, V);
  // Copied rather than moved, so that Scratch keeps its buffer for the next row.
  return std::string(Scratch);
}

Variant TRowStore::ValueAt(std::string_view Row, int Column) {
  size_t P = 0;
  // The cost grows with Column; to read many columns of one row, Decode does it in a single pass.
  for (int I = 0; I < Column && P < Row.size(); ++I) SkipValue(Row, P);
  return GetValue(Row, P);
}

void TRowStore::Append(const std::vector<Variant>& Values) {
  Rows_.push_back(Encode(Values));
  ++Version_;
}

void TRowStore::Insert(int At, const std::vector<Variant>& Values) {
  // A position outside the list means appending.
  if (At < 0 || At > Count()) At = Count();
  Rows_.insert(Rows_.begin() + At, Encode(Values));
  ++Version_;
}

void TRowStore::Replace(int Row, const std::vector<Variant>& Values) {
  if (Row >= 0 && Row < Count()) Rows_[static_cast<size_t>(Row)] = Encode(Values);
  // Raised even when Row is out of range and nothing was replaced, as in Delete; derived data is
  // then rebuilt without need but never kept too long.
  ++Version_;
}

void TRowStore::Delete(int Row) {
  if (Row >= 0 && Row < Count()) Rows_.erase(Rows_.begin() + Row);
  ++Version_;
}

Variant TRowStore::Value(int Row, int Column) const {
  // A negative column is caught here because ValueAt would skip nothing and return the first
  // column.
  if (Row < 0 || Row >= Count() || Column < 0) return Variant::Null();
  return ValueAt(Rows_[static_cast<size_t>(Row)], Column);
}

void TRowStore::Decode(int Row, int Columns, std::vector<Variant>& Out) const {
  // Keeps the values already in Out, whose text buffers GetValueInto reuses. Columns must not be
  // negative, as it is cast to an unsigned size.
  Out.resize(static_cast<size_t>(Columns));
  if (Row < 0 || Row >= Count()) {
    for (Variant& V : Out) V = Variant::Null();
    return;
  }
  const std::string_view R = Rows_[static_cast<size_t>(Row)];
  size_t P = 0;
  // Columns beyond the stored values become Null, which also clears what an earlier row left in
  // Out.
  for (int I = 0; I < Columns; ++I) GetValueInto(R, P, Out[static_cast<size_t>(I)]);
}

size_t TRowStore::ByteSize() const {
  // A heap block costs its size rounded to 16 bytes plus the allocator's 8-byte header.
  size_t N = Rows_.capacity() * sizeof(std::string);
  for (const std::string& R : Rows_)
    if (R.capacity() > 15) N += ((R.capacity() + 1 + 8 + 15) / 16) * 16;
  return N;
}

}  // namespace fw
