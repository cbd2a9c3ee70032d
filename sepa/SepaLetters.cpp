#include "sepa/SepaLetters.h"

#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"

namespace SepaLetters {

namespace {

// An ICU transliterator made once for the process; a failure to make it means that ICU's data is
// missing, which no document can do without.
std::unique_ptr<icu::Transliterator> MakeTransliterator(const char* Id) {
  UErrorCode Status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> T(
      icu::Transliterator::createInstance(icu::UnicodeString(Id), UTRANS_FORWARD, Status));
  if (U_FAILURE(Status) || !T)
    throw fw::Exception(std::string("Die Umschrift ") + Id + " von ICU fehlt (" + u_errorName(Status) +
                        "); ohne sie wird keine SEPA-Datei geschrieben.");
  return T;
}

// Letters with diacritics to their base letters, ligatures spelled out ("Æ" AE).
icu::Transliterator& ToAscii() {
  static const std::unique_ptr<icu::Transliterator> T = MakeTransliterator("Latin-ASCII");
  return *T;
}

// Every script in Latin letters, then as ASCII as Latin letters go; only for the characters that
// Windows-1252 cannot hold, the others are left as they are.
icu::Transliterator& ToLatin() {
  static const std::unique_ptr<icu::Transliterator> T = [] {
    std::unique_ptr<icu::Transliterator> L = MakeTransliterator("Any-Latin; Latin-ASCII");
    auto* Outside = new icu::UnicodeSet(0, 0x10FFFF);
    Outside->remove(0, 0x7F);
    Outside->remove(0xA0, 0xFF);
    for (int B = 0x80; B <= 0x9F; ++B) Outside->remove(static_cast<UChar32>(fw::Cp1252ToCodePoint(B)));
    Outside->freeze();
    L->adoptFilter(Outside);
    return L;
  }();
  return *T;
}

}  // namespace

bool InSepaSet(char32_t U) {
  if ((U >= '0' && U <= '9') || (U >= 'A' && U <= 'Z') || (U >= 'a' && U <= 'z')) return true;
  switch (U) {
    case ' ':
    case '\'':
    case '(':
    case ')':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case '?':
      return true;
    default:
      return false;
  }
}

std::string ByteForm(unsigned char B, TCharacterSet Set, bool Identifier) {
  const char32_t U = fw::Cp1252ToCodePoint(B);
  if (InSepaSet(U)) return std::string(1, static_cast<char>(B));
  const bool Wide = Set == TCharacterSet::Dk && !Identifier;
  switch (B) {
    case '&':
      return Wide ? "&amp;" : "+";
    case '_':
    case '\t':
    case '\r':
    case '\n':
      return " ";
    case 0x80:
      return "EUR";
    case 0xC4:
      return Wide ? "\xC4" : "Ae";
    case 0xD6:
      return Wide ? "\xD6" : "Oe";
    case 0xDC:
      return Wide ? "\xDC" : "Ue";
    case 0xE4:
      return Wide ? "\xE4" : "ae";
    case 0xF6:
      return Wide ? "\xF6" : "oe";
    case 0xFC:
      return Wide ? "\xFC" : "ue";
    case 0xDF:
      return Wide ? "\xDF" : "ss";
    default:
      break;
  }
  if (U < 0x80) return "";  // the other ASCII signs and the control characters
  icu::UnicodeString S(static_cast<UChar32>(U));
  ToAscii().transliterate(S);
  std::string Utf8, Out;
  S.toUTF8String(Utf8);
  // What the spelling holds outside the set ("<<" for the guillemet) is left out.
  for (unsigned char C : Utf8)
    if (C < 0x80 && InSepaSet(C) && Out.size() < kLongestForm) Out += static_cast<char>(C);
  return Out;
}

std::string LatinText(std::string_view Utf8) {
  icu::UnicodeString S = icu::UnicodeString::fromUTF8(icu::StringPiece(Utf8.data(), static_cast<int32_t>(Utf8.size())));
  ToLatin().transliterate(S);
  std::string Out;
  Out.reserve(static_cast<size_t>(S.length()));
  for (int32_t I = 0; I < S.length();) {
    const UChar32 C = S.char32At(I);
    I += U16_LENGTH(C);
    // Bytes that were no UTF-8 came in as U+FFFD, which has no byte either.
    const int Byte = fw::CodePointToCp1252(static_cast<char32_t>(C));
    if (Byte >= 0) Out += static_cast<char>(Byte);
  }
  return Out;
}

const std::string& FileBytes(const std::string& Xml, std::string& Buffer) {
  for (unsigned char C : Xml)
    if (C >= 0x80) {
      Buffer = fw::Cp1252ToUtf8(Xml);
      return Buffer;
    }
  return Xml;
}

}  // namespace SepaLetters
