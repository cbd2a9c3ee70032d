#pragma once
// Text helpers. Texts are Windows-1252 bytes in std::string; positions are 1-based where a caller
// counts them that way. Letter case is folded for ASCII letters only.
#include <string>
#include <string_view>

namespace fw {

// Conversions for the edges (terminal, Qt, SQLite). Bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same number; code points
// that Windows-1252 cannot hold become '?', and so does malformed UTF-8.
std::string Cp1252ToUtf8(std::string_view S);
std::string Utf8ToCp1252(std::string_view S);
// The Unicode code point of one Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char C);
// The Windows-1252 byte of a code point, or -1 when there is none.
int CodePointToCp1252(char32_t U);

// Remove bytes up to and including the blank (control characters and blanks) at the ends.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
bool SameText(std::string_view A, std::string_view B);
bool StartsText(std::string_view Prefix, std::string_view S);
bool EndsText(std::string_view Suffix, std::string_view S);
bool ContainsText(std::string_view S, std::string_view Sub);

// 1-based position of Sub in S; 0 when absent or when Sub is empty.
int Pos(std::string_view Sub, std::string_view S);
// As Pos, searching from position Offset (1-based); 0 when Offset is outside S.
int PosEx(std::string_view Sub, std::string_view S, int Offset);
// Count bytes from 1-based Index; an Index below 1 counts from 1, a range past the end is cut.
std::string Copy(std::string_view S, int Index, int Count);

std::string IntToStr(long long V);
// Decimal integer with optional leading blanks and sign; "$" or "0x" + hex is accepted as well.
// Raises EConvertError naming the text.
long long StrToInt(std::string_view S);
long long StrToIntDef(std::string_view S, long long Def);
bool TryStrToInt(std::string_view S, long long& V);

}  // namespace fw
