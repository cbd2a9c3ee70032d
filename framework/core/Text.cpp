/*
 * Converts text between Windows-1252 and UTF-8 and offers byte-wise trimming, comparing,
 * searching, cutting and integer parsing. One table, kHigh, serves both directions of the
 * conversion: it is indexed for decoding and searched for encoding. The comparing functions all
 * rest on SameText, which folds only ASCII letters, and the integer conversions all rest on
 * TryStrToInt. Positions in Pos, PosEx and Copy count from 1, with 0 meaning not found. No
 * function keeps state between calls.
 */
#include "framework/core/Text.h"

#include <climits>

#include "framework/core/Exceptions.h"

namespace fw {

namespace {

// Code points of the bytes 0x80 to 0x9F; the five undefined bytes keep their C1 control code.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, so U must stay below 0x10000; the code points of Windows-1252 do.
// Example: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& Out, char32_t U) {
  if (U < 0x80) {
    Out += static_cast<char>(U);
  } else if (U < 0x800) {
    Out += static_cast<char>(0xC0 | (U >> 6));
    Out += static_cast<char>(0x80 | (U & 0x3F));
  } else {
    Out += static_cast<char>(0xE0 | (U >> 12));
    Out += static_cast<char>(0x80 | ((U >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (U & 0x3F));
  }
}

// Bytes from 0x80 up pass unchanged, so accented letters that differ only in case stay different
// in every function built on this.
inline char AsciiUpper(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }
inline char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C; }

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char C) {
  if (C >= 0x80 && C <= 0x9F) return kHigh[C - 0x80];
  return C;
}

// Code points 0x80 to 0x9F go through the table too: 0x81 is found there and maps to itself, while
// 0x80 is not and gives -1. 0x20AC sits at index 0 and gives 0x80.
int CodePointToCp1252(char32_t U) {
  if (U < 0x80 || (U >= 0xA0 && U <= 0xFF)) return static_cast<int>(U);
  for (int I = 0; I < 32; ++I)
    if (kHigh[I] == U) return 0x80 + I;
  return -1;
}

std::string Cp1252ToUtf8(std::string_view S) {
  std::string Out;
  Out.reserve(S.size() + S.size() / 8);
  for (unsigned char C : S) {
    if (C < 0x80)
      Out += static_cast<char>(C);
    else
      AppendUtf8(Out, Cp1252ToCodePoint(C));
  }
  return Out;
}

std::string Utf8ToCp1252(std::string_view S) {
  std::string Out;
  Out.reserve(S.size());
  size_t I = 0;
  const size_t N = S.size();
  while (I < N) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    if (C < 0x80) {
      Out += static_cast<char>(C);
      ++I;
      continue;
    }
    int Len = 0;
    char32_t U = 0;
    if ((C & 0xE0) == 0xC0) {
      Len = 2;
      U = C & 0x1F;
    } else if ((C & 0xF0) == 0xE0) {
      Len = 3;
      U = C & 0x0F;
    } else if ((C & 0xF8) == 0xF0) {
      Len = 4;
      U = C & 0x07;
    } else {
      Out += '?';
      ++I;
      continue;
    }
    // Checked before the continuation bytes are read, since a sequence cut off at the end of the
    // text would otherwise be read past it.
    if (I + Len > N) {
      Out += '?';
      ++I;
      continue;
    }
    bool Ok = true;
    for (int K = 1; K < Len; ++K) {
      unsigned char D = static_cast<unsigned char>(S[I + K]);
      if ((D & 0xC0) != 0x80) {
        Ok = false;
        break;
      }
      U = (U << 6) | (D & 0x3F);
    }
    // Overlong forms are malformed.
    if (Ok && ((Len == 2 && U < 0x80) || (Len == 3 && U < 0x800) || (Len == 4 && U < 0x10000))) Ok = false;
    // Only the lead byte is consumed, so a valid character right behind a broken sequence
    // survives: E2 41 gives "?A" once a third byte follows. Leftover continuation bytes each
    // become a '?' of their own.
    if (!Ok) {
      Out += '?';
      ++I;
      continue;
    }
    // A well-formed character without a Windows-1252 byte costs a single '?', however many bytes
    // it had.
    int B = CodePointToCp1252(U);
    Out += B < 0 ? '?' : static_cast<char>(B);
    I += Len;
  }
  return Out;
}

// Strips control characters as well as blanks. The unsigned cast matters: with a signed char,
// bytes from 0x80 up would be negative and be trimmed as well.
std::string Trim(std::string_view S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return std::string(S.substr(B, E - B));
}

std::string TrimLeft(std::string_view S) {
  size_t B = 0;
  while (B < S.size() && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  return std::string(S.substr(B));
}

std::string TrimRight(std::string_view S) {
  size_t E = S.size();
  while (E > 0 && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return std::string(S.substr(0, E));
}

std::string UpperCase(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = AsciiUpper(C);
  return R;
}

std::string LowerCase(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = AsciiLower(C);
  return R;
}

bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (AsciiUpper(A[I]) != AsciiUpper(B[I])) return false;
  return true;
}

bool StartsText(std::string_view Prefix, std::string_view S) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

bool EndsText(std::string_view Suffix, std::string_view S) {
  return S.size() >= Suffix.size() && SameText(S.substr(S.size() - Suffix.size()), Suffix);
}

// An empty Sub counts as contained, whereas Pos returns 0 for it.
bool ContainsText(std::string_view S, std::string_view Sub) {
  if (Sub.empty()) return true;
  if (Sub.size() > S.size()) return false;
  for (size_t I = 0; I + Sub.size() <= S.size(); ++I)
    if (SameText(S.substr(I, Sub.size()), Sub)) return true;
  return false;
}

int Pos(std::string_view Sub, std::string_view S) { return PosEx(Sub, S, 1); }

// The result counts from the start of S, not from Offset: PosEx("a", "banana", 3) is 4.
int PosEx(std::string_view Sub, std::string_view S, int Offset) {
  if (Sub.empty() || Offset < 1 || static_cast<size_t>(Offset) > S.size()) return 0;
  size_t P = S.find(Sub, static_cast<size_t>(Offset - 1));
  return P == std::string_view::npos ? 0 : static_cast<int>(P) + 1;
}

// An Index below 1 is raised to 1 without shortening Count, so Copy("abc", 0, 2) is "ab". A Count
// past the end is cut by substr.
std::string Copy(std::string_view S, int Index, int Count) {
  if (Index < 1) Index = 1;
  if (Count <= 0 || static_cast<size_t>(Index) > S.size()) return std::string();
  return std::string(S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count)));
}

std::string IntToStr(long long V) { return std::to_string(V); }

// Accepts leading blanks, a sign, then "$" or "0x" for hexadecimal: "-$10" is -16. Trailing blanks
// are refused, and V is left untouched on failure.
bool TryStrToInt(std::string_view S, long long& V) {
  size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  bool Neg = false;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) {
    Neg = S[I] == '-';
    ++I;
  }
  int Base = 10;
  if (I < S.size() && S[I] == '$') {
    Base = 16;
    ++I;
  } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
    Base = 16;
    I += 2;
  }
  // Refuses a text with no digits, such as "", "-" or "$".
  if (I >= S.size()) return false;
  unsigned long long Acc = 0;
  const unsigned long long Limit =
      Neg ? static_cast<unsigned long long>(LLONG_MAX) + 1ULL : static_cast<unsigned long long>(LLONG_MAX);
  for (; I < S.size(); ++I) {
    char C = S[I];
    int D;
    if (C >= '0' && C <= '9')
      D = C - '0';
    else if (Base == 16 && C >= 'a' && C <= 'f')
      D = C - 'a' + 10;
    else if (Base == 16 && C >= 'A' && C <= 'F')
      D = C - 'A' + 10;
    else
      return false;
    // Tests before multiplying so that Acc cannot overflow. With Acc 922337203685477580 and digit
    // 8, the positive limit refuses and the negative one, larger by one, accepts.
    if (Acc > (Limit - static_cast<unsigned long long>(D)) / static_cast<unsigned long long>(Base)) return false;
    Acc = Acc * static_cast<unsigned long long>(Base) + static_cast<unsigned long long>(D);
  }
  // The magnitude of LLONG_MIN does not fit a positive long long, so it cannot be reached by
  // negation.
  if (Neg)
    V = Acc == static_cast<unsigned long long>(LLONG_MAX) + 1ULL ? LLONG_MIN : -static_cast<long long>(Acc);
  else
    V = static_cast<long long>(Acc);
  return true;
}

long long StrToInt(std::string_view S) {
  long long V = 0;
  if (!TryStrToInt(S, V)) throw EConvertError("'" + std::string(S) + "' ist kein g\xFCltiger Integerwert");
  return V;
}

long long StrToIntDef(std::string_view S, long long Def) {
  long long V = 0;
  return TryStrToInt(S, V) ? V : Def;
}

}  // namespace fw
