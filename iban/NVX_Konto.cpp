#include "iban/NVX_Konto.h"

#include <ktoblzcheck.h>

#include <cmath>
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
std::shared_ptr<const TBankData> Imported;  // nullptr: the library's own bank data
// Per method code (two characters of 0-9 and A-Z) whether the library knows it: 0 not yet asked,
// 1 known, 2 unknown. Asked once, so that the library's own note on an unknown method (on
// std::cerr) never comes during a check.
std::array<std::uint8_t, 36 * 36> MethodKnown{};

// The library with its own bank data, loaded on first use; nullptr when it cannot be loaded.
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

int CodeValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'Z') return C - 'A' + 10;
  return -1;
}

// Whether the library has a check for Method; asks it once per method, with std::cerr caught.
bool KnowsMethod(const AccountNumberCheck& C, std::string_view Method) {
  if (Method.size() != 2 || CodeValue(Method[0]) < 0 || CodeValue(Method[1]) < 0) return false;
  std::uint8_t& Known = MethodKnown[static_cast<size_t>(CodeValue(Method[0]) * 36 + CodeValue(Method[1]))];
  if (Known == 0) {
    std::ostringstream Said;
    std::streambuf* Previous = std::cerr.rdbuf(Said.rdbuf());
    try {
      C.check("10000000", "1", std::string(Method));
    } catch (const std::exception&) {
    }
    std::cerr.rdbuf(Previous);
    Known = Said.str().empty() ? 1 : 2;
  }
  return Known == 1;
}

bool OnlyDigits(std::string_view S) {
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

std::uint32_t BankNumber(std::string_view BankCode) {
  std::uint32_t N = 0;
  for (char C : BankCode) N = N * 10 + static_cast<std::uint32_t>(C - '0');
  return N;
}

// The account length of the German row of the country table.
int GermanAccountLength() {
  if (NVX_IBAN::CountryTable.empty()) NVX_IBAN::BuildCountryTable();
  for (const NVX_IBAN::TIBAN& Row : NVX_IBAN::CountryTable)
    if (Row.CountryCode == "DE") return NVX_IBAN::AccountLength(Row);
  return 10;
}

}  // namespace

void UseBankData(std::shared_ptr<const TBankData> Data) { Imported = std::move(Data); }

fw::TDateTime BankDataValidFrom() {
  if (Imported) return Imported->ValidFrom;
  const AccountNumberCheck* C = TheChecker();
  if (!C || C->dataValidStartDate() <= 0) return 0;
  // The library counts seconds since 1970 (UTC midnight of the file's first day).
  return std::floor(static_cast<double>(C->dataValidStartDate()) / 86400.0) + 25569;
}

std::string BankDataAgeNote(fw::TDateTime ValidFrom, fw::TDateTime Today) {
  if (ValidFrom <= 0) return {};
  int Y = 0, M = 0, D = 0;
  fw::DecodeDate(Today, Y, M, D);
  // The same day six months earlier, or the last day of that month when it is shorter.
  M -= 6;
  if (M < 1) {
    M += 12;
    --Y;
  }
  fw::TDateTime Limit = 0;
  while (D > 28 && !fw::TryEncodeDate(Y, M, D, Limit)) --D;
  if (!fw::TryEncodeDate(Y, M, D, Limit)) return {};
  if (std::floor(ValidFrom) >= Limit) return {};
  return "Bankleitzahlendatei vom " + fw::FormatDateTime("dd.mm.yyyy", ValidFrom) + " ist veraltet";
}

TAccountCheck CheckAccount(std::string_view BankCode, std::string_view Account) {
  if (BankCode.size() != 8 || !OnlyDigits(BankCode)) return TAccountCheck::UnknownBank;
  if (Account.empty() || Account.size() > 10 || !OnlyDigits(Account)) return TAccountCheck::Mismatch;
  const AccountNumberCheck* C = TheChecker();
  if (!C) return TAccountCheck::UnknownBank;
  std::string Method;
  if (Imported) {
    const auto It = Imported->Methods.find(BankNumber(BankCode));
    if (It == Imported->Methods.end()) return TAccountCheck::UnknownBank;
    Method.assign(It->second.data(), 2);
  } else {
    try {
      Method = C->findBank(std::string(BankCode)).method;
    } catch (...) {
      return TAccountCheck::UnknownBank;  // the library raises for a bank code it does not know
    }
  }
  if (!KnowsMethod(*C, Method)) return TAccountCheck::UnknownMethod;
  AccountNumberCheck::Result R = AccountNumberCheck::UNKNOWN;
  try {
    R = C->check(std::string(BankCode), std::string(Account), Method);
  } catch (const std::exception&) {
    R = AccountNumberCheck::UNKNOWN;
  }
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
  if (Iban.size() != 22) return Notes;
  // What is paid is the IBAN's own bank code and account: a rule or a bank's conversion may have
  // replaced what was typed.
  const std::string IbanBank(Iban.substr(4, 8));
  const std::string_view IbanAccount = Iban.substr(12);
  const std::string Typed = NVX_IBAN::FilterDigits(BankCode, false);
  if (Typed != IbanBank)
    Notes = JoinNotes(Notes, "Achtung IBAN enth\xE4lt die Bankleitzahl " + IbanBank + " statt " + Typed + "!");
  const size_t FirstOfIban = IbanAccount.find_first_not_of('0');
  const std::string_view Number =
      FirstOfIban == std::string_view::npos ? std::string_view("0") : IbanAccount.substr(FirstOfIban);
  switch (CheckAccount(IbanBank, Number)) {
    case TAccountCheck::Mismatch:
      return JoinNotes(Notes,
                       "Achtung Kontonummer passt nicht zur Bankleitzahl (Pr\xFC"
                       "fziffer)!");
    case TAccountCheck::UnknownBank:
      return JoinNotes(Notes, "Achtung Bankleitzahl unbekannt!");
    case TAccountCheck::UnknownMethod:
      return JoinNotes(Notes,
                       "Achtung Kontonummer nicht pr\xFC"
                       "fbar (Verfahren unbekannt)!");
    case TAccountCheck::Valid:
      break;
  }
  return Notes;
}

std::string JoinNotes(const std::string& Messages, const std::string& Notes) {
  if (Notes.empty()) return Messages;
  if (Messages.empty()) return Notes;
  return Messages + " " + Notes;
}

}  // namespace NVX_Konto
