#include "sepa/nvx_SEPA.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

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

void TNVX_SEPA::ComputeIban(const std::string& Country, const std::string& Account,
                            const std::string& BankCode, std::string& Messages,
                            std::string& Iban) {
  NVX_IBAN::ComputeIban(Country.empty() ? Default_Land : Country, Account, BankCode, Messages,
                        Iban);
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
  // exception then ends the operation with the rest of the list as it was.
  for (size_t I = Payments_.size(); I-- > 0;) {
    TSEPA* Rec = Payments_[I];
    Payments_[I] = nullptr;
    Payments_.pop_back();
    if (Rec != nullptr && !Rec->CallerOwned) delete Rec;
  }
  Payments_.clear();
  PaymentCount_ = 0;
  PaymentSum_ = 0;
  return true;
}

bool TNVX_SEPA::AddPayment(TSEPA* Record) {
  if (Record == nullptr) throw fw::Exception("AddPayment: kein Beleg \xFC" "bergeben");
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
// before. No replacement text holds the character of a later row, so each input byte ends up
// replaced independently of its neighbours, which lets the function work from one table per mode.
constexpr TReplaceRow kReplaceRows[] = {
    {'&', "&amp;", "+"},
    {0xC4, "&#196;", "Ae"},
    {0xD6, "&#214;", "Oe"},
    {0xDC, "&#220;", "Ue"},
    {0xE4, "&#228;", "ae"},
    {0xF6, "&#246;", "oe"},
    {0xFC, "&#252;", "ue"},
    {0xDF, "&#223;", "ss"},
    {0x8C, "&#140;", "e"},
    {0xE5, "&#229;", "a"},
    {0xE7, "&#231;", "c"},
    {0xE8, "&#232;", "e"},
    {0xE9, "&#233;", "e"},
    {'<', "&lt;", "&lt;"},
    {'>', "&gt;", "&gt;"},
    {'"', "&quot;", "&quot;"},
    {'\'', "&apos;", "&apos;"},
    {'_', " ", " "},
};

// The SEPA basic character set, plus "#", "&" and ";" for character references.
bool PassesFilter(unsigned char C, bool Entities) {
  if ((C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z')) return true;
  switch (C) {
    case ' ': case '\'': case '(': case ')': case '+': case ',': case '-': case '.': case '/':
    case ':': case '?':
      return true;
    case '#': case '&': case ';':
      return Entities;
    default:
      return false;
  }
}

struct TEscapeTable {
  std::array<std::string, 256> Out;
  explicit TEscapeTable(bool Entities) {
    for (int B = 0; B < 256; ++B) {
      std::string S(1, static_cast<char>(B));
      for (const TReplaceRow& Row : kReplaceRows) {
        if (static_cast<unsigned char>(S[0]) == Row.From && S.size() == 1) {
          S = Entities ? Row.WithEntities : Row.Transliterated;
          break;  // the replacement holds no character of a later row
        }
      }
      std::string Kept;
      for (char C : S)
        if (PassesFilter(static_cast<unsigned char>(C), Entities)) Kept += C;
      Out[static_cast<size_t>(B)] = std::move(Kept);
    }
  }
};

const TEscapeTable& EscapeTable(bool Entities) {
  static const TEscapeTable WithEntities(true);
  static const TEscapeTable Transliterating(false);
  return Entities ? WithEntities : Transliterating;
}

// Appends EscapeXmlText(Text, Entities) cut to at most MaxLen characters; returns the count added.
size_t AppendEscaped(std::string& Out, std::string_view Text, bool Entities,
                     size_t MaxLen = std::numeric_limits<size_t>::max()) {
  const TEscapeTable& T = EscapeTable(Entities);
  size_t Added = 0;
  for (char C : Text) {
    const std::string& R = T.Out[static_cast<unsigned char>(C)];
    if (R.empty()) continue;
    if (R.size() == 1) {
      if (Added == MaxLen) break;
      Out += R[0];
      ++Added;
    } else {
      const size_t Take = std::min(R.size(), MaxLen - Added);
      Out.append(R, 0, Take);
      Added += Take;
      if (Added == MaxLen) break;
    }
  }
  return Added;
}

}  // namespace

std::string EscapeXmlText(std::string_view Text, bool Entities) {
  std::string Out;
  Out.reserve(Text.size() + 8);
  AppendEscaped(Out, Text, Entities);
  return Out;
}

double RoundDecimals(int Digits, double Value) {
  // The factor is "1" followed by Digits zeros, read as a 32-bit integer: 0 to 9 digits fit.
  const std::string FactorText = fw::Copy("10000000000000000000000000000", 1, Digits + 1);
  const long long Factor64 = fw::StrToInt(FactorText);
  if (Factor64 > std::numeric_limits<std::int32_t>::max())
    throw fw::EConvertError("'" + FactorText + "' ist kein g\xFCltiger Integerwert");
  const long double Factor = static_cast<long double>(Factor64);
  const long double Product = static_cast<long double>(Value) * Factor;
  // nearbyintl rounds halves to even in the default rounding mode.
  const long double Rounded =
      Value > 0 ? std::nearbyintl(Product + 0.000001L) : std::nearbyintl(Product - 0.000001L);
  return static_cast<double>(Rounded / Factor);
}

std::string FormatFixed(int Decimals, double Value) {
  if (Decimals < 0) Decimals = 0;
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  const bool Negative = Value < 0;
  const double Magnitude = std::fabs(Value);

  // The magnitude to 18 significant digits: Digits[0..17] with the first digit's weight 10^Exp.
  char Digits[20] = {};
  int Exp = 0;
  if (Magnitude != 0) {
    char Buf[40];
    const auto Res = std::to_chars(Buf, Buf + sizeof Buf, Magnitude,
                                   std::chars_format::scientific, 17);
    // Form "d.ddddddddddddddddde+XX".
    const char* P = Buf;
    int N = 0;
    for (; P < Res.ptr && *P != 'e'; ++P)
      if (*P >= '0' && *P <= '9') Digits[N++] = *P;
    ++P;  // 'e'
    std::from_chars(*P == '+' ? P + 1 : P, Res.ptr, Exp);
  } else {
    for (int I = 0; I < 18; ++I) Digits[I] = '0';
  }

  // Integer and fraction digits from the 18 significant ones, padded with zeros; then half away
  // from zero at the last decimal, judged by the first digit behind it.
  const int IntCount = Exp >= 0 ? Exp + 1 : 1;
  std::string Num(static_cast<size_t>(IntCount + Decimals), '0');
  auto DigitAt = [&](int Weight) -> char {  // the significant digit of weight 10^Weight
    const int Idx = Exp - Weight;
    return (Magnitude != 0 && Idx >= 0 && Idx < 18) ? Digits[Idx] : '0';
  };
  for (int I = 0; I < IntCount + Decimals; ++I) Num[static_cast<size_t>(I)] = DigitAt(IntCount - 1 - I);
  if (DigitAt(-Decimals - 1) >= '5') {
    int I = IntCount + Decimals - 1;
    for (; I >= 0; --I) {
      if (Num[static_cast<size_t>(I)] == '9') {
        Num[static_cast<size_t>(I)] = '0';
      } else {
        ++Num[static_cast<size_t>(I)];
        break;
      }
    }
    if (I < 0) Num.insert(Num.begin(), '1');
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

std::string FormatAmount(double Value) {
  std::string S = FormatFixed(2, static_cast<double>(static_cast<long double>(Value) + 0.0000001L));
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

// Appends the date part of D as yyyy-mm-dd.
void AppendDate(std::string& Out, fw::TDateTime D) {
  int Y = 0, M = 0, Day = 0;
  fw::DecodeDate(D, Y, M, Day);
  char Buf[24];
  char* P = Buf;
  if (Y < 0) {
    *P++ = '-';
    Y = -Y;
  }
  char YBuf[12];
  auto R = std::to_chars(YBuf, YBuf + sizeof YBuf, Y);
  for (auto L = R.ptr - YBuf; L < 4; ++L) *P++ = '0';
  for (const char* Q = YBuf; Q < R.ptr; ++Q) *P++ = *Q;
  *P++ = '-';
  *P++ = static_cast<char>('0' + M / 10);
  *P++ = static_cast<char>('0' + M % 10);
  *P++ = '-';
  *P++ = static_cast<char>('0' + Day / 10);
  *P++ = static_cast<char>('0' + Day % 10);
  Out.append(Buf, static_cast<size_t>(P - Buf));
}

void AppendTwo(std::string& Out, int V) {
  Out += static_cast<char>('0' + (V / 10) % 10);
  Out += static_cast<char>('0' + V % 10);
}

// Builds the document line by line; every line but the last ends with CR LF.
class TXmlLines {
 public:
  explicit TXmlLines(std::string& Out) : Out_(Out) {}
  // A whole fixed line.
  void Line(int Spaces, std::string_view Text) {
    Out_.append(static_cast<size_t>(Spaces), ' ');
    Out_ += Text;
    Out_ += "\r\n";
  }
  // Start of a line with content: indentation and the start tag.
  void Open(int Spaces, std::string_view StartTag) {
    Out_.append(static_cast<size_t>(Spaces), ' ');
    Out_ += StartTag;
  }
  void Close(std::string_view EndTag) {
    Out_ += EndTag;
    Out_ += "\r\n";
  }
  // Spaces, start tag, escaped text cut to MaxLen, end tag.
  void Escaped(int Spaces, std::string_view StartTag, std::string_view Text,
               std::string_view EndTag, size_t MaxLen = std::numeric_limits<size_t>::max()) {
    Open(Spaces, StartTag);
    AppendEscaped(Out_, Text, false, MaxLen);
    Close(EndTag);
  }
  void Raw(int Spaces, std::string_view StartTag, std::string_view Text, std::string_view EndTag) {
    Open(Spaces, StartTag);
    Out_ += Text;
    Close(EndTag);
  }
  void Date(int Spaces, std::string_view StartTag, fw::TDateTime D, std::string_view EndTag) {
    Open(Spaces, StartTag);
    AppendDate(Out_, D);
    Close(EndTag);
  }
  std::string& Out() { return Out_; }

 private:
  std::string& Out_;
};

constexpr size_t kNameLength = 70;
constexpr size_t kRemittanceLength = 140;

}  // namespace

void TNVX_SEPA::WriteSepaXml(int Kind, std::string& Xml) {
  Xml.clear();
  if (Payments_.empty()) return;
  TSEPA* H = Payments_.back();
  std::string_view V;
  std::string_view Method;
  if (Kind == 0) {
    V = "001.002.03";
    Method = "TRF";
  } else if (Kind == 10 || Kind == 11) {
    V = "008.002.02";
    Method = "DD";
  } else {
    fw::Abort();
  }
  const bool Transfer = Kind == 0;

  std::string Doc;
  size_t Estimate = 2600 + Kontoinhaber.size() * 2;
  for (const TSEPA* R : Payments_)
    Estimate += 1000 + 2 * (R->Name.size() + R->Referenz.size() + R->IBAN.size() + R->BIC.size() +
                            R->Mandat.size()) +
                std::min<size_t>(2 * R->Verwendungszweck.size(), kRemittanceLength);
  Doc.reserve(Estimate);
  TXmlLines L(Doc);

  const std::string Count = EscapeXmlText(fw::IntToStr(PaymentCount_), false);
  const std::string Sum = FormatAmount(PaymentSum_);

  // Head.
  L.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  {
    std::string Doc2 = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.";
    Doc2 += V;
    Doc2 +=
        "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain.";
    Doc2 += V;
    Doc2 += " pain.";
    Doc2 += V;
    Doc2 += ".xsd\">";
    L.Line(0, Doc2);
  }
  L.Line(2, Transfer ? "<CstmrCdtTrfInitn>" : "<CstmrDrctDbtInitn>");
  L.Line(3, "<GrpHdr>");
  L.Escaped(4, "<MsgId>", MessageID, "</MsgId>");
  {
    // The clock is read twice: first for the date, then for the time; local time, not UTC.
    L.Open(4, "<CreDtTm>");
    AppendDate(Doc, fw::Now());
    Doc += 'T';
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
    fw::DecodeTime(fw::Now(), Hour, Min, Sec, MSec);
    AppendTwo(Doc, Hour);
    Doc += fw::FormatSettings.TimeSeparator;
    AppendTwo(Doc, Min);
    Doc += fw::FormatSettings.TimeSeparator;
    AppendTwo(Doc, Sec);
    L.Close(".000Z</CreDtTm>");
  }
  L.Raw(4, "<NbOfTxs>", Count, "</NbOfTxs>");
  L.Raw(4, "<CtrlSum>", Sum, "</CtrlSum>");
  L.Line(4, "<InitgPty>");
  L.Escaped(5, "<Nm>", Kontoinhaber, "</Nm>", kNameLength);
  L.Line(4, "</InitgPty>");
  L.Line(3, "</GrpHdr>");
  L.Line(3, "<PmtInf>");
  L.Escaped(4, "<PmtInfId>", MessageID, "</PmtInfId>");
  L.Raw(4, "<PmtMtd>", Method, "</PmtMtd>");
  L.Line(4, PaymentCount_ != 1 && Kontoauszug_Sammler ? "<BtchBookg>true</BtchBookg>"
                                                       : "<BtchBookg>false</BtchBookg>");
  L.Raw(4, "<NbOfTxs>", Count, "</NbOfTxs>");
  L.Raw(4, "<CtrlSum>", Sum, "</CtrlSum>");
  L.Line(4, "<PmtTpInf>");
  L.Line(5, "<SvcLvl>");
  L.Line(6, "<Cd>SEPA</Cd>");
  L.Line(5, "</SvcLvl>");
  if (!Transfer) {
    L.Line(5, "<LclInstrm>");
    L.Line(6, Kind == 10 ? "<Cd>CORE</Cd>" : "<Cd>B2B</Cd>");
    L.Line(5, "</LclInstrm>");
    // The sequence type comes from a database column: escaped like every other free text.
    L.Escaped(5, "<SeqTp>", H->lArt, "</SeqTp>");
  }
  L.Line(4, "</PmtTpInf>");
  if (Transfer) {
    L.Date(4, "<ReqdExctnDt>", H->Termin, "</ReqdExctnDt>");
    L.Line(5, "<Dbtr>");
    L.Escaped(6, "<Nm>", Kontoinhaber, "</Nm>", kNameLength);
    L.Line(5, "</Dbtr>");
    L.Line(5, "<DbtrAcct>");
    L.Line(6, "<Id>");
    L.Escaped(7, "<IBAN>", IBAN, "</IBAN>");
    L.Line(6, "</Id>");
    L.Line(5, "</DbtrAcct>");
    L.Line(5, "<DbtrAgt>");
    L.Line(6, "<FinInstnId>");
    L.Escaped(7, "<BIC>", BIC, "</BIC>");
    L.Line(6, "</FinInstnId>");
    L.Line(5, "</DbtrAgt>");
  } else {
    L.Date(4, "<ReqdColltnDt>", H->Termin, "</ReqdColltnDt>");
    L.Line(5, "<Cdtr>");
    L.Escaped(6, "<Nm>", Kontoinhaber, "</Nm>", kNameLength);
    L.Line(5, "</Cdtr>");
    L.Line(5, "<CdtrAcct>");
    L.Line(6, "<Id>");
    L.Escaped(7, "<IBAN>", IBAN, "</IBAN>");
    L.Line(6, "</Id>");
    L.Line(5, "</CdtrAcct>");
    L.Line(5, "<CdtrAgt>");
    L.Line(6, "<FinInstnId>");
    L.Escaped(7, "<BIC>", BIC, "</BIC>");
    L.Line(6, "</FinInstnId>");
    L.Line(5, "</CdtrAgt>");
  }
  L.Line(5, "<ChrgBr>SLEV</ChrgBr>");
  if (!Transfer) {
    L.Line(5, "<CdtrSchmeId>");
    L.Line(6, "<Id>");
    L.Line(7, "<PrvtId>");
    L.Line(8, "<Othr>");
    L.Escaped(9, "<Id>", GlaeubigerID, "</Id>");
    L.Line(9, "<SchmeNm>");
    L.Line(10, "<Prtry>SEPA</Prtry>");
    L.Line(9, "</SchmeNm>");
    L.Line(8, "</Othr>");
    L.Line(7, "</PrvtId>");
    L.Line(6, "</Id>");
    L.Line(5, "</CdtrSchmeId>");
  }

  // Transactions, from the record added last to the first.
  std::string Remittance;
  for (size_t I = Payments_.size(); I-- > 0;) {
    TSEPA* R = Payments_[I];
    if (R->Referenz.empty()) R->Referenz = "NOTPROVIDED";
    Remittance.clear();
    AppendEscaped(Remittance, R->Verwendungszweck, false, kRemittanceLength);
    if (Transfer) {
      L.Line(5, "<CdtTrfTxInf>");
      L.Line(6, "<PmtId>");
      L.Escaped(7, "<EndToEndId>", R->Referenz, "</EndToEndId>");
      L.Line(6, "</PmtId>");
      L.Line(6, "<Amt>");
      L.Raw(7, "<InstdAmt Ccy=\"EUR\">", FormatAmount(R->Betrag), "</InstdAmt>");
      L.Line(6, "</Amt>");
      L.Line(6, "<CdtrAgt>");
      L.Line(7, "<FinInstnId>");
      L.Escaped(8, "<BIC>", R->BIC, "</BIC>");
      L.Line(7, "</FinInstnId>");
      L.Line(6, "</CdtrAgt>");
      L.Line(6, "<Cdtr>");
      L.Escaped(7, "<Nm>", R->Name, "</Nm>", kNameLength);
      L.Line(6, "</Cdtr>");
      L.Line(6, "<CdtrAcct>");
      L.Line(7, "<Id>");
      L.Escaped(8, "<IBAN>", R->IBAN, "</IBAN>");
      L.Line(7, "</Id>");
      L.Line(6, "</CdtrAcct>");
      // An empty Ustrd is not allowed; the optional RmtInf is left out instead.
      if (!Remittance.empty()) {
        L.Line(6, "<RmtInf>");
        L.Raw(7, "<Ustrd>", Remittance, "</Ustrd>");
        L.Line(6, "</RmtInf>");
      }
      L.Line(5, "</CdtTrfTxInf>");
    } else {
      L.Line(5, "<DrctDbtTxInf>");
      L.Line(6, "<PmtId>");
      L.Escaped(7, "<EndToEndId>", R->Referenz, "</EndToEndId>");
      L.Line(6, "</PmtId>");
      L.Raw(6, "<InstdAmt Ccy=\"EUR\">", FormatAmount(R->Betrag), "</InstdAmt>");
      L.Line(6, "<DrctDbtTx>");
      L.Line(7, "<MndtRltdInf>");
      L.Escaped(8, "<MndtId>", R->Mandat, "</MndtId>");
      L.Date(8, "<DtOfSgntr>", R->MandatDatum, "</DtOfSgntr>");
      L.Escaped(8, "<AmdmntInd>", R->AmendmentIndicator, "</AmdmntInd>");
      L.Line(7, "</MndtRltdInf>");
      L.Line(6, "</DrctDbtTx>");
      L.Line(6, "<DbtrAgt>");
      L.Line(7, "<FinInstnId>");
      L.Escaped(8, "<BIC>", R->BIC, "</BIC>");
      L.Line(7, "</FinInstnId>");
      L.Line(6, "</DbtrAgt>");
      L.Line(6, "<Dbtr>");
      L.Escaped(7, "<Nm>", R->Name, "</Nm>", kNameLength);
      L.Line(6, "</Dbtr>");
      L.Line(6, "<DbtrAcct>");
      L.Line(7, "<Id>");
      L.Escaped(8, "<IBAN>", R->IBAN, "</IBAN>");
      L.Line(7, "</Id>");
      L.Line(6, "</DbtrAcct>");
      if (!Remittance.empty()) {
        L.Line(6, "<RmtInf>");
        L.Raw(7, "<Ustrd>", Remittance, "</Ustrd>");
        L.Line(6, "</RmtInf>");
      }
      L.Line(5, "</DrctDbtTxInf>");
    }
  }

  // Closing lines; no line end after the last.
  L.Line(4, "</PmtInf>");
  L.Line(2, Transfer ? "</CstmrCdtTrfInitn>" : "</CstmrDrctDbtInitn>");
  Doc += "</Document>";
  Xml = std::move(Doc);
}

}  // namespace nvx_SEPA
