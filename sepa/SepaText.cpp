/*
 * Turns Windows-1252 texts, amounts and mandate ids into the characters of a SEPA document. Each
 * TEscapeTable holds, for every byte value, its replacement in eight bytes and the length of it,
 * worked out once so that WriteEscaped only has to look up and copy. The tables are built on first
 * use and shared from then on; NameTable picks one by the file format. The Write functions put
 * their output at P and return the position after it, without a terminator, so the caller must
 * provide the room.
 */
#include "sepa/SepaText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sepa/nvx_SEPA.h"

namespace nvx_SEPA {

namespace {

struct TReplaceRow {
  unsigned char From;
  const char* WithEntities;
  const char* Transliterated;
};

// The replacements in the order they are applied; each is a replace-all over the result of the row
// before. No replacement text holds the character of a later row, so every input byte ends up
// replaced on its own, independently of its neighbours: one table per mode does the same work.
constexpr TReplaceRow kReplaceRows[] = {
    {'&', "&amp;", "+"},        {0xC4, "&#196;", "Ae"}, {0xD6, "&#214;", "Oe"}, {0xDC, "&#220;", "Ue"},
    {0xE4, "&#228;", "ae"},     {0xF6, "&#246;", "oe"}, {0xFC, "&#252;", "ue"}, {0xDF, "&#223;", "ss"},
    {0x8C, "&#140;", "e"},      {0xE5, "&#229;", "a"},  {0xE7, "&#231;", "c"},  {0xE8, "&#232;", "e"},
    {0xE9, "&#233;", "e"},      {'<', "&lt;", "&lt;"},  {'>', "&gt;", "&gt;"},  {'"', "&quot;", "&quot;"},
    {'\'', "&apos;", "&apos;"}, {'_', " ", " "},
};

// The SEPA basic character set, plus "#", "&" and ";" for character references.
bool PassesFilter(unsigned char C, bool Entities) {
  if (SepaLetters::InSepaSet(C)) return true;
  return Entities && (C == '#' || C == '&' || C == ';');
}

}  // namespace

TEscapeTable::TEscapeTable(bool Entities) {
  for (int B = 0; B < 256; ++B) {
    std::string S(1, static_cast<char>(B));
    for (const TReplaceRow& Row : kReplaceRows) {
      // Testing the first byte is enough, as S is still the single input byte until a row matches.
      if (static_cast<unsigned char>(S[0]) == Row.From) {
        S = Entities ? Row.WithEntities : Row.Transliterated;
        break;  // the replacement holds no character of a later row
      }
    }
    char Bytes[8] = {};
    unsigned char N = 0;
    // The filter also runs over replacements. 0xC4 gives "&#196;" with Entities and "Ae" without,
    // while "*" has no row, fails the filter and ends with length 0.
    for (char C : S)
      if (PassesFilter(static_cast<unsigned char>(C), Entities)) Bytes[N++] = C;
    std::memcpy(&Text[B], Bytes, 8);
    Len[B] = N;
    // A dropped byte counts as changed too; only a byte that yields exactly itself is clear.
    Changes[B] = !(N == 1 && Bytes[0] == static_cast<char>(B));
  }
}

TEscapeTable::TEscapeTable(SepaLetters::TCharacterSet Set) {
  for (int B = 0; B < 256; ++B) {
    const std::string S = SepaLetters::ByteForm(static_cast<unsigned char>(B), Set, false);
    char Bytes[8] = {};
    std::memcpy(Bytes, S.data(), std::min(S.size(), SepaLetters::kLongestForm));
    std::memcpy(&Text[B], Bytes, 8);
    Len[B] = static_cast<unsigned char>(std::min(S.size(), SepaLetters::kLongestForm));
    Changes[B] = !(Len[B] == 1 && Bytes[0] == static_cast<char>(B));
    // Marks a form that is a reference ("&amp;"), which WriteEscaped must not cut in the middle.
    Whole[B] = Bytes[0] == '&';
  }
}

const TEscapeTable& LetterTable(SepaLetters::TCharacterSet Set) {
  static const TEscapeTable Sepa(SepaLetters::TCharacterSet::Sepa);
  static const TEscapeTable Dk(SepaLetters::TCharacterSet::Dk);
  return Set == SepaLetters::TCharacterSet::Dk ? Dk : Sepa;
}

const TEscapeTable& NameTable(const TNVX_SEPA& S) {
  return S.Format == TSepaFormat::Pain2019 ? LetterTable(S.Zeichensatz) : EscapeTable(false);
}

const TEscapeTable& EscapeTable(bool Entities) {
  static const TEscapeTable WithEntities(true);
  static const TEscapeTable Transliterating(false);
  return Entities ? WithEntities : Transliterating;
}

char* WriteEscaped(char* P, std::string_view Text, const TEscapeTable& T, size_t MaxLen) {
  const auto* S = reinterpret_cast<const unsigned char*>(Text.data());
  const size_t N = Text.size();
  // Most texts hold only characters that stand for themselves: one copy then.
  unsigned Changes = 0;
  // The flags are combined over the whole text, so one replaced or dropped byte is enough to take
  // the slow path.
  for (size_t I = 0; I < N; ++I) Changes |= T.Changes[S[I]];
  if (Changes == 0) {
    const size_t Take = N < MaxLen ? N : MaxLen;
    std::memcpy(P, S, Take);
    return P + Take;
  }
  char* const Start = P;
  for (size_t I = 0; I < N; ++I) {
    // Eight bytes are copied whatever the length, and P moves on by the real one, so the next form
    // overwrites the rest. The buffer needs room for these spare bytes, even beyond MaxLen.
    std::memcpy(P, &T.Text[S[I]], 8);
    P += T.Len[S[I]];
    const size_t Written = static_cast<size_t>(P - Start);
    // With MaxLen 70 and 69 written, "ae" is cut to its "a"; with 68 written, "&amp;" would reach
    // 73 and is left out whole, so the text ends at 68. A reference that fits exactly stays.
    if (Written >= MaxLen) return T.Whole[S[I]] && Written > MaxLen ? P - T.Len[S[I]] : Start + MaxLen;
  }
  return P;
}

bool HasEscapedText(std::string_view Text) { return HasEscapedText(Text, EscapeTable(false)); }

// False for an empty text and for one whose characters are all dropped, such as "***", so that a
// caller can tell that nothing would be written.
bool HasEscapedText(std::string_view Text, const TEscapeTable& T) {
  for (unsigned char C : Text)
    if (T.Len[C] != 0) return true;
  return false;
}

std::string EscapedText(std::string_view Text, const TEscapeTable& T, size_t MaxLen) {
  // Sized for the longest forms whichever table is passed, then cut to what was written.
  std::string Out(EscapedBound(Text, kMaxEscapedEntities), '\0');
  Out.resize(static_cast<size_t>(WriteEscaped(Out.data(), Text, T, MaxLen) - Out.data()));
  return Out;
}

// Digits are collected from the last to the first and written in reverse; the do loop gives 0 its
// one digit. 5 with MinDigits 2 gives "05". MinDigits must not exceed the size of Buf.
char* WriteUnsigned(char* P, unsigned long long N, int MinDigits) {
  char Buf[24];
  int L = 0;
  do {
    Buf[L++] = static_cast<char>('0' + N % 10);
    N /= 10;
  } while (N != 0);
  while (L < MinDigits) Buf[L++] = '0';
  while (L > 0) *P++ = Buf[--L];
  return P;
}

char* WriteCents(char* P, long long Cents) {
  unsigned long long Magnitude = static_cast<unsigned long long>(Cents);
  if (Cents < 0) {
    *P++ = '-';
    // Negated as unsigned, because the smallest long long has no positive counterpart. -1205 gives
    // "-12.05".
    Magnitude = 0 - Magnitude;
  }
  P = WriteUnsigned(P, Magnitude / 100);
  *P++ = '.';
  return WriteUnsigned(P, Magnitude % 100, 2);
}

std::string EscapeXmlText(std::string_view Text, bool Entities) {
  std::string Out(EscapedBound(Text, Entities ? kMaxEscapedEntities : kMaxEscapedTransliterated), '\0');
  char* End = WriteEscaped(Out.data(), Text, EscapeTable(Entities));
  Out.resize(static_cast<size_t>(End - Out.data()));
  return Out;
}

std::string WrittenMandateId(std::string_view Mandat, TSepaFormat Format) {
  std::string Out = EscapeXmlText(Mandat, false);
  if (Format != TSepaFormat::Pain2019) return Out;
  // Spaces go before the cut, so they do not use up the length. "_" has become a space by then and
  // goes as well: "A B_1" gives "AB1".
  Out.erase(std::remove(Out.begin(), Out.end(), ' '), Out.end());
  if (Out.size() > kIdLength) Out.resize(kIdLength);
  return Out;
}

}  // namespace nvx_SEPA
