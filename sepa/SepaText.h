#pragma once
// The text pieces of the SEPA documents: the escaping table of EscapeXmlText, written straight
// into the writer's buffer, and digits. Internal to sepa/.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "sepa/SepaLetters.h"

namespace nvx_SEPA {

class TNVX_SEPA;

// What each input byte becomes: at most 6 characters, kept in 8 bytes so that they can be copied
// at once; Changes marks the bytes that do not stand for themselves.
constexpr size_t kMaxEscapedTransliterated = 5;  // "quot", "apos"; "&amp;" of the letter tables
constexpr size_t kMaxEscapedEntities = 6;        // "&#196;", "&quot;"

struct TEscapeTable {
  std::uint64_t Text[256] = {};
  unsigned char Len[256] = {};
  unsigned char Changes[256] = {};
  // Entries that a cut never splits ("&amp;"): they are left out when they do not fit whole.
  unsigned char Whole[256] = {};
  explicit TEscapeTable(bool Entities);
  // The letters of the 2019 names and remittance texts in Set (SepaLetters::ByteForm).
  explicit TEscapeTable(SepaLetters::TCharacterSet Set);
};

// The table of a mode; built on first use.
const TEscapeTable& EscapeTable(bool Entities);
// The table of the 2019 names and remittance texts in Set; built on first use.
const TEscapeTable& LetterTable(SepaLetters::TCharacterSet Set);

// Writes the escaped Text at P, at most MaxLen characters; needs room for MaxEscaped * Text.size()
// + 8 bytes (whole entries are copied before the cut is applied). Returns the new end.
char* WriteEscaped(char* P, std::string_view Text, const TEscapeTable& T,
                   size_t MaxLen = std::numeric_limits<size_t>::max());

// Upper bound of the bytes WriteEscaped may touch for Text.
inline size_t EscapedBound(std::string_view Text, size_t MaxEscaped) { return Text.size() * MaxEscaped + 8; }

// The table of the names and free texts of a document of S: the 2019 letters in S.Zeichensatz,
// or EscapeXmlText's transliteration for the 2009 documents.
const TEscapeTable& NameTable(const TNVX_SEPA& S);

// Whether anything of Text is left once it is escaped (transliterating mode, or by T).
bool HasEscapedText(std::string_view Text);
bool HasEscapedText(std::string_view Text, const TEscapeTable& T);

// Text escaped by T and cut to MaxLen.
std::string EscapedText(std::string_view Text, const TEscapeTable& T, size_t MaxLen);

// The decimal digits of N at P, at least MinDigits of them (zeros in front). Returns the new end.
char* WriteUnsigned(char* P, unsigned long long N, int MinDigits = 1);

// An amount of Cents as the documents write it: "-" when negative, the euros, "." and two digits
// ("1234.50", "0.07"). Returns the new end.
char* WriteCents(char* P, long long Cents);

}  // namespace nvx_SEPA
