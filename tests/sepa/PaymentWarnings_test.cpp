// PaymentWarnings: what banks reject and payments already made, on the values as they will be
// written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "sepa/nvx_SEPA.h"
#include "tests/support/TestClock.h"

namespace {

using nvx_SEPA::TNVX_SEPA;
using nvx_SEPA::TSEPA;
using nvx_SEPA::TSepaFormat;

// One valid sender and one valid record are loaded into the SEPA component, a test changes a value
// or two, and the German warning texts are compared with what that change should cause. A
// simulated clock holds today at Friday, 7 March 2014, so the date rules give the same answer on
// each run. The mandate tests also write the XML document and compare the id in it with the one
// the warning announced. Warnings about the record carry its ID 5, while those about the
// component's sender carry the number 1 handed in by the helper.
class PaymentWarnings : public ::testing::Test {
 protected:
  void SetUp() override { Fill(); }
  // A sender and one record without a fault; the list holds only that record.
  void Fill() {
    // Fill also runs inside loops, so the list is emptied first; otherwise the record of the
    // previous case would still be checked and a case that expects no warning could fail on it.
    S.ClearPayments();
    S.Format = TSepaFormat::Pain2009;
    S.MessageID = "17";
    // The bytes are single-byte Western characters, here \xDF for ß and \xF6 for ö, and the
    // expected warnings further down use the same encoding.
    S.Kontoinhaber = "TSV Blau-Wei\xDF K\xF6ln e.V.";
    S.IBAN = "DE89370400440532013000";
    S.BIC = "COBADEFFXXX";
    S.GlaeubigerID = "DE98ZZZ09999999999";
    // R is set anew on each call, so a pointer or reference to the record taken before Fill must
    // not be used after it.
    R = fw::Create<TSEPA>(&S);
    // The ID differs from the 1 that Warnings passes for the sender, so a text beginning with
    // "Beleg 5" can be told from one beginning with "Beleg 1".
    R->ID = 5;
    R->Name = "Anna Schmidt";
    R->IBAN = "DE02120300000000202051";
    R->BIC = "BYLADEM1001";
    R->Referenz = "RE-1";
    R->Mandat = "MANDAT-1001";
    R->lArt = "FRST";
    R->Betrag = 48;
    // Monday, 10 March is the first business day after the simulated Friday and so the earliest
    // date a debit may carry. The same record therefore passes as a transfer and as a debit; with
    // 7 March the debit kinds would warn.
    R->Termin = fw::EncodeDate(2014, 3, 10);
    // The signature lies before both today and the collection date, which keeps the two mandate
    // date checks quiet.
    R->MandatDatum = fw::EncodeDate(2013, 11, 5);
    R->AmendmentIndicator = "false";
    S.AddPayment(R);
  }

  // Joins the warnings with a line break after each, so a test can search them all at once, and an
  // empty string means there were none. Kind 0 is a transfer, 10 and 11 are direct debits.
  std::string Warnings(int Kind) {
    std::string All;
    for (const std::string& W : nvx_SEPA::PaymentWarnings(S, Kind, 1)) All += W + "\n";
    return All;
  }

  // The added 0.4 of a day makes it 09:36, so today is not a whole number and a check that
  // compared dates with their time of day would show up in the cases dated today. Being declared
  // before S, the clock is set before the component is built and outlives it.
  nvx_test::TSimulatedClock Clock{fw::EncodeDate(2014, 3, 7) + 0.4};
  TNVX_SEPA S{nullptr};
  TSEPA* R = nullptr;
};

// The cases below that expect no warning rely on this: the unchanged data must give none in either
// format for any of the three kinds, or a finding could not be put down to the change.
TEST_F(PaymentWarnings, OrdinaryDataGiveNone) {
  for (TSepaFormat F : {TSepaFormat::Pain2009, TSepaFormat::Pain2019}) {
    S.Format = F;
    for (int Kind : {0, 10, 11}) EXPECT_EQ(Warnings(Kind), "") << Kind;
  }
}

// A case with an expected text passes if that text occurs somewhere in the warnings, so further
// warnings may accompany it. A case with an empty text passes only if there is no warning at all.
TEST_F(PaymentWarnings, EachFindingNamesTheRecord) {
  // Because this is a constant expression, the lambda in the table can read its value without
  // capturing it.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    const char* What;
    // The lambdas capture nothing; their parameters S and R hide the fixture members of the same
    // names. A case gets both objects because a fault may sit in the sender or in the record.
    std::function<void(TNVX_SEPA&, TSEPA&)> Change;
    int Kind;
    const char* Expected;  // empty: no warning
  } kCases[] = {
      {"paid", [](TNVX_SEPA&, TSEPA& R) { R.Ausgefuehrt = true; }, 0,
       "Beleg 5: der Beleg ist schon als ausgef\xFChrt markiert (bereits bezahlt)"},
      {"zero", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = 0.004; }, 0,
       "Beleg 5: der Betrag 0.00 ist nicht gr\xF6\xDF"
       "er als 0"},
      {"negative", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = -3; }, 10, "der Betrag -3.00 ist nicht"},
      {"below half a cent", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = 0.0049999; }, 0,
       "der Betrag 0.00 ist nicht gr\xF6\xDF"
       "er als 0"},
      {"hugely negative", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = -1e16; }, 0, "ist nicht gr\xF6\xDF"},
      {"hugely positive", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = 1e16; }, 0,
       "der Betrag 10000000000000000.00 ist gr\xF6\xDF"},
      {"too big", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = 1e9; }, 0,
       "der Betrag 1000000000.00 ist gr\xF6\xDF"
       "er als 999999999.99"},
      {"largest", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = 999999999.99; }, 0, ""},
      {"smallest", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = 0.01; }, 0, ""},
      {"third decimal", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = 12.345; }, 0,
       "Beleg 5: der Betrag 12.345 hat mehr als zwei Nachkommastellen; geschrieben wird 12.35"},
      {"third decimal of a large amount", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = 123456789.001; }, 10,
       "der Betrag 123456789.001 hat mehr als zwei Nachkommastellen; geschrieben wird 123456789.00"},
      {"cents that binary cannot hold exactly", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = 0.1 + 0.2; }, 0, ""},
      {"cents of a large amount", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = 987654321.07; }, 0, ""},
      {"infinite", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = kInf; }, 0, "der Betrag INF ist keine Zahl"},
      {"not a number", [](TNVX_SEPA&, TSEPA& R) { R.Betrag = std::nan(""); }, 0, "der Betrag NAN ist keine Zahl"},
      {"name of control characters", [](TNVX_SEPA&, TSEPA& R) { R.Name = "\r\n\t!"; }, 0, "Beleg 5: der Name ist leer"},
      {"sender name as written", [](TNVX_SEPA& S, TSEPA&) { S.Kontoinhaber = "***"; }, 0,
       "Beleg 1: der Name des Auftraggebers (Name2) ist leer"},
      {"long message id", [](TNVX_SEPA& S, TSEPA&) { S.MessageID = std::string(36, '1'); }, 0,
       "Beleg 1: die Nachrichten-ID \"111111111111111111111111111111111111\" ist l\xE4nger als 35"},
      {"empty message id", [](TNVX_SEPA& S, TSEPA&) { S.MessageID = "%%"; }, 0, "Beleg 1: die Nachrichten-ID ist leer"},
      {"long reference", [](TNVX_SEPA&, TSEPA& R) { R.Referenz = std::string(36, 'R'); }, 0,
       "die Referenz \""
       "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\" ist l\xE4nger als 35 Zeichen"},
      // Today is Friday, 7 March 2014.
      {"date in the past", [](TNVX_SEPA&, TSEPA& R) { R.Termin = fw::EncodeDate(2014, 3, 6) + 0.9; }, 0,
       "Beleg 5: der Ausf\xFChrungstermin 06.03.2014 liegt vor heute; fr\xFChestens m\xF6glich ist der 07.03.2014"},
      {"today", [](TNVX_SEPA&, TSEPA& R) { R.Termin = fw::EncodeDate(2014, 3, 7); }, 0, ""},
      {"a debit today", [](TNVX_SEPA&, TSEPA& R) { R.Termin = fw::EncodeDate(2014, 3, 7); }, 10,
       "der F\xE4lligkeitstermin 07.03.2014 ist f\xFCr eine Lastschrift zu fr\xFCh (fr\xFChestens der n\xE4"
       "chste TARGET2-Gesch\xE4"
       "ftstag nach heute); fr\xFChestens m\xF6glich ist der 10.03.2014"},
      {"a debit in the past", [](TNVX_SEPA&, TSEPA& R) { R.Termin = fw::EncodeDate(2014, 2, 1); }, 11,
       "der F\xE4lligkeitstermin 01.02.2014 liegt vor heute; fr\xFChestens m\xF6glich ist der 10.03.2014"},
      {"saturday", [](TNVX_SEPA&, TSEPA& R) { R.Termin = fw::EncodeDate(2014, 3, 8); }, 0,
       "der Ausf\xFChrungstermin 08.03.2014 ist kein TARGET2-Gesch\xE4"
       "ftstag (Samstag); fr\xFChestens m\xF6glich ist der 10.03.2014"},
      {"good friday and easter monday", [](TNVX_SEPA&, TSEPA& R) { R.Termin = fw::EncodeDate(2014, 4, 18); }, 10,
       "der F\xE4lligkeitstermin 18.04.2014 ist kein TARGET2-Gesch\xE4"
       "ftstag (Karfreitag); fr\xFChestens m\xF6glich ist der 22.04.2014"},
      {"moved to today by the 2009 reading",
       [](TNVX_SEPA&, TSEPA& R) {
         // Termin already holds today, which alone would give a transfer no warning. The finding
         // depends on the flag and on TerminGelesen, which keeps the 1 March that was read, and
         // the text has to name both days.
         R.TerminAufHeute = true;
         R.TerminGelesen = fw::EncodeDate(2014, 3, 1);
         R.Termin = fw::EncodeDate(2014, 3, 7);
       },
       0,
       "der Ausf\xFChrungstermin 01.03.2014 liegt vor heute; das Format 2009 schreibt stattdessen den heutigen Tag "
       "(07.03.2014); fr\xFChestens m\xF6glich ist der 07.03.2014"},
      {"date beyond the calendar", [](TNVX_SEPA&, TSEPA& R) { R.Termin = 1e300; }, 10,
       "der F\xE4lligkeitstermin 1E300 liegt nicht zwischen 1900 und 9999"},
      {"date before 1900", [](TNVX_SEPA&, TSEPA& R) { R.Termin = fw::EncodeDate(1899, 12, 31); }, 0,
       "der Ausf\xFChrungstermin 31.12.1899 liegt nicht zwischen 1900 und 9999"},
      {"mandate without date", [](TNVX_SEPA&, TSEPA& R) { R.MandatDatum = 0; }, 10,
       "das Datum der Mandatsunterschrift 30.12.1899 liegt nicht zwischen 1900 und 9999"},
      {"mandate date is no matter for a transfer", [](TNVX_SEPA&, TSEPA& R) { R.MandatDatum = 0; }, 0, ""},
      {"mandate with a blank", [](TNVX_SEPA&, TSEPA& R) { R.Mandat = "MANDAT 1001"; }, 11,
       "die Mandats-ID \"MANDAT 1001\" ist keine SEPA-Kennung"},
      {"mandate with an umlaut", [](TNVX_SEPA&, TSEPA& R) { R.Mandat = "M\xFCller-1"; }, 10,
       "die Mandats-ID \"M\xFCller-1\" ist keine SEPA-Kennung"},
      {"long mandate", [](TNVX_SEPA&, TSEPA& R) { R.Mandat = std::string(36, 'M'); }, 10, "ist keine SEPA-Kennung"},
      {"mandate of dropped characters", [](TNVX_SEPA&, TSEPA& R) { R.Mandat = "***"; }, 10,
       "Beleg 5: die Mandats-ID ist leer"},
      {"sequence type", [](TNVX_SEPA&, TSEPA& R) { R.lArt = "XXXX"; }, 10,
       "die Lastschriftart \"XXXX\" ist nicht OOFF, FRST, RCUR oder FNAL"},
      {"creditor id", [](TNVX_SEPA& S, TSEPA&) { S.GlaeubigerID = "DE00ZZZ09999999999"; }, 11,
       "Beleg 1: die Gl\xE4ubiger-ID \"DE00ZZZ09999999999\" ist ung\xFCltig"},
      {"iban", [](TNVX_SEPA&, TSEPA& R) { R.IBAN = "DE00120300000000202051"; }, 0,
       "Beleg 5: IBAN \"DE00120300000000202051\" ist ung\xFCltig"},
      {"bic", [](TNVX_SEPA&, TSEPA& R) { R.BIC = "BANK"; }, 0,
       "Beleg 5: BIC \"BANK\" hat nicht die Form einer BIC (8 oder 11 Stellen)"},
      {"empty bic in the 2009 format", [](TNVX_SEPA&, TSEPA& R) { R.BIC = ""; }, 0, "BIC \"\" hat nicht die Form"},
      {"empty bic in the 2019 format",
       [](TNVX_SEPA& S, TSEPA& R) {
         // Both BICs are emptied, the record's and the sender's, since either one would be
         // reported as malformed if the 2019 format still asked for it.
         S.Format = TSepaFormat::Pain2019;
         R.BIC = "";
         S.BIC = "";
       },
       10, ""},
      {"reference with two slashes", [](TNVX_SEPA&, TSEPA& R) { R.Referenz = "RE//1"; }, 0,
       "Beleg 5: die Referenz \"RE//1\" beginnt oder endet mit \"/\" oder enth\xE4lt \"//\""},
      {"message id ending with a slash", [](TNVX_SEPA& S, TSEPA&) { S.MessageID = "17/"; }, 0,
       "Beleg 1: die Nachrichten-ID \"17/\" beginnt oder endet"},
      {"mandate beginning with a slash", [](TNVX_SEPA&, TSEPA& R) { R.Mandat = "/M-1"; }, 10,
       "die Mandats-ID \"/M-1\" beginnt oder endet"},
      {"a slash inside", [](TNVX_SEPA&, TSEPA& R) { R.Referenz = "RE/1"; }, 0, ""},
      {"bic of another country", [](TNVX_SEPA&, TSEPA& R) { R.BIC = "UBSWCHZH80A"; }, 0,
       "Beleg 5: die BIC \"UBSWCHZH80A\" geh\xF6rt zum Land CH, die IBAN zu DE"},
      {"sender's bic of another country", [](TNVX_SEPA& S, TSEPA&) { S.BIC = "BNPAFRPPXXX"; }, 10,
       "Beleg 1: die BIC des Auftraggebers \"BNPAFRPPXXX\" geh\xF6rt zum Land FR, die IBAN zu DE"},
      {"a territory's bank with its country's IBAN",
       [](TNVX_SEPA&, TSEPA& R) {
         // The fifth and sixth letters of the BIC say JE and the IBAN says GB. A plain comparison
         // would report this pair, as it does CH against DE, so the territory has to count as
         // belonging to its country.
         R.IBAN = "GB29NWBK60161331926819";
         R.BIC = "NWBKJESHXXX";
       },
       0, ""},
      {"account outside SEPA",
       [](TNVX_SEPA&, TSEPA& R) {
         // IBAN and BIC both name TR, so the two agree and the finding comes from the country
         // alone.
         R.IBAN = "TR330006100519786457841326";
         R.BIC = "TCZBTR2AXXX";
       },
       0,
       "Beleg 5: das Konto \"TR330006100519786457841326\" liegt au\xDF"
       "erhalb des SEPA-Raums (TR)"},
      {"Swiss account",
       [](TNVX_SEPA&, TSEPA& R) {
         // Switzerland is within SEPA though outside the EEA. The format is still the 2009 one set
         // by Fill, so no address is asked for.
         R.IBAN = "CH9300762011623852957";
         R.BIC = "UBSWCHZH80A";
       },
       0, ""},
      {"a Swiss debtor without address",
       [](TNVX_SEPA& S, TSEPA& R) {
         // The address runs street, house number, postcode, town, country. Only the town is blank
         // here, and that is enough for the address to count as missing.
         S.Format = TSepaFormat::Pain2019;
         R.IBAN = "CH9300762011623852957";
         R.BIC = "UBSWCHZH80A";
         R.Anschrift = {"Freie Strasse", "12", "4001", "", "CH"};
       },
       10,
       "Beleg 5: das Konto liegt in CH, au\xDF"
       "erhalb des EWR: die Lastschrift braucht die Anschrift des Zahlungspflichtigen (Ort und Land)"},
      {"a Swiss debtor with address",
       [](TNVX_SEPA& S, TSEPA& R) {
         // Town and country suffice, and with an empty BIC the country of the account has to come
         // from the IBAN.
         S.Format = TSepaFormat::Pain2019;
         R.IBAN = "CH9300762011623852957";
         R.BIC = "";
         R.Anschrift = {"", "", "", "Basel", "CH"};
       },
       11, ""},
      {"a debtor in Jersey by the BIC",
       [](TNVX_SEPA& S, TSEPA& R) {
         // The IBAN alone would place the account in GB; the expected text names JE, so the BIC
         // decides where a territory's account lies.
         S.Format = TSepaFormat::Pain2019;
         R.IBAN = "GB29NWBK60161331926819";
         R.BIC = "NWBKJESHXXX";
       },
       10, "das Konto liegt in JE, au\xDF"},
      {"a transfer to Switzerland without the sender's address",
       [](TNVX_SEPA& S, TSEPA& R) {
         // The record has a complete address on purpose: a transfer needs the sender's address, a
         // debit the debtor's, and the one must not stand in for the other.
         S.Format = TSepaFormat::Pain2019;
         R.IBAN = "CH9300762011623852957";
         R.BIC = "UBSWCHZH80A";
         R.Anschrift = {"", "", "", "Basel", "CH"};
       },
       0,
       "Beleg 5: das Konto liegt in CH, au\xDF"
       "erhalb des EWR: die \xDC"
       "berweisung braucht die Anschrift des Auftraggebers (Ort2 und Land2)"},
      {"a transfer to Switzerland with the sender's address",
       [](TNVX_SEPA& S, TSEPA& R) {
         S.Format = TSepaFormat::Pain2019;
         // Only the sender's address is given and the record's stays empty, the reverse of the
         // case before.
         S.Anschrift = {"", "", "", "K\xF6ln", "DE"};
         R.IBAN = "CH9300762011623852957";
         R.BIC = "UBSWCHZH80A";
       },
       0, ""},
      {"the older format has no address to give",
       [](TNVX_SEPA&, TSEPA& R) {
         // The format stays at 2009. The same account in a debit of the 2019 format without an
         // address gets a warning.
         R.IBAN = "CH9300762011623852957";
         R.BIC = "UBSWCHZH80A";
       },
       10, ""},
      {"an address without a town",
       [](TNVX_SEPA& S, TSEPA& R) {
         // The account is a German one that needs no address, yet a half-filled address is still
         // reported, because it will be left out of the document.
         S.Format = TSepaFormat::Pain2019;
         R.Anschrift = {"Hauptstr.", "1", "10115", "", "DE"};
       },
       0, "Beleg 5: die Anschrift hat keinen Ort oder kein Land und wird nicht geschrieben"},
      {"the sender's address without a country",
       [](TNVX_SEPA& S, TSEPA&) {
         S.Format = TSepaFormat::Pain2019;
         S.Anschrift = {"Am Sportpark", "7", "50933", "K\xF6ln", ""};
       },
       10, "Beleg 1: die Anschrift des Auftraggebers hat keinen Ort oder kein Land"},
      {"a country that is no code",
       [](TNVX_SEPA& S, TSEPA& R) {
         S.Format = TSepaFormat::Pain2019;
         R.Anschrift = {"", "", "", "Basel", "Schweiz"};
       },
       0, "das Land \"Schweiz\" der Anschrift ist kein L\xE4ndercode aus zwei Gro\xDF"},
      {"mandate signed in the future", [](TNVX_SEPA&, TSEPA& R) { R.MandatDatum = fw::EncodeDate(2014, 3, 8); }, 10,
       "Beleg 5: das Mandat ist am 08.03.2014 unterschrieben, einem Tag in der Zukunft"},
      {"mandate signed after the collection date",
       [](TNVX_SEPA&, TSEPA& R) {
         // To be signed after the collection date but not in the future, the mandate needs a
         // collection date before today: collected on the 6th, signed at noon on the 7th. The past
         // date may bring a warning of its own, which the search for a part of the text lets pass.
         R.Termin = fw::EncodeDate(2014, 3, 6);
         R.MandatDatum = fw::EncodeDate(2014, 3, 7) + 0.5;
       },
       11, "das Mandat ist am 07.03.2014 unterschrieben, nach dem F\xE4lligkeitstermin 06.03.2014"},
      {"mandate signed today", [](TNVX_SEPA&, TSEPA& R) { R.MandatDatum = fw::EncodeDate(2014, 3, 7) + 0.5; }, 10, ""},
      {"a transfer has no mandate", [](TNVX_SEPA&, TSEPA& R) { R.MandatDatum = fw::EncodeDate(2015, 1, 1); }, 0, ""},
  };
  for (const auto& C : kCases) {
    // Fill has to come before the change, since it replaces R and would otherwise undo the change.
    Fill();
    C.Change(S, *R);
    const std::string W = Warnings(C.Kind);
    // A zero first character is the end of the string, so this asks whether the expected text is
    // empty.
    if (*C.Expected == 0)
      EXPECT_EQ(W, "") << C.What;
    else
      EXPECT_NE(W.find(C.Expected), std::string::npos) << C.What << "\n" << W;
  }
}

// A record's own sender is checked once, named by the first record that pays from it; the
// component's sender by the record it came from.
TEST_F(PaymentWarnings, EachSenderIsCheckedOnceAndNamedByItsFirstRecord) {
  // Adds a copy of record 5 that pays from a sender of its own. The ID and the sender fields are
  // set after Assign, so that nothing it copies can replace them.
  auto Own = [this](int Id, const char* Name2, const char* Iban2, const char* Bic2) {
    auto* Rec = fw::Create<TSEPA>(&S);
    Rec->Assign(*R);
    Rec->ID = Id;
    Rec->Name2 = Name2;
    Rec->IBAN2 = Iban2;
    Rec->BIC2 = Bic2;
    S.AddPayment(Rec);
  };
  // Records 6 and 7 share one sender whose IBAN has wrong check digits. The fault must be reported
  // for 6 and not again for 7.
  Own(6, "Kasse", "DE00120300000000202051", "BYLADEM1001");
  Own(7, "Kasse", "DE00120300000000202051", "BYLADEM1001");
  // Two faults in one sender, a name with no character that can be written and a BIC of four
  // letters, must both appear under record 8.
  Own(8, "***", "DE02120300000000202051", "BYLA");
  Own(9, "Kasse", "DE02120300000000202051", "BYLADEM1001");
  // Record 5 has no sender of its own and pays from this one. The broken IBAN must still be
  // reported under number 1, which is why no text may begin with "Beleg 5".
  S.IBAN = "DE00370400440532013000";
  const std::string W = Warnings(0);
  EXPECT_NE(W.find("Beleg 1: IBAN des Auftraggebers \"DE00370400440532013000\" ist ung\xFCltig"), std::string::npos)
      << W;
  EXPECT_NE(W.find("Beleg 6: IBAN des Auftraggebers \"DE00120300000000202051\" ist ung\xFCltig"), std::string::npos)
      << W;
  EXPECT_EQ(W.find("Beleg 7:"), std::string::npos) << "the sender of record 6 again\n" << W;
  EXPECT_NE(W.find("Beleg 8: der Name des Auftraggebers (Name2) ist leer"), std::string::npos) << W;
  EXPECT_NE(W.find("Beleg 8: BIC des Auftraggebers \"BYLA\" hat nicht die Form"), std::string::npos) << W;
  EXPECT_EQ(W.find("Beleg 9:"), std::string::npos) << W;
  EXPECT_EQ(W.find("Beleg 5:"), std::string::npos) << W;
}

}  // namespace

namespace {

// The mandate id between <MndtId> and </MndtId> of a document.
std::string MandateIdIn(const std::string& Xml) {
  // Takes the first mandate id as raw text, without decoding entities. A document without the tag
  // gives a marker text that equals none of the expected ids, so the comparison fails with a
  // readable message.
  const size_t Start = Xml.find("<MndtId>");
  if (Start == std::string::npos) return "<no MndtId>";
  // The opening tag is 8 characters long. If the closing tag were absent, the rest of the document
  // would be returned.
  const size_t From = Start + 8;
  return Xml.substr(From, Xml.find("</MndtId>", From) - From);
}

// Each id is checked twice, in the warning and in the written XML, so the form announced cannot
// drift from the form written. The 2019 format drops blanks and cuts at 35 characters, so M with
// 40 digits keeps 34 of them; the 2009 format keeps both blanks and length. Umlauts become two
// letters in either: "Mandat Ä 1" gives "MandatAe1" or "Mandat Ae 1".
TEST_F(PaymentWarnings, MandateIdChangedByWritingNamesTheWrittenForm) {
  const struct {
    const char* Stored;
    TSepaFormat Format;
    const char* Written;  // empty: written as stored
  } kCases[] = {
      {"Mandat \xC4 1", TSepaFormat::Pain2019, "MandatAe1"},
      {"Mandat \xC4 1", TSepaFormat::Pain2009, "Mandat Ae 1"},
      {"M\xFCller-1", TSepaFormat::Pain2009, "Mueller-1"},
      {"MANDAT 1001", TSepaFormat::Pain2019, "MANDAT1001"},
      {"MANDAT 1001", TSepaFormat::Pain2009, ""},
      {"M<1>", TSepaFormat::Pain2019, "Mlt1gt"},
      {"M1234567890123456789012345678901234567890", TSepaFormat::Pain2019, "M1234567890123456789012345678901234"},
      {"M1234567890123456789012345678901234567890", TSepaFormat::Pain2009, ""},
  };
  for (const auto& C : kCases) {
    Fill();
    S.Format = C.Format;
    R->Mandat = C.Stored;
    const std::string W = Warnings(10);
    const std::string What = std::string(C.Stored) + (C.Format == TSepaFormat::Pain2019 ? " 2019" : " 2009");
    EXPECT_NE(W.find("Beleg 5: die Mandats-ID \"" + std::string(C.Stored) + "\" ist keine SEPA-Kennung"),
              std::string::npos)
        << What << "\n"
        << W;
    std::string Xml;
    S.WriteSepaXml(10, Xml);
    // An empty entry means the id goes out unchanged: it is still reported as no SEPA id, but the
    // warning must not announce another form.
    if (*C.Written == 0) {
      EXPECT_EQ(W.find("geschrieben wird"), std::string::npos) << What << "\n" << W;
      EXPECT_EQ(MandateIdIn(Xml), C.Stored) << What;
    } else {
      EXPECT_NE(
          W.find("; geschrieben wird \"" + std::string(C.Written) + "\", das weicht vom unterschriebenen Mandat ab"),
          std::string::npos)
          << What << "\n"
          << W;
      EXPECT_EQ(MandateIdIn(Xml), C.Written) << What;
    }
  }
  // An id that fits is written as stored and gives no warning.
  for (TSepaFormat F : {TSepaFormat::Pain2009, TSepaFormat::Pain2019}) {
    Fill();
    S.Format = F;
    // Covers the punctuation an id may contain. The slash stands alone and inside, since one at
    // either end or a double one is reported.
    R->Mandat = "A-z0+?/-:().,9";
    EXPECT_EQ(Warnings(10), "");
    std::string Xml;
    S.WriteSepaXml(10, Xml);
    EXPECT_EQ(MandateIdIn(Xml), "A-z0+?/-:().,9");
  }
}

// A transfer of one payment is checked by name at the bank; that needs no change of the file.
TEST_F(PaymentWarnings, ASingleTransferIsANoteNotAWarning) {
  // The literals are split because a hex escape takes in each hex digit that follows: the b of
  // "berweisung" and the f of "ft" would otherwise become part of the \xFC before them.
  const std::vector<std::string> Single{
      "Einzel\xFC"
      "berweisung: die Bank pr\xFC"
      "ft den Empf\xE4ngernamen"};
  EXPECT_EQ(nvx_SEPA::DocumentNotes(S, 0), Single);
  EXPECT_EQ(Warnings(0), "");
  // The same single record gives no note as a debit, and a second payment below removes the note
  // for transfers too.
  EXPECT_EQ(nvx_SEPA::DocumentNotes(S, 10), std::vector<std::string>{});
  auto* Second = fw::Create<TSEPA>(&S);
  Second->Assign(*R);
  S.AddPayment(Second);
  EXPECT_EQ(nvx_SEPA::DocumentNotes(S, 0), std::vector<std::string>{});
}

}  // namespace
