#pragma once
// Check digits of German account numbers, through the check-digit methods and bank data of the
// system's libktoblzcheck, and the notes the IBAN computation's callers add for a German account.
// The library's bank data is loaded on first use and kept; nothing here throws.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/core/DateTime.h"

namespace NVX_Konto {

// The bank codes of an imported bank-code file of the Bundesbank with their check-digit methods,
// and the date from which the file is valid.
struct TBankData {
  fw::TDateTime ValidFrom = 0;                                     // 0: not known
  std::unordered_map<std::uint32_t, std::array<char, 2>> Methods;  // bank code -> method ("09", "E4")
};

// The checks use Data from now on (the library checks each account with the method the data give);
// nullptr goes back to the library's own bank data.
void UseBankData(std::shared_ptr<const TBankData> Data);
// The validity date of the bank data in use: the imported file's, or the start date of the library's
// own file; 0 when not known.
fw::TDateTime BankDataValidFrom();
// "Bankleitzahlendatei vom TT.MM.JJJJ ist veraltet" when ValidFrom lies more than six months before
// Today (both local day numbers), else empty; empty for an unknown date (0) as well.
std::string BankDataAgeNote(fw::TDateTime ValidFrom, fw::TDateTime Today);

enum class TAccountCheck {
  Valid,          // the account fits the bank code's check-digit method
  Mismatch,       // it does not, or it is no number of 1 to 10 digits
  UnknownBank,    // the bank code (8 digits) is not in the bank data
  UnknownMethod,  // the bank's method is one the library does not know
};

// Checks Account (digits only, at most 10) at the German BankCode (8 digits), with the bank data in use.
TAccountCheck CheckAccount(std::string_view BankCode, std::string_view Account);
// "" for Valid, else "Kontonummer passt nicht zur Bankleitzahl", "Bankleitzahl unbekannt" or
// "Verfahren unbekannt".
std::string CheckReason(TAccountCheck Result);

// Notes for the account of a German IBAN computation (Iban beginning "DE"; nothing for any other
// result, error texts included), joined by single blanks: the account is missing, held characters
// other than digits, or was longer than the German account length and cut; the IBAN holds another
// bank code than BankCode; the IBAN's own bank code and account fail their check digits, the bank
// code is unknown or its method is. Account and BankCode as the user gave them.
std::string AccountNotes(std::string_view Account, std::string_view BankCode, std::string_view Iban);
// The same notes appended to the notes that begin at From in Out (after a single blank when Out
// holds some there).
void AppendAccountNotes(std::string& Out, size_t From, std::string_view Account, std::string_view BankCode,
                        std::string_view Iban);
// Note appended to the notes that begin at From in Out, after a single blank when there are some.
void AppendNote(std::string& Out, size_t From, std::string_view Note);
// Messages followed by Notes, joined by a single blank; either may be empty.
std::string JoinNotes(const std::string& Messages, const std::string& Notes);

}  // namespace NVX_Konto
