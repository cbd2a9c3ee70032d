#include "sepa/nvx_SEPA.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/SplitText.h"
#include "framework/core/Text.h"
#include "iban/NVX_BIC.h"
#include "iban/NVX_IBAN.h"
#include "sepa/SepaText.h"

namespace nvx_SEPA {

// ---------------------------------------------------------------------------------------------
// TSEPA

TSEPA::TSEPA(fw::TComponent* Owner) : fw::TComponent(Owner) {}

void TSEPA::Assign(const TSEPA& Source) {
  if (&Source == this) return;
  CallerOwned = Source.CallerOwned;
  ID = Source.ID;
  lArt = Source.lArt;
  Name = Source.Name;
  IBAN = Source.IBAN;
  BIC = Source.BIC;
  Referenz = Source.Referenz;
  Mandat = Source.Mandat;
  AmendmentIndicator = Source.AmendmentIndicator;
  Verwendungszweck = Source.Verwendungszweck;
  Betrag = Source.Betrag;
  MandatDatum = Source.MandatDatum;
  Termin = Source.Termin;
  TerminAufHeute = Source.TerminAufHeute;
  TerminGelesen = Source.TerminGelesen;
  Datum = Source.Datum;
  Ausgefuehrt = Source.Ausgefuehrt;
  Name2 = Source.Name2;
  IBAN2 = Source.IBAN2;
  BIC2 = Source.BIC2;
  Anschrift = Source.Anschrift;
  Anschrift2 = Source.Anschrift2;
  MandatAlt = Source.MandatAlt;
  GlaeubigerIDAlt = Source.GlaeubigerIDAlt;
  IBANAlt = Source.IBANAlt;
  Bankwechsel = Source.Bankwechsel;
}

const TAnschrift& SenderAddressOf(const TNVX_SEPA& S, const TSEPA& R) {
  return R.Name2.empty() && R.IBAN2.empty() && R.BIC2.empty() ? S.Anschrift : R.Anschrift2;
}

TSender SenderOf(const TNVX_SEPA& S, const TSEPA& R) {
  TSender Out{R.Name2.empty() ? S.Kontoinhaber : R.Name2, R.IBAN2.empty() ? S.IBAN : R.IBAN2, R.BIC2};
  if (R.BIC2.empty() && (R.IBAN2.empty() || R.IBAN2 == S.IBAN)) Out.BIC = S.BIC;
  return Out;
}

// ---------------------------------------------------------------------------------------------
// TNVX_SEPA: life and the IBAN operations

TNVX_SEPA::TNVX_SEPA(fw::TComponent* Owner) : fw::TComponent(Owner) {}

TNVX_SEPA::~TNVX_SEPA() {
  // The list only refers to the records; the owner tree of the base frees those still owned.
  Payments_.clear();
  NVX_IBAN::FreeCountryTable();
  NVX_BIC::FreeRuleLists();
}

void TNVX_SEPA::ComputeIban(const std::string& Country, const std::string& Account, const std::string& BankCode,
                            std::string& Messages, std::string& Iban) {
  NVX_IBAN::ComputeIban(Country.empty() ? Default_Land : Country, Account, BankCode, Messages, Iban);
}

bool TNVX_SEPA::CheckIban(const std::string& Iban) {
  const bool Result = NVX_IBAN::CheckIban(Iban);
  IbanCheckMessage_ = NVX_IBAN::IbanCheckMessage;
  return Result;
}

bool TNVX_SEPA::CheckCreditorId(const std::string& Id) { return NVX_IBAN::CheckCreditorId(Id); }

// ---------------------------------------------------------------------------------------------
// The payment list

bool TNVX_SEPA::ClearPayments() {
  // Frees from the last slot to the first; a slot is emptied even when freeing it raises, and the
  // exception then ends the operation with the rest of the list as it was. A record handed to
  // AddPayment twice fills two slots and is freed once.
  std::unordered_set<const TSEPA*> Freed;
  Freed.reserve(Payments_.size());
  for (size_t I = Payments_.size(); I-- > 0;) {
    TSEPA* Rec = Payments_[I];
    Payments_[I] = nullptr;
    Payments_.pop_back();
    if (Rec != nullptr && Freed.insert(Rec).second && !Rec->CallerOwned) delete Rec;
  }
  Payments_.clear();
  PaymentCount_ = 0;
  PaymentSum_ = 0;
  return true;
}

bool TNVX_SEPA::AddPayment(TSEPA* Record) {
  if (Record == nullptr)
    throw fw::Exception(
        "AddPayment: kein Beleg \xFC"
        "bergeben");
  Payments_.push_back(nullptr);
  if (Record->CallerOwned) {
    TSEPA* Copy = fw::Create<TSEPA>(this);
    Copy->Assign(*Record);
    Copy->CallerOwned = false;
    Payments_.back() = Copy;
  } else {
    // From now on the component owns the record, whoever created it.
    if (Record->Owner() != this) Record->SetOwner(this);
    Payments_.back() = Record;
  }
  ++PaymentCount_;
  PaymentSum_ += RoundDecimals(2, Record->Betrag);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Text functions

namespace {

// FormatFixed for the common case: Decimals 0 to 3 and a magnitude below 1e9 whose scaled
// fraction is not within 1e-6 of a half. The double is M * 2^E exactly, so X * 10^Decimals is
// split exactly into whole and fraction with integers; the 18-digit form of X lies within 5e-7
// (scaled) of X, on the same side of the half, so rounding X itself gives the same digits.
// Returns nullptr when the case does not apply.
char* WriteFixedFast(char* P, int Decimals, double Value) {
  if (Decimals < 0 || Decimals > 3) return nullptr;
  const double X = std::fabs(Value);
  if (!(X < 1e9)) return nullptr;  // also NaN
  std::uint64_t Bits = 0;
  std::memcpy(&Bits, &X, sizeof Bits);
  const int BiasedExp = static_cast<int>(Bits >> 52);
  std::uint64_t M = Bits & ((std::uint64_t{1} << 52) - 1);
  int Shift = 1074;  // X = M / 2^Shift
  if (BiasedExp != 0) {
    M |= std::uint64_t{1} << 52;
    Shift = 1075 - BiasedExp;
  }
  constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000};
  const std::uint64_t Div = kPow10[Decimals];
  std::uint64_t Whole = 0;
  bool Up = false;
  if (M == 0) {
    Whole = 0;
  } else {
    if (Shift <= 0 || Shift >= 64) return nullptr;  // X < 1e9 keeps Shift above 0
    const std::uint64_t Scaled = M * Div;           // below 2^63
    Whole = Scaled >> Shift;
    const std::uint64_t Rest = Scaled & ((std::uint64_t{1} << Shift) - 1);
    const std::uint64_t Half = std::uint64_t{1} << (Shift - 1);
    const std::uint64_t Tolerance = (std::uint64_t{1} << Shift) / 1000000;
    if ((Rest > Half ? Rest - Half : Half - Rest) <= Tolerance) return nullptr;
    Up = Rest > Half;
  }
  const std::uint64_t N = Whole + (Up ? 1 : 0);
  if (Value < 0) *P++ = '-';
  P = WriteUnsigned(P, N / Div);
  if (Decimals > 0) {
    *P++ = '.';
    P = WriteUnsigned(P, N % Div, Decimals);
  }
  return P;
}

// The general FormatFixed: the 18 significant digits of the magnitude, then half away from zero
// at the last decimal.
std::string FormatFixedSlow(int Decimals, double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  const bool Negative = Value < 0;
  const double Magnitude = std::fabs(Value);

  // Digits[0..17] with the first digit's weight 10^Exp.
  char Digits[18];
  int Exp = 0;
  if (Magnitude != 0) {
    char Buf[40];
    const auto Res = std::to_chars(Buf, Buf + sizeof Buf, Magnitude, std::chars_format::scientific, 17);
    // The form is "d.ddddddddddddddddde+XX".
    const char* P = Buf;
    int N = 0;
    for (; P < Res.ptr && *P != 'e'; ++P)
      if (*P >= '0' && *P <= '9' && N < 18) Digits[N++] = *P;
    for (; N < 18; ++N) Digits[N] = '0';
    if (P < Res.ptr) ++P;  // 'e'
    if (P < Res.ptr && *P == '+') ++P;
    std::from_chars(P, Res.ptr, Exp);
  } else {
    for (char& D : Digits) D = '0';
  }
  auto DigitAt = [&](int Weight) -> char {  // the significant digit of weight 10^Weight, or 0
    const int Idx = Exp - Weight;
    return (Idx >= 0 && Idx < 18) ? Digits[Idx] : '0';
  };

  const int IntCount = Exp >= 0 ? Exp + 1 : 1;
  std::string Num(static_cast<size_t>(IntCount + Decimals), '0');
  for (int I = 0; I < IntCount + Decimals; ++I) Num[static_cast<size_t>(I)] = DigitAt(IntCount - 1 - I);
  if (DigitAt(-Decimals - 1) >= '5') {
    int I = IntCount + Decimals - 1;
    for (; I >= 0 && Num[static_cast<size_t>(I)] == '9'; --I) Num[static_cast<size_t>(I)] = '0';
    if (I >= 0)
      ++Num[static_cast<size_t>(I)];
    else
      Num.insert(Num.begin(), '1');
  }
  const size_t IntLen = Num.size() - static_cast<size_t>(Decimals);
  std::string Out;
  Out.reserve(Num.size() + 2);
  if (Negative) Out += '-';
  Out.append(Num, 0, IntLen);
  if (Decimals > 0) {
    Out += '.';
    Out.append(Num, IntLen, std::string::npos);
  }
  return Out;
}

double AmountValue(double Value) { return static_cast<double>(static_cast<long double>(Value) + 0.0000001L); }

}  // namespace

double RoundDecimals(int Digits, double Value) {
  // The factor is "1" followed by Digits zeros, read as a 32-bit integer: 0 to 9 digits fit; the
  // text of any other count is not a valid 32-bit integer.
  static constexpr std::int32_t kFactors[] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
  if (Digits < 0 || Digits > 9) {
    const std::string FactorText = fw::Copy("10000000000000000000000000000", 1, Digits + 1);
    throw fw::EConvertError("'" + FactorText + "' ist kein g\xFCltiger Integerwert");
  }
  const long double Factor = kFactors[Digits];
  const long double Product = static_cast<long double>(Value) * Factor;
  // nearbyintl rounds halves to even in the default rounding mode.
  const long double Rounded = Value > 0 ? std::nearbyintl(Product + 0.000001L) : std::nearbyintl(Product - 0.000001L);
  return static_cast<double>(Rounded / Factor);
}

std::string FormatFixed(int Decimals, double Value) {
  if (Decimals < 0) Decimals = 0;
  char Buf[32];
  if (char* End = WriteFixedFast(Buf, Decimals, Value)) return std::string(Buf, End);
  return FormatFixedSlow(Decimals, Value);
}

std::string FormatAmount(double Value) {
  std::string S = FormatFixed(2, AmountValue(Value));
  const size_t Comma = S.find(',');
  if (Comma != std::string::npos) S[Comma] = '.';
  return S;
}

bool AmountCents(double Value, long long& Cents) {
  if (!(std::fabs(Value) < 1e15)) return false;  // also NaN
  // The rounding of RoundDecimals(2, Value), without the division; rintl rounds halves to even
  // in the default rounding mode, as nearbyintl does.
  const long double Product = static_cast<long double>(Value) * 100;
  Cents = static_cast<long long>(std::rintl(Value > 0 ? Product + 0.000001L : Product - 0.000001L));
  return true;
}

std::string WrittenAmount(double Value) {
  long long Cents = 0;
  if (!AmountCents(Value, Cents)) return FormatFixed(2, RoundDecimals(2, Value));
  char Buf[32];
  return std::string(Buf, WriteCents(Buf, Cents));
}

void SplitText(const std::string& Text, const std::string& Separator, TStringDynArray& Parts) {
  fw::SplitText(Text, Separator, Parts);
}

}  // namespace nvx_SEPA
