#pragma once
// The letters of the 2019 documents: what each character of a text becomes in a document that
// keeps to the SEPA character set (or to the German banks' wider one for names and remittance
// texts), and the Latin spelling of characters that Windows-1252 cannot hold. Transliteration
// comes from ICU.
#include <string>
#include <string_view>

namespace SepaLetters {

// The characters a 2019 document may carry in names and remittance texts. Identifiers always keep
// to the SEPA set.
enum class TCharacterSet {
  Sepa,  // A-Z a-z 0-9 / - ? : ( ) . , ' + and the space
  Dk,    // the SEPA set, and Ä Ö Ü ä ö ü ß & as German banks take them
};

// Whether U is one of the SEPA character set: A-Z a-z 0-9 / - ? : ( ) . , ' + and the space.
bool InSepaSet(char32_t U);

// The longest form ByteForm gives ("&amp;").
constexpr size_t kLongestForm = 5;

// What byte B of a Windows-1252 text becomes in a 2019 document, XML-escaped: characters of the
// set themselves; the German umlauts and ß "Ae" ... "ss"; other letters with diacritics their base
// letters (é e, Ø O, Æ AE); "&" "+"; "_", the tab and line ends a space; the euro sign "EUR";
// other signs what ICU spells in the set ("(C)"), or nothing. In a text (not an Identifier) of the
// Dk set the umlauts, ß and "&" (as "&amp;") stay.
std::string ByteForm(unsigned char B, TCharacterSet Set, bool Identifier);

// The Windows-1252 text of Utf8, with every character Windows-1252 cannot hold spelled in Latin
// letters ("Иван Петров" gives "Ivan Petrov", "Łódź" "Lódz"); what has no spelling is left out.
// Bytes that are no UTF-8 are left out as well.
std::string LatinText(std::string_view Utf8);

// The bytes of the file of document Xml (Windows-1252, as every text of the system), in the UTF-8
// it declares: Xml itself when it holds only ASCII, as every document in the SEPA set does; else
// Buffer, filled with the converted text.
const std::string& FileBytes(const std::string& Xml, std::string& Buffer);

}  // namespace SepaLetters
