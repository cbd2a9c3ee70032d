// The checks before a document is written: what banks reject, and payments already made, as
// German warnings (the part of the unit that sepatool and the SEPA window share).
#include <charconv>
#include <functional>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Format.h"
#include "framework/core/Text.h"
#include "iban/NVX_Registry.h"
#include "sepa/SepaDates.h"
#include "sepa/SepaDocument.h"
#include "sepa/nvx_SEPA.h"

namespace nvx_SEPA {

namespace {

// The amounts banks take, 0.01 to 999999999.99 euro, in cents.
constexpr long long kMinCents = 1;
constexpr long long kMaxCents = 99999999999;
// Day numbers of 1 January 1900 and of the day after 31 December 9999.
constexpr fw::TDateTime kFirstDay1900 = 2;
constexpr fw::TDateTime kAfterLastDay = 2958466;

bool IsUpper(char C) { return C >= 'A' && C <= 'Z'; }
bool IsUpperOrDigit(char C) { return IsUpper(C) || (C >= '0' && C <= '9'); }

// The written text of a name: escaped and cut.
std::string WrittenName(const std::string& Name) { return fw::Copy(EscapeXmlText(Name, false), 1, kNameLength); }

// A date for a message: the German form, or the number when it is no calendar date.
std::string DateForMessage(fw::TDateTime D) {
  if (D >= -693593 && D < kAfterLastDay) return fw::DateToStr(std::trunc(D));
  return fw::FloatToStr(D);
}

bool InCalendarRange(fw::TDateTime D) { return D >= kFirstDay1900 && D < kAfterLastDay; }

// Whether a finite amount has a part below the cent that writing rounds away. Binary fractions
// never hold cents exactly; what differs from whole cents by less than a thousandth of a cent is
// taken as the cents it stands for.
bool HasThirdDecimal(double Betrag) {
  const long double Cents = static_cast<long double>(Betrag) * 100;
  return std::fabs(Cents - std::nearbyintl(Cents)) > 0.001L;
}

// The shortest text that reads back as V, with a decimal point.
std::string ShortestText(double V) {
  char Buf[32];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::string(Buf, R.ptr);
}

// Banks refuse an identifier that begins or ends with "/" or holds "//".
bool HasSlashFault(const std::string& Id) {
  return !Id.empty() && (Id.front() == '/' || Id.back() == '/' || Id.find("//") != std::string::npos);
}

const char* const kSlashFault = " beginnt oder endet mit \"/\" oder enth\xE4lt \"//\"";

// The findings about an account and its bank: the BIC of another country than the IBAN (a
// territory that uses another country's IBANs excepted) and an account outside the SEPA countries.
// Both look at what is written; a BIC left empty tells nothing.
void CheckAccountArea(const std::string& Iban, const std::string& Bic, const std::string& Whose,
                      const std::function<void(const std::string&)>& Add) {
  const std::string WrittenIban = EscapeXmlText(Iban, false), WrittenBic = EscapeXmlText(Bic, false);
  if (WrittenIban.size() < 2) return;
  const NVX_Registry::TSepaArea Area = NVX_Registry::SepaAreaOf(WrittenIban, WrittenBic);
  if (IsBicForm(WrittenBic)) {
    const std::string BicCountry = WrittenBic.substr(4, 2);
    if (BicCountry != WrittenIban.substr(0, 2) && BicCountry != Area.Country)
      Add("die BIC " + Whose + "\"" + Bic + "\" geh\xF6rt zum Land " + BicCountry + ", die IBAN zu " +
          WrittenIban.substr(0, 2));
  }
  if (Area.Known && !Area.Sepa)
    Add("das Konto " + Whose + "\"" + Iban + "\" liegt au\xDF" + "erhalb des SEPA-Raums (" + Area.Country + ")");
}

// The findings about a postal address of the 2019 documents: one that is not written for want of
// a town or a country, and a country that is no country code.
void CheckAddress(const TAnschrift& A, const TEscapeTable& Names, const std::string& Whose,
                  const std::function<void(const std::string&)>& Add) {
  if (A.Empty()) return;
  if (!WritesAddress(A, Names))
    Add("die Anschrift " + Whose + "hat keinen Ort oder kein Land und wird nicht geschrieben");
  const std::string Land = EscapeXmlText(A.Land, false);
  if (!Land.empty() && (Land.size() != 2 || !IsUpper(Land[0]) || !IsUpper(Land[1])))
    Add("das Land \"" + A.Land + "\" der Anschrift " + Whose +
        "ist kein L\xE4ndercode aus zwei Gro\xDF"
        "buchstaben (z. B. CH)");
}

}  // namespace

bool IsBicForm(const std::string& Bic) {
  if (Bic.size() != 8 && Bic.size() != 11) return false;
  for (size_t I = 0; I < 6; ++I)
    if (!IsUpper(Bic[I])) return false;
  for (size_t I = 6; I < Bic.size(); ++I)
    if (!IsUpperOrDigit(Bic[I])) return false;
  return true;
}

bool IsSequenceType(const std::string& Art) { return Art == "OOFF" || Art == "FRST" || Art == "RCUR" || Art == "FNAL"; }

std::vector<std::string> PaymentWarnings(TNVX_SEPA& S, int Kind, int SenderId) {
  std::vector<std::string> W;
  const bool DirectDebit = Kind != skUeberweisung;
  const bool Current = S.Format == TSepaFormat::Pain2019;
  const TEscapeTable& Names = NameTable(S);
  auto Add = [&W](int Id, const std::string& Text) { W.push_back("Warnung: Beleg " + fw::IntToStr(Id) + ": " + Text); };
  auto CheckIbanOf = [&](int Id, const std::string& Iban, const std::string& Whose) {
    if (S.CheckIban(Iban)) return;
    std::string Text = "IBAN " + Whose + "\"" + Iban + "\" ist ung\xFCltig";
    if (!S.IbanCheckMessage().empty()) Text += " (" + S.IbanCheckMessage() + ")";
    Add(Id, Text);
  };
  // The 2019 documents may leave a BIC out; the 2009 ones need one.
  auto CheckBicOf = [&](int Id, const std::string& Bic, const std::string& Whose) {
    const std::string Written = EscapeXmlText(Bic, false);
    if (Current && Written.empty()) return;
    if (!IsBicForm(Written))
      Add(Id, "BIC " + Whose + "\"" + Bic + "\" hat nicht die Form einer BIC (8 oder 11 Stellen)");
  };

  // The component's data come from the record SenderId, as in the SEPA window.
  const std::string MsgId = EscapeXmlText(S.MessageID, false);
  if (MsgId.empty())
    Add(SenderId, "die Nachrichten-ID ist leer");
  else if (MsgId.size() > kIdLength)
    Add(SenderId, "die Nachrichten-ID \"" + S.MessageID + "\" ist l\xE4nger als 35 Zeichen");
  if (HasSlashFault(MsgId)) Add(SenderId, "die Nachrichten-ID \"" + S.MessageID + "\"" + kSlashFault);
  if (DirectDebit && !S.CheckCreditorId(S.GlaeubigerID))
    Add(SenderId, "die Gl\xE4ubiger-ID \"" + S.GlaeubigerID + "\" ist ung\xFCltig");

  // Each sender once, named by the first record that pays from it (SenderId for the component's).
  std::set<std::tuple<std::string, std::string, std::string>> Senders;
  TSender Last{};
  bool HaveLast = false;
  for (const TSEPA* R : S.Payments()) {
    const TSender Sender = SenderOf(S, *R);
    if (HaveLast && Sender.Name == Last.Name && Sender.IBAN == Last.IBAN && Sender.BIC == Last.BIC) continue;
    Last = Sender;
    HaveLast = true;
    if (!Senders.emplace(Sender.Name, Sender.IBAN, Sender.BIC).second) continue;
    const bool Own = !R->Name2.empty() || !R->IBAN2.empty() || !R->BIC2.empty();
    const int Id = Own ? R->ID : SenderId;
    const std::string Name(Sender.Name), Iban(Sender.IBAN), Bic(Sender.BIC);
    if (fw::Trim(WrittenName(Name)).empty()) Add(Id, "der Name des Auftraggebers (Name2) ist leer");
    CheckIbanOf(Id, Iban, "des Auftraggebers ");
    CheckBicOf(Id, Bic, "des Auftraggebers ");
    CheckAccountArea(Iban, Bic, "des Auftraggebers ", [&](const std::string& T) { Add(Id, T); });
    if (Current)
      CheckAddress(SenderAddressOf(S, *R), Names, "des Auftraggebers ", [&](const std::string& T) { Add(Id, T); });
  }

  const fw::TDateTime Today = fw::Date();
  TDateFinding Date;
  const std::string TerminName = DirectDebit ? "der F\xE4lligkeitstermin " : "der Ausf\xFChrungstermin ";
  for (TSEPA* R : S.Payments()) {
    if (R->Ausgefuehrt) Add(R->ID, "der Beleg ist schon als ausgef\xFChrt markiert (bereits bezahlt)");
    CheckIbanOf(R->ID, R->IBAN, "");
    CheckBicOf(R->ID, R->BIC, "");
    CheckAccountArea(R->IBAN, R->BIC, "", [&](const std::string& T) { Add(R->ID, T); });
    if (Current) {
      CheckAddress(R->Anschrift, Names, "", [&](const std::string& T) { Add(R->ID, T); });
      // Outside the EEA the bank needs the payer's address: the debtor's of a direct debit, the
      // sender's of a transfer.
      const NVX_Registry::TSepaArea Area =
          NVX_Registry::SepaAreaOf(EscapeXmlText(R->IBAN, false), EscapeXmlText(R->BIC, false));
      if (Area.Known && Area.Sepa && !Area.Eea) {
        if (DirectDebit && !WritesAddress(R->Anschrift, Names))
          Add(R->ID, "das Konto liegt in " + Area.Country +
                         ", au\xDF"
                         "erhalb des EWR: die Lastschrift braucht die Anschrift des Zahlungspflichtigen "
                         "(Ort und Land)");
        else if (!DirectDebit && !WritesAddress(SenderAddressOf(S, *R), Names))
          Add(R->ID, "das Konto liegt in " + Area.Country +
                         ", au\xDF"
                         "erhalb des EWR: die \xDC"
                         "berweisung braucht die Anschrift des Auftraggebers "
                         "(Ort2 und Land2)");
      }
    }
    const std::string Amount = WrittenAmount(R->Betrag);
    long long Cents = 0;
    const bool HasCents = AmountCents(R->Betrag, Cents);
    if (!std::isfinite(R->Betrag))
      Add(R->ID, "der Betrag " + Amount + " ist keine Zahl");
    else if (HasCents ? Cents < kMinCents : R->Betrag < 0)
      Add(R->ID, "der Betrag " + Amount +
                     " ist nicht gr\xF6\xDF"
                     "er als 0");
    else if (!HasCents || Cents > kMaxCents)
      Add(R->ID, "der Betrag " + Amount +
                     " ist gr\xF6\xDF"
                     "er als 999999999.99");
    if (std::isfinite(R->Betrag) && HasThirdDecimal(R->Betrag))
      Add(R->ID,
          "der Betrag " + ShortestText(R->Betrag) + " hat mehr als zwei Nachkommastellen; geschrieben wird " + Amount);
    if (fw::Trim(WrittenName(R->Name)).empty()) Add(R->ID, "der Name ist leer");
    if (EscapeXmlText(R->Referenz, false).size() > kIdLength)
      Add(R->ID, "die Referenz \"" + R->Referenz + "\" ist l\xE4nger als 35 Zeichen");
    if (HasSlashFault(EscapeXmlText(R->Referenz, false)))
      Add(R->ID, "die Referenz \"" + R->Referenz + "\"" + kSlashFault);
    if (!InCalendarRange(R->Termin))
      Add(R->ID, TerminName + DateForMessage(R->Termin) + " liegt nicht zwischen 1900 und 9999");
    else if (!CheckDate(*R, Kind, Today, Date))
      Add(R->ID, TerminName + fw::DateToStr(Date.Asked) + " " + Date.Reason + "; fr\xFChestens m\xF6glich ist der " +
                     fw::DateToStr(Date.Earliest));
    if (DirectDebit) {
      // The bank matches the id against the signed mandate: an id the document carries in another
      // form is named with that form.
      const std::string Mandat = WrittenMandateId(R->Mandat, S.Format);
      if (fw::Trim(Mandat).empty()) {
        Add(R->ID, "die Mandats-ID ist leer");
      } else if (Mandat != R->Mandat || Mandat.size() > kIdLength || Mandat.find(' ') != std::string::npos) {
        std::string Text = "die Mandats-ID \"" + R->Mandat +
                           "\" ist keine SEPA-Kennung (h\xF6"
                           "chstens 35 Zeichen aus A-Z, a-z, 0-9 und "
                           "+?/-:().,' ohne Leerzeichen)";
        if (Mandat != R->Mandat)
          Text += "; geschrieben wird \"" + Mandat + "\", das weicht vom unterschriebenen Mandat ab";
        Add(R->ID, Text);
      }
      if (HasSlashFault(Mandat)) Add(R->ID, "die Mandats-ID \"" + R->Mandat + "\"" + kSlashFault);
      if (!R->GlaeubigerIDAlt.empty() && !S.CheckCreditorId(R->GlaeubigerIDAlt))
        Add(R->ID, "die fr\xFChere Gl\xE4ubiger-ID \"" + R->GlaeubigerIDAlt + "\" ist ung\xFCltig");
      if (!R->IBANAlt.empty() && !R->Bankwechsel && !S.CheckIban(R->IBANAlt))
        Add(R->ID, "die fr\xFChere IBAN \"" + R->IBANAlt + "\" ist ung\xFCltig");
      if (!InCalendarRange(R->MandatDatum))
        Add(R->ID, "das Datum der Mandatsunterschrift " + DateForMessage(R->MandatDatum) +
                       " liegt nicht zwischen 1900 und 9999");
      else if (std::trunc(R->MandatDatum) > Today)
        Add(R->ID, "das Mandat ist am " + fw::DateToStr(R->MandatDatum) + " unterschrieben, einem Tag in der Zukunft");
      else if (InCalendarRange(R->Termin) && std::trunc(R->MandatDatum) > std::trunc(R->Termin))
        Add(R->ID, "das Mandat ist am " + fw::DateToStr(R->MandatDatum) +
                       " unterschrieben, nach dem F\xE4lligkeitstermin " + fw::DateToStr(R->Termin));
      if (!IsSequenceType(R->lArt))
        Add(R->ID, "die Lastschriftart \"" + R->lArt + "\" ist nicht OOFF, FRST, RCUR oder FNAL");
    }
  }
  return W;
}

std::vector<std::string> DocumentNotes(const TNVX_SEPA& S, int Kind) {
  std::vector<std::string> N;
  if (Kind == skUeberweisung && S.Payments().size() == 1)
    N.push_back(
        "Einzel\xFC"
        "berweisung: die Bank pr\xFC"
        "ft den Empf\xE4ngernamen");
  return N;
}

}  // namespace nvx_SEPA
