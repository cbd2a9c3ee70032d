// The documents as German banks take them today: the letters of names and remittance texts, batch
// booking, instant transfers, postal addresses, mandate amendments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "sepa/SepaLetters.h"
#include "sepa/SepaSchema.h"
#include "sepa/nvx_SEPA.h"
#include "tests/support/TestClock.h"
#include "tests/support/XmlElements.h"

namespace {

using nvx_SEPA::TNVX_SEPA;
using nvx_SEPA::TSEPA;
using nvx_SEPA::TSepaFormat;
using nvx_test::Elements;
using SepaLetters::TCharacterSet;

// Empty when Xml is valid against the schema of Kind in Format; else the check's message.
std::string SchemaErrorsOf(const std::string& Xml, int Kind, TSepaFormat Format) {
  // Any Format other than Pain2019 picks the older pair of schemas, and any Kind other than 0
  // counts as a direct debit, so 10 and 11 share one schema.
  const bool Current = Format == TSepaFormat::Pain2019;
  try {
    SepaSchema::CheckDocument(Xml, Kind == 0 ? (Current ? "pain.001.001.09" : "pain.001.002.03")
                                             : (Current ? "pain.008.001.08" : "pain.008.002.02"));
  } catch (const SepaSchema::ESchemaError& E) {
    // Handing the message back lets a caller compare with "" and see the reason in the failure
    // output. Other exceptions pass through and fail the test.
    return E.Message;
  }
  return "";
}

// The element's content with the layout (blanks, line ends) taken out, one per occurrence.
std::vector<std::string> Compact(const std::string& Xml, const std::string& Tag) {
  // Blanks inside values go as well, not just the layout: "Am Sportpark" comes out as
  // "AmSportpark", so expected strings have to be written without blanks.
  std::vector<std::string> Out;
  for (const std::string& E : Elements(Xml, Tag)) {
    std::string C;
    for (char Ch : E)
      if (Ch != ' ' && Ch != '\r' && Ch != '\n') C += Ch;
    Out.push_back(C);
  }
  return Out;
}

// Holds one sender S with valid 2019 data, to which Add appends payments and from which Write
// produces a checked document. GoogleTest builds a new fixture for each test, so settings do not
// leak between tests; loops inside a test have to call ClearPayments themselves.
class BankRules : public ::testing::Test {
 protected:
  void SetUp() override {
    S.Format = TSepaFormat::Pain2019;
    // The umlaut is one Windows-1252 byte. It makes the two character sets distinguishable in the
    // sender's own name: "Koeln" in the SEPA set, the byte itself in the German one.
    S.Kontoinhaber = "Stadtwerke K\xF6ln";
    S.IBAN = "DE89370400440532013000";
    S.BIC = "COBADEFFXXX";
    S.MessageID = "Lauf M\xE4rz";
    S.GlaeubigerID = "DE98ZZZ09999999999";
  }

  // Adds a payment that is valid for transfers and direct debits alike and returns it. Tests
  // change fields through the pointer after the record was added and expect the changed values in
  // the document, so changes must come before WriteSepaXml.
  TSEPA* Add(const std::string& Name, const std::string& Zweck = "Rechnung 1",
             const std::string& Iban = "DE02120300000000202051") {
    auto* R = fw::Create<TSEPA>(&S);
    // Taken before AddPayment, so the first record gets 1 and with it the reference R-1 and the
    // mandate M-1.
    R->ID = static_cast<int>(S.Payments().size()) + 1;
    R->Name = Name;
    R->IBAN = Iban;
    R->BIC = "BYLADEM1001";
    R->Referenz = "R-" + std::to_string(R->ID);
    R->Verwendungszweck = Zweck;
    R->Betrag = 10;
    // One week after the simulated now of 4 January 2027. Payments with this same date land in one
    // block; a test that needs a second block changes the date.
    R->Termin = fw::EncodeDate(2027, 1, 11);
    R->lArt = "RCUR";
    R->Mandat = "M-" + std::to_string(R->ID);
    R->MandatDatum = fw::EncodeDate(2026, 5, 2);
    R->AmendmentIndicator = "false";
    S.AddPayment(R);
    return R;
  }

  // The document of Kind, checked against its schema.
  std::string Write(int Kind) {
    // Checks against the 2019 schemas whatever S.Format says, so tests of the older format call
    // WriteSepaXml directly. The expectation is not fatal: the text is returned even when the
    // check fails.
    std::string Xml;
    S.WriteSepaXml(Kind, Xml);
    EXPECT_NO_THROW(SepaSchema::CheckDocument(Xml, Kind == 0 ? "pain.001.001.09" : "pain.008.001.08")) << Xml;
    return Xml;
  }

  // Stands before S so that it is constructed first and destroyed last; the simulated time covers
  // the whole life of S.
  nvx_test::TSimulatedClock Clock{fw::EncodeDate(2027, 1, 4) + fw::EncodeTime(9, 0, 0, 0)};
  TNVX_SEPA S{nullptr};
};

// An empty expected string means the byte is dropped. The sets differ in the German letters and
// the ampersand: 0xC4 gives "Ae" in one and stays in the other, while accented letters such as
// 0xE9 lose their accent in both.
TEST(SepaLetters, EachByteOfWindowsTextInBothSets) {
  const struct {
    unsigned char Byte;
    const char* Sepa;
    const char* Dk;  // in names and remittance texts
  } kCases[] = {
      {'a', "a", "a"},      {'\'', "'", "'"},     {'&', "+", "&amp;"}, {'<', "", ""},        {'"', "", ""},
      {'_', " ", " "},      {'\n', " ", " "},     {'!', "", ""},       {0xC4, "Ae", "\xC4"}, {0xFC, "ue", "\xFC"},
      {0xDF, "ss", "\xDF"}, {0xE1, "a", "a"},     {0xD8, "O", "O"},    {0xC6, "AE", "AE"},   {0x8A, "S", "S"},
      {0x80, "EUR", "EUR"}, {0xA9, "(C)", "(C)"}, {0xAB, "", ""},      {0xE9, "e", "e"},     {0x9C, "oe", "oe"},
  };
  for (const auto& C : kCases) {
    EXPECT_EQ(SepaLetters::ByteForm(C.Byte, TCharacterSet::Sepa, false), C.Sepa) << int(C.Byte);
    EXPECT_EQ(SepaLetters::ByteForm(C.Byte, TCharacterSet::Dk, false), C.Dk) << int(C.Byte);
    // Identifiers keep to the SEPA set whatever the names may hold.
    EXPECT_EQ(SepaLetters::ByteForm(C.Byte, TCharacterSet::Dk, true), C.Sepa) << int(C.Byte);
  }
}

TEST(SepaLetters, OtherScriptsAreSpelledInLatinLetters) {
  const struct {
    const char* Utf8;
    // A hex escape swallows every hex digit after it, so literals are split where such a letter
    // follows: "\xF3" and "dz" must not stand in one piece.
    const char* Latin;  // Windows-1252
  } kCases[] = {
      {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2", "Ivan Petrov"},
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA",
       "L\xF3"
       "dz"},  // Łódź: ó is a Windows-1252 letter and stays
      {"M\xC3\xBCller", "M\xFCller"},
      {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "Athena"},
      {"ab\xFF"
       "c",
       "abc"},  // no UTF-8
      {"", ""},
  };
  // A byte that is no valid UTF-8 is skipped and the text around it kept, so one bad byte does not
  // cost the rest of the name.
  for (const auto& C : kCases) EXPECT_EQ(SepaLetters::LatinText(C.Utf8), C.Latin) << C.Utf8;
}

TEST_F(BankRules, NamesKeepTheirLettersInTheSepaSet) {
  Add("Lena O'Brien", "Nov\xE1k & \xD8stergaard");
  Add("Bj\xF8rn \xC6rlig, \xC9"
      "cole \xAB"
      "Nord\xBB");
  for (int Kind : {0, 10}) {
    const std::string Xml = Write(Kind);
    // The sender's name comes twice, ahead of the counterparties, and the payment added last comes
    // before the earlier one. The other tests that index into Nm rely on this order.
    EXPECT_EQ(Elements(Xml, "Nm"), (std::vector<std::string>{"Stadtwerke Koeln", "Stadtwerke Koeln",
                                                             "Bjorn AErlig, Ecole Nord", "Lena O'Brien"}))
        << Kind;
    EXPECT_EQ(Elements(Xml, "Ustrd"), (std::vector<std::string>{"Rechnung 1", "Novak + Ostergaard"})) << Kind;
  }
}

TEST_F(BankRules, TheGermanSetKeepsUmlautsAndTheAmpersandOutsideIdentifiers) {
  S.Zeichensatz = TCharacterSet::Dk;
  Add("M\xFC"
      "ller & S\xF6hne",
      "Stra\xDF"
      "e 5 \xC4rger");
  const std::string Xml = Write(10);
  EXPECT_EQ(Elements(Xml, "Nm"),
            (std::vector<std::string>{"Stadtwerke K\xF6ln", "Stadtwerke K\xF6ln", "M\xFCller &amp; S\xF6hne"}));
  EXPECT_EQ(Elements(Xml, "Ustrd"), std::vector<std::string>{"Stra\xDF"
                                                             "e 5 \xC4rger"});
  // The German set is on, yet the identifier built from "Lauf M\xE4rz" is still spelled with "ae".
  EXPECT_EQ(Elements(Xml, "MsgId"), std::vector<std::string>{"Lauf Maerz"});
  EXPECT_EQ(Elements(Xml, "PmtInfId"), std::vector<std::string>{"Lauf Maerz"});
}

TEST_F(BankRules, ACutNeverSplitsAnEntity) {
  S.Zeichensatz = TCharacterSet::Dk;
  // The schema check of Write finds a split entity: the document would be no XML.
  for (size_t Lead : {64, 65, 66, 69, 70}) {
    S.ClearPayments();
    // The remittance text is 70 characters longer than the name, so its ampersand meets a limit of
    // its own. Only the schema check in Write looks at that one.
    Add(std::string(Lead, 'x') + "&y", std::string(Lead + 70, 'z') + "&");
    const std::string Xml = Write(0);
    std::string Expected = std::string(Lead, 'x');
    // The entity takes five characters and goes in whole or not at all; the y needs one more,
    // hence the strict comparison below. With a limit of 70, 64 leading letters leave room for
    // both, 65 for the entity alone. From 66 on the name ends before the entity, and the y is not
    // pulled forward.
    if (Lead + 5 <= nvx_SEPA::kNameLength) Expected += "&amp;";
    if (Lead + 5 < nvx_SEPA::kNameLength) Expected += "y";
    EXPECT_EQ(Elements(Xml, "Nm").at(2), Expected) << Lead;
  }
}

TEST_F(BankRules, TheOlderFormatKeepsItsBytes) {
  S.Format = TSepaFormat::Pain2009;
  S.Zeichensatz = TCharacterSet::Dk;  // no choice of the 2019 documents
  Add("Lena O'Brien & \xD8ster");
  std::string Xml;
  S.WriteSepaXml(0, Xml);
  // In this format the apostrophe turns into the letters "apos", the ampersand into a plus, and
  // \xD8 vanishes instead of becoming O. The expected text pins these bytes.
  EXPECT_EQ(Elements(Xml, "Nm").at(2), "Lena OaposBrien + ster");
}

TEST_F(BankRules, ADocumentThatBreaksItsSchemaIsNotWritten) {
  const struct {
    const char* What;
    // Lambdas without captures convert to this plain function pointer. Each one spoils a single
    // field of an otherwise valid payment.
    void (*Break)(TSEPA& R);
    int Kind;
    const char* Element;
  } kCases[] = {
      {"no name", [](TSEPA& R) { R.Name = "!"; }, 0, "Nm (PmtInf/CdtTrfTxInf/Cdtr/Nm)"},
      {"negative amount", [](TSEPA& R) { R.Betrag = -1; }, 10, "InstdAmt (PmtInf/DrctDbtTxInf/InstdAmt)"},
      {"IBAN", [](TSEPA& R) { R.IBAN = "DE 12"; }, 0, "IBAN (PmtInf/CdtTrfTxInf/CdtrAcct/Id/IBAN)"},
      {"sequence type", [](TSEPA& R) { R.lArt = "XXXX"; }, 11, "SeqTp (PmtInf/PmtTpInf/SeqTp)"},
  };
  for (const auto& C : kCases) {
    S.ClearPayments();
    Add("Anna Schmidt");
    C.Break(*Add("Bernd Bauer"));
    // A previous content that must be gone afterwards: a failed write leaves the caller's string
    // empty, neither the old text nor half a document.
    std::string Xml = "vorher";
    try {
      S.WriteSepaXml(C.Kind, Xml);
      ADD_FAILURE() << C.What << ": written";
    } catch (const SepaSchema::ESchemaError& E) {
      EXPECT_NE(E.Message.find("und wird nicht geschrieben"), std::string::npos) << E.Message;
      // The message has to name the element with its path, so that the user can find the faulty
      // payment data.
      EXPECT_NE(E.Message.find(std::string("Element ") + C.Element), std::string::npos) << C.What << ": " << E.Message;
    }
    EXPECT_EQ(Xml, "") << C.What;
  }
}

TEST_F(BankRules, BatchBookingAsAskedOrTheBanksDefault) {
  const struct {
    bool Sammler, Bank;
    // An empty list means the element is absent, which leaves the choice to the bank.
    // Sammelbuchung_Bank therefore overrides Kontoauszug_Sammler, and a block with a single
    // transaction is never marked as a batch.
    std::vector<std::string> Two, One;  // BtchBookg of a block of two and of one transaction
  } kCases[] = {
      {false, false, {"false"}, {"false"}},
      {true, false, {"true"}, {"false"}},
      {true, true, {}, {}},
      {false, true, {}, {}},
  };
  for (TSepaFormat Format : {TSepaFormat::Pain2019, TSepaFormat::Pain2009})
    for (const auto& C : kCases) {
      S.Format = Format;
      S.Kontoauszug_Sammler = C.Sammler;
      S.Sammelbuchung_Bank = C.Bank;
      S.ClearPayments();
      // Both payments share a date, so they form one block with at most one BtchBookg.
      Add("Anna Schmidt");
      Add("Bernd Bauer");
      for (int Kind : {0, 11}) {
        std::string Xml;
        S.WriteSepaXml(Kind, Xml);
        EXPECT_EQ(Elements(Xml, "BtchBookg"), C.Two) << C.Sammler << C.Bank << Kind;
        EXPECT_EQ(SchemaErrorsOf(Xml, Kind, Format), "") << C.Sammler << C.Bank << Kind;
      }
      S.ClearPayments();
      Add("Anna Schmidt");
      std::string Xml;
      S.WriteSepaXml(0, Xml);
      EXPECT_EQ(Elements(Xml, "BtchBookg"), C.One) << C.Sammler << C.Bank;
    }
}

TEST_F(BankRules, InstantTransfersCarryTheirLocalInstrument) {
  S.Echtzeit = true;
  Add("Anna Schmidt");
  Add("Bernd Bauer", "Miete", "DE89370400440532013000");
  Add("Clara Weber")->Termin = fw::EncodeDate(2027, 1, 12);  // a block of its own
  const std::string Xml = Write(0);
  // Three payments but two blocks: the first two share their date, and a different IBAN does not
  // separate them.
  EXPECT_EQ(Compact(Xml, "PmtTpInf"),
            std::vector<std::string>(2, "<SvcLvl><Cd>SEPA</Cd></SvcLvl><LclInstrm><Cd>INST</Cd></LclInstrm>"));

  // The same payments are written a second time, since writing does not use them up; only the
  // local instrument disappears.
  S.Echtzeit = false;
  EXPECT_EQ(Compact(Write(0), "PmtTpInf"), std::vector<std::string>(2, "<SvcLvl><Cd>SEPA</Cd></SvcLvl>"));
}

TEST_F(BankRules, NoInstantDirectDebitsNorInstantTransfersOfTheOlderFormat) {
  S.Echtzeit = true;
  Add("Anna Schmidt");
  const struct {
    TSepaFormat Format;
    int Kind;
  } kCases[] = {{TSepaFormat::Pain2019, 10}, {TSepaFormat::Pain2019, 11}, {TSepaFormat::Pain2009, 0}};
  for (const auto& C : kCases) {
    S.Format = C.Format;
    // The refusal must empty the string too, as a schema error does.
    std::string Xml = "vorher";
    try {
      S.WriteSepaXml(C.Kind, Xml);
      ADD_FAILURE() << C.Kind << ": written";
    } catch (const fw::Exception& E) {
      EXPECT_NE(E.Message.find("nur als \xDC"
                               "berweisung im Format 2019"),
                std::string::npos)
          << E.Message;
    }
    EXPECT_EQ(Xml, "") << C.Kind;
  }
}

TEST_F(BankRules, PostalAddressesAreStructuredAndNeedTownAndCountry) {
  S.Zeichensatz = TCharacterSet::Dk;
  S.Anschrift = {"Am Sportpark", "7", "50933", "K\xF6ln", "DE"};
  const struct {
    // Town and country decide: without either one the whole address is left out, even when street
    // and number are there. Other empty parts merely lose their own element, as the Z\xFCrich row
    // shows.
    nvx_SEPA::TAnschrift Anschrift;
    const char* Written;  // compacted PstlAdr of the counterparty; empty: none
  } kCases[] = {
      {{"Freie Strasse", "12", "4001", "Basel", "CH"},
       "<StrtNm>FreieStrasse</StrtNm><BldgNb>12</BldgNb><PstCd>4001</PstCd><TwnNm>Basel</TwnNm><Ctry>CH</Ctry>"},
      {{"", "", "", "Z\xFCrich", "CH"}, "<TwnNm>Z\xFCrich</TwnNm><Ctry>CH</Ctry>"},
      {{"Hauptstr.", "1", "8001", "Z\xFCrich", ""}, ""},
      {{"Hauptstr.", "1", "8001", "", "CH"}, ""},
      {{}, ""},
  };
  for (int Kind : {0, 10}) {
    for (const auto& C : kCases) {
      S.ClearPayments();
      Add("Urs Gerber", "Rechnung 1", "CH9300762011623852957")->Anschrift = C.Anschrift;
      const std::string Xml = Write(Kind);
      const std::vector<std::string> Addresses = Compact(Xml, "PstlAdr");
      // Fatal on purpose, because front() of an empty vector is undefined.
      ASSERT_FALSE(Addresses.empty()) << Kind;
      EXPECT_EQ(
          Addresses.front(),
          "<StrtNm>AmSportpark</StrtNm><BldgNb>7</BldgNb><PstCd>50933</PstCd><TwnNm>K\xF6ln</TwnNm><Ctry>DE</Ctry>")
          << "the block's own party";
      // The first character of an empty string is the terminator and counts as false, so only the
      // sender's own address is expected then.
      EXPECT_EQ(Addresses.size(), *C.Written ? 2u : 1u) << Kind << " " << C.Written;
      if (*C.Written && Addresses.size() == 2) {
        EXPECT_EQ(Addresses[1], C.Written) << Kind;
      }
      EXPECT_EQ(Xml.find("<AdrLine>"), std::string::npos);
    }
  }
  // Where the party's address stands: after its name, in the party of the transaction.
  S.ClearPayments();
  Add("Urs Gerber")->Anschrift = {"Freie Strasse", "12", "4001", "Basel", "CH"};
  const std::string Xml = Write(10);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(Compact(Xml, "Dbtr").at(0).rfind("<Nm>UrsGerber</Nm><PstlAdr><StrtNm>", 0), 0u) << Xml;
}

TEST_F(BankRules, TheOlderFormatWritesNoAddress) {
  S.Format = TSepaFormat::Pain2009;
  S.Anschrift = {"Am Sportpark", "7", "50933", "K\xF6ln", "DE"};
  Add("Urs Gerber")->Anschrift = {"Freie Strasse", "12", "4001", "Basel", "CH"};
  std::string Xml;
  S.WriteSepaXml(10, Xml);
  // The addresses are left out silently here, whereas instant transfers in the same format are
  // refused.
  EXPECT_EQ(Xml.find("PstlAdr"), std::string::npos);
}

TEST_F(BankRules, MandateAmendmentsInBothFormats) {
  const std::string Creditor =
      "<OrgnlCdtrSchmeId><Id><PrvtId><Othr><Id>DE98ZZZ09999999999</Id><SchmeNm><Prtry>SEPA</Prtry></SchmeNm></Othr>"
      "</PrvtId></Id></OrgnlCdtrSchmeId>";
  // A change of bank is reported by the code SMNDA in place of the old account.
  const std::string NewBank = "<OrgnlDbtrAgt><FinInstnId><Othr><Id>SMNDA</Id></Othr></FinInstnId></OrgnlDbtrAgt>";
  const struct {
    const char* What;
    void (*Amend)(TSEPA& R);
    std::string Details;  // compacted AmdmntInfDtls
  } kCases[] = {
      {"mandate id", [](TSEPA& R) { R.MandatAlt = "ALT 7"; }, "<OrgnlMndtId>ALT7</OrgnlMndtId>"},
      {"creditor id", [](TSEPA& R) { R.GlaeubigerIDAlt = "DE98ZZZ09999999999"; }, Creditor},
      {"account at the same bank", [](TSEPA& R) { R.IBANAlt = "DE89370400440532013000"; },
       "<OrgnlDbtrAcct><Id><IBAN>DE89370400440532013000</IBAN></Id></OrgnlDbtrAcct>"},
      {"another bank",
       [](TSEPA& R) {
         R.Bankwechsel = true;
         R.IBANAlt = "DE89370400440532013000";  // of the old bank: not named
       },
       NewBank},
      {"all at once",
       [](TSEPA& R) {
         R.MandatAlt = "ALT-7";
         R.GlaeubigerIDAlt = "DE98ZZZ09999999999";
         R.Bankwechsel = true;
       },
       "<OrgnlMndtId>ALT-7</OrgnlMndtId>" + Creditor + NewBank},
  };
  for (TSepaFormat Format : {TSepaFormat::Pain2019, TSepaFormat::Pain2009})
    for (const auto& C : kCases) {
      S.Format = Format;
      S.ClearPayments();
      Add("Anna Schmidt");
      // Only the second payment is amended. Add had set its AmendmentIndicator to "false", so the
      // "true" expected below follows from the old values or the change of bank alone.
      C.Amend(*Add("Bernd Bauer"));
      std::string Xml;
      S.WriteSepaXml(10, Xml);
      const std::string Name = std::string(C.What) + (Format == TSepaFormat::Pain2019 ? " 2019" : " 2009");
      EXPECT_EQ(Compact(Xml, "AmdmntInfDtls"), std::vector<std::string>{C.Details}) << Name;
      // The record added last comes first.
      EXPECT_EQ(Elements(Xml, "AmdmntInd"), (std::vector<std::string>{"true", "false"})) << Name;
      EXPECT_EQ(SchemaErrorsOf(Xml, 10, Format), "") << Name << "\n" << Xml;
    }
}

}  // namespace
