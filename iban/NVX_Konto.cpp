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

// True for an empty text too, so callers test the length themselves.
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

// Text without the blanks and control characters at its ends, as fw::Trim.
std::string_view Trimmed(std::string_view Text) {
  size_t B = 0, E = Text.size();
  while (B < E && static_cast<unsigned char>(Text[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(Text[E - 1]) <= ' ') --E;
  return Text.substr(B, E - B);
}

// Whether the digits of Text, in their order, are Digits (FilterDigits(Text, false) == Digits).
bool SameDigits(std::string_view Text, std::string_view Digits) {
  size_t N = 0;
  for (char C : Text)
    if (C >= '0' && C <= '9') {
      if (N == Digits.size() || Digits[N] != C) return false;
      ++N;
    }
  return N == Digits.size();
}

// The account length of the German row of the country table; counted again only when the row's
// pattern is not the one counted last.
int GermanAccountLength() {
  static std::string Counted;
  static int Length = 10;
  if (NVX_IBAN::CountryTable.empty()) NVX_IBAN::BuildCountryTable();
  for (const NVX_IBAN::TIBAN& Row : NVX_IBAN::CountryTable)
    if (Row.CountryCode == "DE") {
      if (Counted.empty() || Row.Pattern != Counted) {
        Length = NVX_IBAN::AccountLength(Row);
        Counted = Row.Pattern;
      }
      return Length;
    }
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

void AppendAccountNotes(std::string& Out, size_t From, std::string_view Account, std::string_view BankCode,
                        std::string_view Iban) {
  if (Iban.substr(0, 2) != "DE") return;
  // The digits of the account as typed, between blanks at its ends; leading zeros that fall away
  // lose nothing.
  const std::string_view Given = Trimmed(Account);
  size_t Digits = 0, Significant = 0;
  for (char C : Given)
    if (C >= '0' && C <= '9') {
      ++Digits;
      if (Significant > 0 || C != '0') ++Significant;
    }
  if (Digits == 0) return AppendNote(Out, From, "Achtung Kontonummer fehlt!");
  if (Digits != Given.size()) AppendNote(Out, From, "Achtung Kontonummer enthielt andere Zeichen als Ziffern!");
  const int Length = GermanAccountLength();
  if (Significant > static_cast<size_t>(Length))
    return AppendNote(
        Out, From, "Achtung Kontonummer ist l\xE4nger als " + fw::IntToStr(Length) + " Stellen und wurde gek\xFCrzt!");
  if (Iban.size() != 22) return;
  // What is paid is the IBAN's own bank code and account: a rule or a bank's conversion may have
  // replaced what was typed.
  const std::string_view IbanBank = Iban.substr(4, 8);
  const std::string_view IbanAccount = Iban.substr(12);
  if (!SameDigits(BankCode, IbanBank))
    AppendNote(Out, From,
               "Achtung IBAN enth\xE4lt die Bankleitzahl " + std::string(IbanBank) + " statt " +
                   NVX_IBAN::FilterDigits(BankCode, false) + "!");
  const size_t FirstOfIban = IbanAccount.find_first_not_of('0');
  const std::string_view Number =
      FirstOfIban == std::string_view::npos ? std::string_view("0") : IbanAccount.substr(FirstOfIban);
  switch (CheckAccount(IbanBank, Number)) {
    case TAccountCheck::Mismatch:
      return AppendNote(Out, From,
                        "Achtung Kontonummer passt nicht zur Bankleitzahl (Pr\xFC"
                        "fziffer)!");
    case TAccountCheck::UnknownBank:
      return AppendNote(Out, From, "Achtung Bankleitzahl unbekannt!");
    case TAccountCheck::UnknownMethod:
      return AppendNote(Out, From,
                        "Achtung Kontonummer nicht pr\xFC"
                        "fbar (Verfahren unbekannt)!");
    case TAccountCheck::Valid:
      break;
  }
}

std::string AccountNotes(std::string_view Account, std::string_view BankCode, std::string_view Iban) {
  std::string Notes;
  AppendAccountNotes(Notes, 0, Account, BankCode, Iban);
  return Notes;
}

void AppendNote(std::string& Out, size_t From, std::string_view Note) {
  if (Note.empty()) return;
  if (Out.size() > From) Out += ' ';
  Out += Note;
}

std::string JoinNotes(const std::string& Messages, const std::string& Notes) {
  if (Notes.empty()) return Messages;
  if (Messages.empty()) return Notes;
  return Messages + " " + Notes;
}

}  // namespace NVX_Konto
