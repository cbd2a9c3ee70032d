#include "iban/NVX_Konto.h"

#include <ktoblzcheck.h>

#include <exception>
#include <iostream>
#include <memory>
#include <sstream>

#include "framework/core/Text.h"
#include "iban/NVX_IBAN.h"

namespace NVX_Konto {

namespace {

std::unique_ptr<AccountNumberCheck> Checker;
bool LoadFailed = false;

// The library's bank data, loaded on first use; nullptr when it cannot be loaded.
const AccountNumberCheck* TheChecker() {
  if (!Checker && !LoadFailed) {
    try {
      Checker = std::make_unique<AccountNumberCheck>();
    } catch (const std::exception&) {
      LoadFailed = true;
    }
  }
  return Checker.get();
}

bool OnlyDigits(std::string_view S) {
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

// The account length of the German row of the country table.
int GermanAccountLength() {
  if (NVX_IBAN::CountryTable.empty()) NVX_IBAN::BuildCountryTable();
  for (const NVX_IBAN::TIBAN& Row : NVX_IBAN::CountryTable)
    if (Row.CountryCode == "DE") return NVX_IBAN::AccountLength(Row);
  return 10;
}

}  // namespace

TAccountCheck CheckAccount(std::string_view BankCode, std::string_view Account) {
  if (BankCode.size() != 8 || !OnlyDigits(BankCode)) return TAccountCheck::UnknownBank;
  if (Account.empty() || Account.size() > 10 || !OnlyDigits(Account)) return TAccountCheck::Mismatch;
  const AccountNumberCheck* C = TheChecker();
  if (!C) return TAccountCheck::UnknownBank;
  // The library tells an unknown method on std::cerr as well; the result says it already.
  std::ostringstream Silenced;
  std::streambuf* Previous = std::cerr.rdbuf(Silenced.rdbuf());
  AccountNumberCheck::Result R = AccountNumberCheck::UNKNOWN;
  try {
    R = C->check(std::string(BankCode), std::string(Account));
  } catch (const std::exception&) {
    R = AccountNumberCheck::UNKNOWN;
  }
  std::cerr.rdbuf(Previous);
  switch (R) {
    case AccountNumberCheck::OK:
      return TAccountCheck::Valid;
    case AccountNumberCheck::ERROR:
      return TAccountCheck::Mismatch;
    case AccountNumberCheck::BANK_NOT_KNOWN:
      return TAccountCheck::UnknownBank;
    default:
      return TAccountCheck::UnknownMethod;
  }
}

std::string CheckReason(TAccountCheck Result) {
  switch (Result) {
    case TAccountCheck::Valid:
      return {};
    case TAccountCheck::Mismatch:
      return "Kontonummer passt nicht zur Bankleitzahl";
    case TAccountCheck::UnknownBank:
      return "Bankleitzahl unbekannt";
    case TAccountCheck::UnknownMethod:
      break;
  }
  return "Verfahren unbekannt";
}

std::string AccountNotes(std::string_view Account, std::string_view BankCode, std::string_view Iban) {
  if (Iban.substr(0, 2) != "DE") return {};
  const std::string Given = fw::Trim(Account);
  const std::string Digits = NVX_IBAN::FilterDigits(Given, false);
  if (Digits.empty()) return "Achtung Kontonummer fehlt!";
  std::string Notes;
  if (Digits.size() != Given.size()) Notes = "Achtung Kontonummer enthielt andere Zeichen als Ziffern!";
  // Leading zeros that fall away lose nothing.
  const size_t First = Digits.find_first_not_of('0');
  const size_t Significant = First == std::string::npos ? 0 : Digits.size() - First;
  const int Length = GermanAccountLength();
  if (Significant > static_cast<size_t>(Length))
    return JoinNotes(
        Notes, "Achtung Kontonummer ist l\xE4nger als " + fw::IntToStr(Length) + " Stellen und wurde gek\xFCrzt!");
  const std::string Number = First == std::string::npos ? std::string("0") : Digits.substr(First);
  if (CheckAccount(NVX_IBAN::FilterDigits(BankCode, false), Number) == TAccountCheck::Mismatch)
    Notes = JoinNotes(Notes,
                      "Achtung Kontonummer passt nicht zur Bankleitzahl (Pr\xFC"
                      "fziffer)!");
  return Notes;
}

std::string JoinNotes(const std::string& Messages, const std::string& Notes) {
  if (Notes.empty()) return Messages;
  if (Messages.empty()) return Notes;
  return Messages + " " + Notes;
}

}  // namespace NVX_Konto
