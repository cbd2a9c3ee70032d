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
  Datum = Source.Datum;
  Ausgefuehrt = Source.Ausgefuehrt;
  Name2 = Source.Name2;
  IBAN2 = Source.IBAN2;
  BIC2 = Source.BIC2;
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

struct TReplaceRow {
  unsigned char From;
  const char* WithEntities;
  const char* Transliterated;
};

// The replacements in the order they are applied; each is a replace-all over the result of the row
// before. No replacement text holds the character of a later row, so every input byte ends up
// replaced on its own, independently of its neighbours: one table per mode does the same work.
constexpr TReplaceRow kReplaceRows[] = {
    {'&', "&amp;", "+"},        {0xC4, "&#196;", "Ae"}, {0xD6, "&#214;", "Oe"}, {0xDC, "&#220;", "Ue"},
    {0xE4, "&#228;", "ae"},     {0xF6, "&#246;", "oe"}, {0xFC, "&#252;", "ue"}, {0xDF, "&#223;", "ss"},
    {0x8C, "&#140;", "e"},      {0xE5, "&#229;", "a"},  {0xE7, "&#231;", "c"},  {0xE8, "&#232;", "e"},
    {0xE9, "&#233;", "e"},      {'<', "&lt;", "&lt;"},  {'>', "&gt;", "&gt;"},  {'"', "&quot;", "&quot;"},
    {'\'', "&apos;", "&apos;"}, {'_', " ", " "},
};

// The SEPA basic character set, plus "#", "&" and ";" for character references.
bool PassesFilter(unsigned char C, bool Entities) {
  if ((C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z')) return true;
  switch (C) {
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
    case '#':
    case '&':
    case ';':
      return Entities;
    default:
      return false;
  }
}

// What each input byte becomes: at most 6 characters, kept in 8 bytes so that they can be copied
// at once; Changes marks the bytes that do not stand for themselves.
constexpr size_t kMaxEscapedTransliterated = 4;  // "quot", "apos"
constexpr size_t kMaxEscapedEntities = 6;        // "&#196;", "&quot;"

struct TEscapeTable {
  std::uint64_t Text[256] = {};
  unsigned char Len[256] = {};
  unsigned char Changes[256] = {};
  explicit TEscapeTable(bool Entities) {
    for (int B = 0; B < 256; ++B) {
      std::string S(1, static_cast<char>(B));
      for (const TReplaceRow& Row : kReplaceRows) {
        if (static_cast<unsigned char>(S[0]) == Row.From) {
          S = Entities ? Row.WithEntities : Row.Transliterated;
          break;  // the replacement holds no character of a later row
        }
      }
      char Bytes[8] = {};
      unsigned char N = 0;
      for (char C : S)
        if (PassesFilter(static_cast<unsigned char>(C), Entities)) Bytes[N++] = C;
      std::memcpy(&Text[B], Bytes, 8);
      Len[B] = N;
      Changes[B] = !(N == 1 && Bytes[0] == static_cast<char>(B));
    }
  }
};

const TEscapeTable& EscapeTable(bool Entities) {
  static const TEscapeTable WithEntities(true);
  static const TEscapeTable Transliterating(false);
  return Entities ? WithEntities : Transliterating;
}

// Writes the escaped Text at P, at most MaxLen characters; needs room for MaxEscaped * Text.size()
// + 8 bytes (whole entries are copied before the cut is applied). Returns the new end.
char* WriteEscaped(char* P, std::string_view Text, const TEscapeTable& T,
                   size_t MaxLen = std::numeric_limits<size_t>::max()) {
  const auto* S = reinterpret_cast<const unsigned char*>(Text.data());
  const size_t N = Text.size();
  // Most texts hold only characters that stand for themselves: one copy then.
  unsigned Changes = 0;
  for (size_t I = 0; I < N; ++I) Changes |= T.Changes[S[I]];
  if (Changes == 0) {
    const size_t Take = N < MaxLen ? N : MaxLen;
    std::memcpy(P, S, Take);
    return P + Take;
  }
  char* const Start = P;
  for (size_t I = 0; I < N; ++I) {
    std::memcpy(P, &T.Text[S[I]], 8);
    P += T.Len[S[I]];
    if (static_cast<size_t>(P - Start) >= MaxLen) return Start + MaxLen;
  }
  return P;
}

// Upper bound of the bytes WriteEscaped may touch for Text.
size_t EscapedBound(std::string_view Text, size_t MaxEscaped) { return Text.size() * MaxEscaped + 8; }

// The decimal digits of N at P, at least MinDigits of them (zeros in front).
char* WriteUnsigned(char* P, unsigned long long N, int MinDigits = 1) {
  char Buf[24];
  int L = 0;
  do {
    Buf[L++] = static_cast<char>('0' + N % 10);
    N /= 10;
  } while (N != 0);
  while (L < MinDigits) Buf[L++] = '0';
  while (L > 0) *P++ = Buf[--L];
  return P;
}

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

// Bytes the amount of Value may take in the document.
size_t AmountBound(double Value) { return std::fabs(Value) < 1e15 ? 24 : 340; }

// FormatAmount(Value) written at P.
char* WriteAmount(char* P, double Value) {
  const double V = AmountValue(Value);
  if (char* End = WriteFixedFast(P, 2, V)) return End;
  const std::string S = FormatAmount(Value);
  std::memcpy(P, S.data(), S.size());
  return P + S.size();
}

}  // namespace

std::string EscapeXmlText(std::string_view Text, bool Entities) {
  std::string Out(EscapedBound(Text, Entities ? kMaxEscapedEntities : kMaxEscapedTransliterated), '\0');
  char* End = WriteEscaped(Out.data(), Text, EscapeTable(Entities));
  Out.resize(static_cast<size_t>(End - Out.data()));
  return Out;
}

std::string WrittenMandateId(std::string_view Mandat, TSepaFormat Format) {
  std::string Out = EscapeXmlText(Mandat, false);
  if (Format != TSepaFormat::Pain2019) return Out;
  Out.erase(std::remove(Out.begin(), Out.end(), ' '), Out.end());
  if (Out.size() > kIdLength) Out.resize(kIdLength);
  return Out;
}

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

void SplitText(const std::string& Text, const std::string& Separator, TStringDynArray& Parts) {
  fw::SplitText(Text, Separator, Parts);
}

// ---------------------------------------------------------------------------------------------
// The XML writer

namespace {

constexpr char kSpaces[] = "                        ";

// The date part of D as yyyy-mm-dd. The documents repeat few dates (a mandate date for many
// records), so the last one is kept. A date outside the years 1 to 9999 raises EConvertError.
std::string_view DateText(fw::TDateTime D) {
  static thread_local fw::TDateTime LastDate = 0;
  static thread_local char Buf[32];
  static thread_local size_t Len = 0;
  if (Len != 0 && D == LastDate) return std::string_view(Buf, Len);
  int Y = 0, M = 0, Day = 0;
  fw::DecodeDate(D, Y, M, Day);
  char* P = Buf;
  long long Year = Y;
  if (Year < 0) {
    *P++ = '-';
    Year = -Year;
  }
  P = WriteUnsigned(P, static_cast<unsigned long long>(Year), 4);
  *P++ = '-';
  *P++ = static_cast<char>('0' + (M / 10) % 10);
  *P++ = static_cast<char>('0' + M % 10);
  *P++ = '-';
  *P++ = static_cast<char>('0' + (Day / 10) % 10);
  *P++ = static_cast<char>('0' + Day % 10);
  LastDate = D;
  Len = static_cast<size_t>(P - Buf);
  return std::string_view(Buf, Len);
}

// Writes the document into a buffer sized beforehand for the worst case; fixed texts are string
// literals whose lengths the compiler knows.
class TDocWriter {
 public:
  explicit TDocWriter(char* Start) : P_(Start), T_(&EscapeTable(false)) {}
  char* End() const { return P_; }

  template <size_t N>
  void Lit(const char (&S)[N]) {
    std::memcpy(P_, S, N - 1);
    P_ += N - 1;
  }
  void Spaces(int N) {
    assert(N >= 0 && static_cast<size_t>(N) < sizeof kSpaces);
    std::memcpy(P_, kSpaces, static_cast<size_t>(N));
    P_ += N;
  }
  // A whole fixed line with its line end.
  template <size_t N>
  void Line(int Indent, const char (&S)[N]) {
    Spaces(Indent);
    Lit(S);
    Lit("\r\n");
  }
  // Indentation and start tag of a line with content.
  template <size_t N>
  void Open(int Indent, const char (&S)[N]) {
    Spaces(Indent);
    Lit(S);
  }
  // End tag and line end.
  template <size_t N>
  void Close(const char (&S)[N]) {
    Lit(S);
    Lit("\r\n");
  }
  void Text(std::string_view S) {
    std::memcpy(P_, S.data(), S.size());
    P_ += S.size();
  }
  void Escaped(std::string_view S, size_t MaxLen = std::numeric_limits<size_t>::max()) {
    P_ = WriteEscaped(P_, S, *T_, MaxLen);
  }
  // An identifier without blanks (a mandate id): escaped, blanks dropped, then cut.
  void EscapedWithoutBlanks(std::string_view S, size_t MaxLen) {
    char* const Start = P_;
    char* const End = WriteEscaped(P_, S, *T_);
    char* Out = Start;
    for (char* C = Start; C < End && static_cast<size_t>(Out - Start) < MaxLen; ++C)
      if (*C != ' ') *Out++ = *C;
    P_ = Out;
  }
  void Amount(double V) { P_ = WriteAmount(P_, V); }
  void Two(int V) {
    *P_++ = static_cast<char>('0' + (V / 10) % 10);
    *P_++ = static_cast<char>('0' + V % 10);
  }
  // The date part of D as yyyy-mm-dd.
  void Date(fw::TDateTime D) { Text(DateText(D)); }

 private:
  char* P_;
  const TEscapeTable* T_;
};

// Whether anything of Text is left once it is escaped (transliterating mode).
bool HasEscapedText(std::string_view Text) {
  const TEscapeTable& T = EscapeTable(false);
  for (unsigned char C : Text)
    if (T.Len[C] != 0) return true;
  return false;
}

// Bytes of the fixed texts of the head, of a block's head, of one transaction and of the closing
// lines, with room to spare; the variable texts are added per value. The writer copies escaped
// characters 8 bytes at a time, hence the slack at the end. TDocParts::End checks every bound.
constexpr size_t kHeadFixed = 800;
constexpr size_t kBlockFixed = 1600;
constexpr size_t kTransactionFixed = 1200;
constexpr size_t kDateBound = 24;  // "-2147483648-12-31" at most
constexpr size_t kCountBound = 24;
constexpr size_t kTailFixed = 64;
constexpr size_t kSlack = 8;

// Bytes the escaped Text may take, at most MaxLen.
size_t Room(const std::string& Text, size_t MaxLen = std::numeric_limits<size_t>::max()) {
  const size_t N = Text.size() * kMaxEscapedTransliterated;
  return N < MaxLen ? N : MaxLen;
}

// The scratch buffer of one part of the document and the text the parts are appended to.
class TDocParts {
 public:
  explicit TDocParts(std::string& Out) : Out_(Out) {}
  // A writer with room for Bound bytes. The caller keeps it in a local variable, where its
  // position can stay in a register, and hands it back to End.
  TDocWriter Begin(size_t Bound) {
    Bound += kSlack;
    if (Bound > Capacity_) {
      Capacity_ = std::max(Bound, 2 * Capacity_);
      Buffer_.reset(new char[Capacity_]);
    }
    Bound_ = Bound;
    return TDocWriter(Buffer_.get());
  }
  // Appends what W wrote since Begin.
  void End(const TDocWriter& W) {
    const size_t N = static_cast<size_t>(W.End() - Buffer_.get());
    // The room is counted from the tables; running past it would be a fault of this unit.
    if (N + kSlack > Bound_) std::abort();
    Out_.append(Buffer_.get(), N);
  }

 private:
  std::string& Out_;
  std::unique_ptr<char[]> Buffer_;
  size_t Capacity_ = 0;
  size_t Bound_ = 0;
};

// One payment-information block: the records that share the requested date, the sender and, for
// direct debits, the sequence type, all as written.
struct TBlock {
  std::string SeqTp;            // escaped; direct debits only
  std::string Date;             // yyyy-mm-dd
  std::string Name;             // the sender's name, escaped and cut
  std::string IBAN;             // the sender's IBAN, escaped
  std::string BIC;              // the sender's BIC, escaped; may be empty
  std::vector<TSEPA*> Records;  // in writing order: the record added last first
  int Count = 0;
  double Sum = 0;  // the amounts rounded to cents, added in reading order
};

bool SameSender(const TSender& A, const TSender& B) { return A.Name == B.Name && A.IBAN == B.IBAN && A.BIC == B.BIC; }

// The blocks in the order in which walking the list from its last record to its first meets
// them.
std::vector<TBlock> MakeBlocks(const TNVX_SEPA& S, const std::vector<TSEPA*>& Payments, bool Transfer) {
  std::vector<TBlock> Blocks;
  std::unordered_map<std::string, size_t> Index;
  std::string Key, LastKey, LastArt, LastSeqTp, Name, Iban, Bic;
  bool HaveArt = false;
  fw::TDateTime LastTermin = 0;
  TSender LastSender{};
  size_t LastBlock = 0;
  for (size_t I = Payments.size(); I-- > 0;) {
    TSEPA* R = Payments[I];
    const TSender Sender = SenderOf(S, *R);
    // Most lists repeat the record before: the same raw values give the same block.
    if (!Blocks.empty() && R->Termin == LastTermin && (Transfer || R->lArt == LastArt) &&
        SameSender(Sender, LastSender)) {
      Blocks[LastBlock].Records.push_back(R);
      continue;
    }
    if (!Transfer && (!HaveArt || R->lArt != LastArt)) {
      LastArt = R->lArt;
      LastSeqTp = EscapeXmlText(R->lArt, false);
      HaveArt = true;
    }
    LastTermin = R->Termin;
    LastSender = Sender;
    Name = fw::Copy(EscapeXmlText(Sender.Name, false), 1, kNameLength);
    Iban = EscapeXmlText(Sender.IBAN, false);
    Bic = EscapeXmlText(Sender.BIC, false);
    Key.clear();
    if (!Transfer) Key = LastSeqTp;
    Key += '\n';
    Key += DateText(R->Termin);
    // Escaped texts hold no line feed: the parts of the key stay apart.
    for (const std::string* Part : {&Name, &Iban, &Bic}) {
      Key += '\n';
      Key += *Part;
    }
    if (Blocks.empty() || Key != LastKey) {
      const auto [It, New] = Index.try_emplace(Key, Blocks.size());
      if (New) {
        Blocks.emplace_back();
        TBlock& B = Blocks.back();
        if (!Transfer) B.SeqTp = LastSeqTp;
        B.Date = std::string(DateText(R->Termin));
        B.Name = Name;
        B.IBAN = Iban;
        B.BIC = Bic;
      }
      LastBlock = It->second;
      LastKey = Key;
    }
    Blocks[LastBlock].Records.push_back(R);
  }
  for (TBlock& B : Blocks) {
    B.Count = static_cast<int>(B.Records.size());
    if (Blocks.size() == 1) break;  // the caller takes the list's totals
    double Sum = 0;
    for (auto It = B.Records.rbegin(); It != B.Records.rend(); ++It) Sum += RoundDecimals(2, (*It)->Betrag);
    B.Sum = Sum;
  }
  return Blocks;
}

// The id of block Number (0 for the first): the message id, then the message id with "-2",
// "-3", ...; the message id is cut so that the whole stays within 35 characters. The first one
// is cut only when Cut (the 2019 documents).
void WriteBlockId(TDocWriter& W, const std::string& MessageID, size_t Number, bool Cut) {
  if (Number == 0) {
    W.Escaped(MessageID, Cut ? kIdLength : std::numeric_limits<size_t>::max());
    return;
  }
  const std::string Suffix = "-" + std::to_string(Number + 1);
  W.Escaped(MessageID, kIdLength - Suffix.size());
  W.Text(Suffix);
}

// The values every part of a document needs.
struct TDocument {
  const TNVX_SEPA& S;
  int Kind;
  bool Transfer;
  int Count;   // of the whole list
  double Sum;  // of the whole list
  TDocParts& Parts;
  std::string_view FirstSender;  // the written name of the first block's sender
};

// The initiating party: the component's Kontoinhaber, or, when nothing of it is left once
// escaped, the sender of the first block.
void WriteInitiatingPartyName(TDocWriter& W, const TDocument& D) {
  if (HasEscapedText(D.S.Kontoinhaber))
    W.Escaped(D.S.Kontoinhaber, kNameLength);
  else
    W.Text(D.FirstSender);
}

size_t BlockBound(const TDocument& D, const TBlock& B) {
  const TNVX_SEPA& S = D.S;
  return kBlockFixed + Room(S.MessageID) + kCountBound + B.Name.size() + B.IBAN.size() + B.BIC.size() +
         Room(S.GlaeubigerID) + B.SeqTp.size() + AmountBound(B.Sum) + kCountBound + kDateBound;
}

size_t TransactionBound(const TSEPA& R) {
  return kTransactionFixed + Room(R.Referenz) + Room(R.BIC) + Room(R.Name, kNameLength) + Room(R.IBAN) +
         Room(R.Mandat) + Room(R.AmendmentIndicator) + kRemittanceLength + AmountBound(R.Betrag) + kDateBound;
}

// The remittance text of R, escaped and cut, in Buf (kRemittanceLength + kSlack bytes).
std::string_view RemittanceText(const TSEPA& R, char* Buf) {
  return std::string_view(
      Buf, static_cast<size_t>(WriteEscaped(Buf, R.Verwendungszweck, EscapeTable(false), kRemittanceLength) - Buf));
}

// ---- pain.001.002.03 and pain.008.002.02 ----

void WriteHead2009(const TDocument& D) {
  const TNVX_SEPA& S = D.S;
  TDocWriter W =
      D.Parts.Begin(kHeadFixed + Room(S.MessageID) + kNameLength + AmountBound(D.Sum) + kCountBound + kDateBound);
  W.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  if (D.Transfer) {
    W.Line(0,
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.002.03\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain.001.002.03 "
           "pain.001.002.03.xsd\">");
    W.Line(2, "<CstmrCdtTrfInitn>");
  } else {
    W.Line(0,
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.002.02\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain.008.002.02 "
           "pain.008.002.02.xsd\">");
    W.Line(2, "<CstmrDrctDbtInitn>");
  }
  W.Line(3, "<GrpHdr>");
  W.Open(4, "<MsgId>");
  W.Escaped(S.MessageID);
  W.Close("</MsgId>");
  {
    // The clock is read twice: first for the date, then for the time; local time, not UTC.
    W.Open(4, "<CreDtTm>");
    W.Date(fw::Now());
    W.Lit("T");
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
    fw::DecodeTime(fw::Now(), Hour, Min, Sec, MSec);
    const char Sep = fw::FormatSettings.TimeSeparator;
    W.Two(Hour);
    W.Text(std::string_view(&Sep, 1));
    W.Two(Min);
    W.Text(std::string_view(&Sep, 1));
    W.Two(Sec);
    W.Close(".000Z</CreDtTm>");
  }
  W.Open(4, "<NbOfTxs>");
  W.Text(fw::IntToStr(D.Count));
  W.Close("</NbOfTxs>");
  W.Open(4, "<CtrlSum>");
  W.Amount(D.Sum);
  W.Close("</CtrlSum>");
  W.Line(4, "<InitgPty>");
  W.Open(5, "<Nm>");
  WriteInitiatingPartyName(W, D);
  W.Close("</Nm>");
  W.Line(4, "</InitgPty>");
  W.Line(3, "</GrpHdr>");
  D.Parts.End(W);
}

void WriteBlockHead2009(const TDocument& D, const TBlock& B, size_t Number) {
  const TNVX_SEPA& S = D.S;
  TDocWriter W = D.Parts.Begin(BlockBound(D, B));
  W.Line(3, "<PmtInf>");
  W.Open(4, "<PmtInfId>");
  WriteBlockId(W, S.MessageID, Number, false);
  W.Close("</PmtInfId>");
  if (D.Transfer)
    W.Line(4, "<PmtMtd>TRF</PmtMtd>");
  else
    W.Line(4, "<PmtMtd>DD</PmtMtd>");
  if (B.Count != 1 && S.Kontoauszug_Sammler)
    W.Line(4, "<BtchBookg>true</BtchBookg>");
  else
    W.Line(4, "<BtchBookg>false</BtchBookg>");
  W.Open(4, "<NbOfTxs>");
  W.Text(fw::IntToStr(B.Count));
  W.Close("</NbOfTxs>");
  W.Open(4, "<CtrlSum>");
  W.Amount(B.Sum);
  W.Close("</CtrlSum>");
  W.Line(4, "<PmtTpInf>");
  W.Line(5, "<SvcLvl>");
  W.Line(6, "<Cd>SEPA</Cd>");
  W.Line(5, "</SvcLvl>");
  if (!D.Transfer) {
    W.Line(5, "<LclInstrm>");
    if (D.Kind == skLastschriftBasis)
      W.Line(6, "<Cd>CORE</Cd>");
    else
      W.Line(6, "<Cd>B2B</Cd>");
    W.Line(5, "</LclInstrm>");
    // The sequence type comes from a database column: escaped like every other free text.
    W.Open(5, "<SeqTp>");
    W.Text(B.SeqTp);
    W.Close("</SeqTp>");
  }
  W.Line(4, "</PmtTpInf>");
  if (D.Transfer) {
    W.Open(4, "<ReqdExctnDt>");
    W.Text(B.Date);
    W.Close("</ReqdExctnDt>");
    W.Line(5, "<Dbtr>");
    W.Open(6, "<Nm>");
    W.Text(B.Name);
    W.Close("</Nm>");
    W.Line(5, "</Dbtr>");
    W.Line(5, "<DbtrAcct>");
    W.Line(6, "<Id>");
    W.Open(7, "<IBAN>");
    W.Text(B.IBAN);
    W.Close("</IBAN>");
    W.Line(6, "</Id>");
    W.Line(5, "</DbtrAcct>");
    W.Line(5, "<DbtrAgt>");
    W.Line(6, "<FinInstnId>");
    W.Open(7, "<BIC>");
    W.Text(B.BIC);
    W.Close("</BIC>");
    W.Line(6, "</FinInstnId>");
    W.Line(5, "</DbtrAgt>");
  } else {
    W.Open(4, "<ReqdColltnDt>");
    W.Text(B.Date);
    W.Close("</ReqdColltnDt>");
    W.Line(5, "<Cdtr>");
    W.Open(6, "<Nm>");
    W.Text(B.Name);
    W.Close("</Nm>");
    W.Line(5, "</Cdtr>");
    W.Line(5, "<CdtrAcct>");
    W.Line(6, "<Id>");
    W.Open(7, "<IBAN>");
    W.Text(B.IBAN);
    W.Close("</IBAN>");
    W.Line(6, "</Id>");
    W.Line(5, "</CdtrAcct>");
    W.Line(5, "<CdtrAgt>");
    W.Line(6, "<FinInstnId>");
    W.Open(7, "<BIC>");
    W.Text(B.BIC);
    W.Close("</BIC>");
    W.Line(6, "</FinInstnId>");
    W.Line(5, "</CdtrAgt>");
  }
  W.Line(5, "<ChrgBr>SLEV</ChrgBr>");
  if (!D.Transfer) {
    W.Line(5, "<CdtrSchmeId>");
    W.Line(6, "<Id>");
    W.Line(7, "<PrvtId>");
    W.Line(8, "<Othr>");
    W.Open(9, "<Id>");
    W.Escaped(S.GlaeubigerID);
    W.Close("</Id>");
    W.Line(9, "<SchmeNm>");
    W.Line(10, "<Prtry>SEPA</Prtry>");
    W.Line(9, "</SchmeNm>");
    W.Line(8, "</Othr>");
    W.Line(7, "</PrvtId>");
    W.Line(6, "</Id>");
    W.Line(5, "</CdtrSchmeId>");
  }
  D.Parts.End(W);
}

void WriteTransaction2009(const TDocument& D, TSEPA& R) {
  char Remittance[kRemittanceLength + kSlack];
  if (R.Referenz.empty()) R.Referenz = "NOTPROVIDED";
  TDocWriter W = D.Parts.Begin(TransactionBound(R));
  // An empty Ustrd is not allowed, so the optional RmtInf is left out for an empty text.
  const std::string_view Ustrd = RemittanceText(R, Remittance);
  if (D.Transfer) {
    W.Line(5, "<CdtTrfTxInf>");
    W.Line(6, "<PmtId>");
    W.Open(7, "<EndToEndId>");
    W.Escaped(R.Referenz);
    W.Close("</EndToEndId>");
    W.Line(6, "</PmtId>");
    W.Line(6, "<Amt>");
    W.Open(7, "<InstdAmt Ccy=\"EUR\">");
    W.Amount(R.Betrag);
    W.Close("</InstdAmt>");
    W.Line(6, "</Amt>");
    W.Line(6, "<CdtrAgt>");
    W.Line(7, "<FinInstnId>");
    W.Open(8, "<BIC>");
    W.Escaped(R.BIC);
    W.Close("</BIC>");
    W.Line(7, "</FinInstnId>");
    W.Line(6, "</CdtrAgt>");
    W.Line(6, "<Cdtr>");
    W.Open(7, "<Nm>");
    W.Escaped(R.Name, kNameLength);
    W.Close("</Nm>");
    W.Line(6, "</Cdtr>");
    W.Line(6, "<CdtrAcct>");
    W.Line(7, "<Id>");
    W.Open(8, "<IBAN>");
    W.Escaped(R.IBAN);
    W.Close("</IBAN>");
    W.Line(7, "</Id>");
    W.Line(6, "</CdtrAcct>");
    if (!Ustrd.empty()) {
      W.Line(6, "<RmtInf>");
      W.Open(7, "<Ustrd>");
      W.Text(Ustrd);
      W.Close("</Ustrd>");
      W.Line(6, "</RmtInf>");
    }
    W.Line(5, "</CdtTrfTxInf>");
  } else {
    W.Line(5, "<DrctDbtTxInf>");
    W.Line(6, "<PmtId>");
    W.Open(7, "<EndToEndId>");
    W.Escaped(R.Referenz);
    W.Close("</EndToEndId>");
    W.Line(6, "</PmtId>");
    W.Open(6, "<InstdAmt Ccy=\"EUR\">");
    W.Amount(R.Betrag);
    W.Close("</InstdAmt>");
    W.Line(6, "<DrctDbtTx>");
    W.Line(7, "<MndtRltdInf>");
    W.Open(8, "<MndtId>");
    W.Escaped(R.Mandat);
    W.Close("</MndtId>");
    W.Open(8, "<DtOfSgntr>");
    W.Date(R.MandatDatum);
    W.Close("</DtOfSgntr>");
    W.Open(8, "<AmdmntInd>");
    W.Escaped(R.AmendmentIndicator);
    W.Close("</AmdmntInd>");
    W.Line(7, "</MndtRltdInf>");
    W.Line(6, "</DrctDbtTx>");
    W.Line(6, "<DbtrAgt>");
    W.Line(7, "<FinInstnId>");
    W.Open(8, "<BIC>");
    W.Escaped(R.BIC);
    W.Close("</BIC>");
    W.Line(7, "</FinInstnId>");
    W.Line(6, "</DbtrAgt>");
    W.Line(6, "<Dbtr>");
    W.Open(7, "<Nm>");
    W.Escaped(R.Name, kNameLength);
    W.Close("</Nm>");
    W.Line(6, "</Dbtr>");
    W.Line(6, "<DbtrAcct>");
    W.Line(7, "<Id>");
    W.Open(8, "<IBAN>");
    W.Escaped(R.IBAN);
    W.Close("</IBAN>");
    W.Line(7, "</Id>");
    W.Line(6, "</DbtrAcct>");
    if (!Ustrd.empty()) {
      W.Line(6, "<RmtInf>");
      W.Open(7, "<Ustrd>");
      W.Text(Ustrd);
      W.Close("</Ustrd>");
      W.Line(6, "</RmtInf>");
    }
    W.Line(5, "</DrctDbtTxInf>");
  }
  D.Parts.End(W);
}

void WriteBlockTail2009(const TDocument& D) {
  TDocWriter W = D.Parts.Begin(kTailFixed);
  W.Line(4, "</PmtInf>");
  D.Parts.End(W);
}

void WriteTail2009(const TDocument& D) {
  // No line end after the last line.
  TDocWriter W = D.Parts.Begin(kTailFixed);
  if (D.Transfer)
    W.Line(2, "</CstmrCdtTrfInitn>");
  else
    W.Line(2, "</CstmrDrctDbtInitn>");
  W.Lit("</Document>");
  D.Parts.End(W);
}

// ---- pain.001.001.09 and pain.008.001.08 ----
// Names are cut to 70 characters everywhere, identifiers to 35, a mandate id loses its blanks;
// an agent without a BIC is left out where the schema allows it and written as "NOTPROVIDED"
// where it is required.

// The financial-institution part of an agent at Indent: the BIC as written, or "NOTPROVIDED".
void WriteWrittenAgent2019(TDocWriter& W, int Indent, std::string_view WrittenBic) {
  W.Line(Indent, "<FinInstnId>");
  if (!WrittenBic.empty()) {
    W.Open(Indent + 2, "<BICFI>");
    W.Text(WrittenBic);
    W.Close("</BICFI>");
  } else {
    W.Line(Indent + 2, "<Othr>");
    W.Line(Indent + 4, "<Id>NOTPROVIDED</Id>");
    W.Line(Indent + 2, "</Othr>");
  }
  W.Line(Indent, "</FinInstnId>");
}

// The same for a BIC of a record, escaped while it is written.
void WriteAgent2019(TDocWriter& W, int Indent, const std::string& Bic) {
  W.Line(Indent, "<FinInstnId>");
  if (HasEscapedText(Bic)) {
    W.Open(Indent + 2, "<BICFI>");
    W.Escaped(Bic);
    W.Close("</BICFI>");
  } else {
    W.Line(Indent + 2, "<Othr>");
    W.Line(Indent + 4, "<Id>NOTPROVIDED</Id>");
    W.Line(Indent + 2, "</Othr>");
  }
  W.Line(Indent, "</FinInstnId>");
}

void WriteHead2019(const TDocument& D) {
  const TNVX_SEPA& S = D.S;
  TDocWriter W = D.Parts.Begin(kHeadFixed + Room(S.MessageID, kIdLength) + kNameLength + AmountBound(D.Sum) +
                               kCountBound + kDateBound);
  W.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  if (D.Transfer) {
    W.Line(0,
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.09\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.09 "
           "pain.001.001.09.xsd\">");
    W.Line(2, "<CstmrCdtTrfInitn>");
  } else {
    W.Line(0,
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.08\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.08 "
           "pain.008.001.08.xsd\">");
    W.Line(2, "<CstmrDrctDbtInitn>");
  }
  W.Line(4, "<GrpHdr>");
  W.Open(6, "<MsgId>");
  W.Escaped(S.MessageID, kIdLength);
  W.Close("</MsgId>");
  {
    // Local time, read once, without a zone: the clock answers in local time.
    const fw::TDateTime Now = fw::Now();
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
    fw::DecodeTime(Now, Hour, Min, Sec, MSec);
    W.Open(6, "<CreDtTm>");
    W.Date(Now);
    W.Lit("T");
    W.Two(Hour);
    W.Lit(":");
    W.Two(Min);
    W.Lit(":");
    W.Two(Sec);
    W.Close("</CreDtTm>");
  }
  W.Open(6, "<NbOfTxs>");
  W.Text(fw::IntToStr(D.Count));
  W.Close("</NbOfTxs>");
  W.Open(6, "<CtrlSum>");
  W.Amount(D.Sum);
  W.Close("</CtrlSum>");
  W.Line(6, "<InitgPty>");
  W.Open(8, "<Nm>");
  WriteInitiatingPartyName(W, D);
  W.Close("</Nm>");
  W.Line(6, "</InitgPty>");
  W.Line(4, "</GrpHdr>");
  D.Parts.End(W);
}

void WriteBlockHead2019(const TDocument& D, const TBlock& B, size_t Number) {
  const TNVX_SEPA& S = D.S;
  TDocWriter W = D.Parts.Begin(BlockBound(D, B));
  W.Line(4, "<PmtInf>");
  W.Open(6, "<PmtInfId>");
  WriteBlockId(W, S.MessageID, Number, true);
  W.Close("</PmtInfId>");
  if (D.Transfer)
    W.Line(6, "<PmtMtd>TRF</PmtMtd>");
  else
    W.Line(6, "<PmtMtd>DD</PmtMtd>");
  if (B.Count != 1 && S.Kontoauszug_Sammler)
    W.Line(6, "<BtchBookg>true</BtchBookg>");
  else
    W.Line(6, "<BtchBookg>false</BtchBookg>");
  W.Open(6, "<NbOfTxs>");
  W.Text(fw::IntToStr(B.Count));
  W.Close("</NbOfTxs>");
  W.Open(6, "<CtrlSum>");
  W.Amount(B.Sum);
  W.Close("</CtrlSum>");
  W.Line(6, "<PmtTpInf>");
  W.Line(8, "<SvcLvl>");
  W.Line(10, "<Cd>SEPA</Cd>");
  W.Line(8, "</SvcLvl>");
  if (!D.Transfer) {
    W.Line(8, "<LclInstrm>");
    if (D.Kind == skLastschriftBasis)
      W.Line(10, "<Cd>CORE</Cd>");
    else
      W.Line(10, "<Cd>B2B</Cd>");
    W.Line(8, "</LclInstrm>");
    W.Open(8, "<SeqTp>");
    W.Text(B.SeqTp);
    W.Close("</SeqTp>");
  }
  W.Line(6, "</PmtTpInf>");
  if (D.Transfer) {
    W.Line(6, "<ReqdExctnDt>");
    W.Open(8, "<Dt>");
    W.Text(B.Date);
    W.Close("</Dt>");
    W.Line(6, "</ReqdExctnDt>");
    W.Line(6, "<Dbtr>");
    W.Open(8, "<Nm>");
    W.Text(B.Name);
    W.Close("</Nm>");
    W.Line(6, "</Dbtr>");
    W.Line(6, "<DbtrAcct>");
    W.Line(8, "<Id>");
    W.Open(10, "<IBAN>");
    W.Text(B.IBAN);
    W.Close("</IBAN>");
    W.Line(8, "</Id>");
    W.Line(6, "</DbtrAcct>");
    W.Line(6, "<DbtrAgt>");
    WriteWrittenAgent2019(W, 8, B.BIC);
    W.Line(6, "</DbtrAgt>");
    W.Line(6, "<ChrgBr>SLEV</ChrgBr>");
  } else {
    W.Open(6, "<ReqdColltnDt>");
    W.Text(B.Date);
    W.Close("</ReqdColltnDt>");
    W.Line(6, "<Cdtr>");
    W.Open(8, "<Nm>");
    W.Text(B.Name);
    W.Close("</Nm>");
    W.Line(6, "</Cdtr>");
    W.Line(6, "<CdtrAcct>");
    W.Line(8, "<Id>");
    W.Open(10, "<IBAN>");
    W.Text(B.IBAN);
    W.Close("</IBAN>");
    W.Line(8, "</Id>");
    W.Line(6, "</CdtrAcct>");
    W.Line(6, "<CdtrAgt>");
    WriteWrittenAgent2019(W, 8, B.BIC);
    W.Line(6, "</CdtrAgt>");
    W.Line(6, "<ChrgBr>SLEV</ChrgBr>");
    W.Line(6, "<CdtrSchmeId>");
    W.Line(8, "<Id>");
    W.Line(10, "<PrvtId>");
    W.Line(12, "<Othr>");
    W.Open(14, "<Id>");
    W.Escaped(S.GlaeubigerID, kIdLength);
    W.Close("</Id>");
    W.Line(14, "<SchmeNm>");
    W.Line(16, "<Prtry>SEPA</Prtry>");
    W.Line(14, "</SchmeNm>");
    W.Line(12, "</Othr>");
    W.Line(10, "</PrvtId>");
    W.Line(8, "</Id>");
    W.Line(6, "</CdtrSchmeId>");
  }
  D.Parts.End(W);
}

void WriteTransaction2019(const TDocument& D, TSEPA& R) {
  char Remittance[kRemittanceLength + kSlack];
  if (R.Referenz.empty()) R.Referenz = "NOTPROVIDED";
  TDocWriter W = D.Parts.Begin(TransactionBound(R));
  const std::string_view Ustrd = RemittanceText(R, Remittance);
  if (D.Transfer) {
    W.Line(6, "<CdtTrfTxInf>");
    W.Line(8, "<PmtId>");
    W.Open(10, "<EndToEndId>");
    W.Escaped(R.Referenz, kIdLength);
    W.Close("</EndToEndId>");
    W.Line(8, "</PmtId>");
    W.Line(8, "<Amt>");
    W.Open(10, "<InstdAmt Ccy=\"EUR\">");
    W.Amount(R.Betrag);
    W.Close("</InstdAmt>");
    W.Line(8, "</Amt>");
    // Without a BIC the creditor's bank is found from the IBAN.
    if (HasEscapedText(R.BIC)) {
      W.Line(8, "<CdtrAgt>");
      WriteAgent2019(W, 10, R.BIC);
      W.Line(8, "</CdtrAgt>");
    }
    W.Line(8, "<Cdtr>");
    W.Open(10, "<Nm>");
    W.Escaped(R.Name, kNameLength);
    W.Close("</Nm>");
    W.Line(8, "</Cdtr>");
    W.Line(8, "<CdtrAcct>");
    W.Line(10, "<Id>");
    W.Open(12, "<IBAN>");
    W.Escaped(R.IBAN);
    W.Close("</IBAN>");
    W.Line(10, "</Id>");
    W.Line(8, "</CdtrAcct>");
    if (!Ustrd.empty()) {
      W.Line(8, "<RmtInf>");
      W.Open(10, "<Ustrd>");
      W.Text(Ustrd);
      W.Close("</Ustrd>");
      W.Line(8, "</RmtInf>");
    }
    W.Line(6, "</CdtTrfTxInf>");
  } else {
    W.Line(6, "<DrctDbtTxInf>");
    W.Line(8, "<PmtId>");
    W.Open(10, "<EndToEndId>");
    W.Escaped(R.Referenz, kIdLength);
    W.Close("</EndToEndId>");
    W.Line(8, "</PmtId>");
    W.Open(8, "<InstdAmt Ccy=\"EUR\">");
    W.Amount(R.Betrag);
    W.Close("</InstdAmt>");
    W.Line(8, "<DrctDbtTx>");
    W.Line(10, "<MndtRltdInf>");
    W.Open(12, "<MndtId>");
    W.EscapedWithoutBlanks(R.Mandat, kIdLength);
    W.Close("</MndtId>");
    W.Open(12, "<DtOfSgntr>");
    W.Date(R.MandatDatum);
    W.Close("</DtOfSgntr>");
    if (!R.AmendmentIndicator.empty()) {
      W.Open(12, "<AmdmntInd>");
      W.Escaped(R.AmendmentIndicator);
      W.Close("</AmdmntInd>");
    }
    W.Line(10, "</MndtRltdInf>");
    W.Line(8, "</DrctDbtTx>");
    W.Line(8, "<DbtrAgt>");
    WriteAgent2019(W, 10, R.BIC);
    W.Line(8, "</DbtrAgt>");
    W.Line(8, "<Dbtr>");
    W.Open(10, "<Nm>");
    W.Escaped(R.Name, kNameLength);
    W.Close("</Nm>");
    W.Line(8, "</Dbtr>");
    W.Line(8, "<DbtrAcct>");
    W.Line(10, "<Id>");
    W.Open(12, "<IBAN>");
    W.Escaped(R.IBAN);
    W.Close("</IBAN>");
    W.Line(10, "</Id>");
    W.Line(8, "</DbtrAcct>");
    if (!Ustrd.empty()) {
      W.Line(8, "<RmtInf>");
      W.Open(10, "<Ustrd>");
      W.Text(Ustrd);
      W.Close("</Ustrd>");
      W.Line(8, "</RmtInf>");
    }
    W.Line(6, "</DrctDbtTxInf>");
  }
  D.Parts.End(W);
}

void WriteBlockTail2019(const TDocument& D) {
  TDocWriter W = D.Parts.Begin(kTailFixed);
  W.Line(4, "</PmtInf>");
  D.Parts.End(W);
}

void WriteTail2019(const TDocument& D) {
  TDocWriter W = D.Parts.Begin(kTailFixed);
  if (D.Transfer)
    W.Line(2, "</CstmrCdtTrfInitn>");
  else
    W.Line(2, "</CstmrDrctDbtInitn>");
  W.Lit("</Document>");
  D.Parts.End(W);
}

// The whole document: head, the blocks with their transactions, closing lines.
void WriteDocument(const TDocument& D, const std::vector<TBlock>& Blocks, bool Current) {
  if (Current)
    WriteHead2019(D);
  else
    WriteHead2009(D);
  for (size_t N = 0; N < Blocks.size(); ++N) {
    if (Current) {
      WriteBlockHead2019(D, Blocks[N], N);
      for (TSEPA* R : Blocks[N].Records) WriteTransaction2019(D, *R);
      WriteBlockTail2019(D);
    } else {
      WriteBlockHead2009(D, Blocks[N], N);
      for (TSEPA* R : Blocks[N].Records) WriteTransaction2009(D, *R);
      WriteBlockTail2009(D);
    }
  }
  if (Current)
    WriteTail2019(D);
  else
    WriteTail2009(D);
}

}  // namespace

void TNVX_SEPA::WriteSepaXml(int Kind, std::string& Xml) {
  Xml.clear();
  if (Payments_.empty()) return;
  if (Kind != skUeberweisung && Kind != skLastschriftBasis && Kind != skLastschriftB2B) fw::Abort();
  const bool Transfer = Kind == skUeberweisung;
  std::vector<TBlock> Blocks = MakeBlocks(*this, Payments_, Transfer);
  if (Blocks.size() == 1) {
    // One block: the totals of the list, as the group header has them.
    Blocks.front().Count = PaymentCount_;
    Blocks.front().Sum = PaymentSum_;
  }
  // Each part of the document (head, block head, transaction, closing lines) is written into a
  // scratch buffer with room for the worst case of every value, so that the writer never checks
  // for room, and then appended to Xml, whose memory from an earlier call is used again.
  TDocParts Parts(Xml);
  Xml.reserve(kHeadFixed + Blocks.size() * kBlockFixed + Payments_.size() * 1000);
  const TDocument D{*this, Kind, Transfer, PaymentCount_, PaymentSum_, Parts, Blocks.front().Name};
  try {
    WriteDocument(D, Blocks, Format == TSepaFormat::Pain2019);
  } catch (...) {
    // No part of a document: a caller would take it for a whole one.
    Xml.clear();
    throw;
  }
}

}  // namespace nvx_SEPA
