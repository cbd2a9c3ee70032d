#pragma once
// The IBAN engine: the built-in country table, the check-digit arithmetic, the IBAN computation and
// the IBAN and creditor-identifier checks. Texts are Windows-1252 bytes, positions 1-based.
// No operation of this unit throws; hard errors come back as texts beginning "Fehler: ".
// The tables are unit-level state for the one window thread; nothing is locked.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace NVX_IBAN {

// One row of the country table.
struct TIBAN {
  std::string CountryName;  // the name, trimmed
  std::string CountryCode;  // the first two characters of the pattern
  std::int32_t IbanLength = 0;
  std::string Pattern;  // e.g. "DEpp bbbb bbbb kkkk kkkk kk", trimmed
};

// The 102 built-in row texts ("Name" TAB "Length" TAB "Pattern"); created by the first CountryRow
// call, nullptr after FreeCountryTable.
extern std::unique_ptr<std::vector<std::string>> CountryRows;
// One element per row of CountryRows, in row order; empty until built. Filled and emptied by
// BuildCountryTable and FreeCountryTable only; others read it.
extern std::vector<TIBAN> CountryTable;
// "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ": a character's value is its 0-based position.
extern const std::string IbanAlphabet;
// Reason of the last failed CheckIban: "Land ist falsch", "L\xE4nge ist falsch", "Aufbau ist falsch",
// why the IBAN registry could not be read, or empty (the check digits are wrong).
extern std::string IbanCheckMessage;

// Parses row Index (0-based) of CountryRows (created first when missing). False, outputs untouched,
// when Index is outside the rows.
bool CountryRow(int Index, std::string& Name, int& Length, std::string& Pattern);
// Empties CountryTable and fills it from CountryRow 0, 1, 2 ... in row order.
void BuildCountryTable();
// Empties CountryTable and frees CountryRows; both are built again on next use.
void FreeCountryTable();

// Number of characters of Text equal to the one-character text Letter (case-sensitive).
int CountLetter(std::string_view Text, std::string_view Letter);
// Bank-code length of a row: "b" and "s" letters of the pattern behind its first two characters.
int BankCodeLength(const TIBAN& Row);
// Account length of a row: "k" and "K" letters of the pattern behind its first two characters.
int AccountLength(const TIBAN& Row);

// The digits of Text in their order; with KeepSigns also "(", ")", "+", "-" and ".".
std::string FilterDigits(std::string_view Text, bool KeepSigns);
// The last Count characters of Text, the whole text when it is shorter (nothing for Count <= 0).
std::string RightChars(std::string_view Text, int Count);
// Trims Text, keeps its first 199 characters and writes every character of code 65 or above as the
// decimal text of its code minus 55 ("A" -> "10", "x" -> "65", "\xC4" -> "141").
std::string LettersToDigits(std::string_view Text);
// Remainder of the number written in Text (digits, capitals as two digits) divided by Modulus;
// -99 when Text holds a character outside IbanAlphabet (or Modulus is 0). Empty text gives 0.
std::int32_t TextModulo(std::string_view Text, std::int32_t Modulus);

// Computes the IBAN of Account at BankCode in Country (a code of the table, or an alias: "de",
// "Schweiz", "\xD6sterreich" ... anything else counts as "DE"); small ASCII letters of Account and
// BankCode count as capitals. Sets Messages and Iban; Iban holds a
// "Fehler: " text on a hard error; Messages holds notes and warnings joined by single blanks.
void ComputeIban(std::string Country, std::string Account, std::string BankCode, std::string& Messages,
                 std::string& Iban);

// True when Iban (taken exactly as passed) is an IBAN of a table country: its length, a BBAN of the
// IBAN registry's structure (for countries the registry does not list: capitals and digits), two
// digits from 02 to 98 as check digits, and mod 97 gives 1. Sets IbanCheckMessage.
bool CheckIban(std::string_view Iban);
// True when the check digits of the SEPA creditor identifier Id are right (characters 5 to 7 take
// no part; no length or country test).
bool CheckCreditorId(std::string_view Id);

}  // namespace NVX_IBAN
