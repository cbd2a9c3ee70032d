#pragma once
// Check digits of German account numbers, through the check-digit methods and bank data of the
// system's libktoblzcheck, and the notes the IBAN computation's callers add for a German account.
// The library's bank data is loaded on first use and kept; nothing here throws.
#include <string>
#include <string_view>

namespace NVX_Konto {

enum class TAccountCheck {
  Valid,          // the account fits the bank code's check-digit method
  Mismatch,       // it does not, or it is no number of 1 to 10 digits
  UnknownBank,    // the bank code (8 digits) is not in the bank data
  UnknownMethod,  // the bank's method is one the library does not know
};

// Checks Account (digits only, at most 10) at the German BankCode (8 digits).
TAccountCheck CheckAccount(std::string_view BankCode, std::string_view Account);
// "" for Valid, else "Kontonummer passt nicht zur Bankleitzahl", "Bankleitzahl unbekannt" or
// "Verfahren unbekannt".
std::string CheckReason(TAccountCheck Result);

// Notes for the account of a German IBAN computation (Iban beginning "DE"; nothing for any other
// result, error texts included), joined by single blanks: the account is missing, held characters
// other than digits, was longer than the German account length and cut, or fails its check digits
// at BankCode. Account and BankCode as the user gave them.
std::string AccountNotes(std::string_view Account, std::string_view BankCode, std::string_view Iban);
// Messages followed by Notes, joined by a single blank; either may be empty.
std::string JoinNotes(const std::string& Messages, const std::string& Notes);

}  // namespace NVX_Konto
