// WriteSepaXml: whole documents compared with fixture files, checked against the official schemas,
// and the rules of single lines.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "sepa/nvx_SEPA.h"

namespace {

using nvx_SEPA::TNVX_SEPA;
using nvx_SEPA::TSEPA;

// Answers Now() with the given times in turn, the last one from then on.
struct TFixedClock : fw::TClock {
  std::vector<fw::TDateTime> Times;
  size_t Next = 0;
  fw::TDateTime Now() override {
    const fw::TDateTime T = Times[Next < Times.size() ? Next : Times.size() - 1];
    ++Next;
    return T;
  }
};

std::string FixturePath(const std::string& Name) { return std::string(NVX_SEPA_FILES) + "/" + Name; }

// All texts between StartTag and the next EndTag, in document order.
std::vector<std::string> Elements(const std::string& Xml, const std::string& Tag) {
  std::vector<std::string> Out;
  const std::string Open = "<" + Tag + ">", Close = "</" + Tag + ">";
  for (size_t P = Xml.find(Open); P != std::string::npos; P = Xml.find(Open, P + 1)) {
    const size_t Start = P + Open.size();
    const size_t End = Xml.find(Close, Start);
    if (End == std::string::npos) break;
    Out.push_back(Xml.substr(Start, End - Start));
  }
  return Out;
}

size_t CountOf(const std::string& Xml, const std::string& Text) {
  size_t N = 0;
  for (size_t P = Xml.find(Text); P != std::string::npos; P = Xml.find(Text, P + 1)) ++N;
  return N;
}

void CollectError(void* Ctx, const xmlError* Error) {
  auto* Out = static_cast<std::string*>(Ctx);
  *Out += "Zeile " + std::to_string(Error->line) + ": " + (Error->message ? Error->message : "?");
}

// Empty when Xml is well-formed and, with a schema file, valid against it; else the parser's texts.
std::string XmlErrors(const std::string& Xml, const std::string& SchemaFile = "") {
  std::string Errors;
  xmlDocPtr Doc = xmlReadMemory(Xml.data(), static_cast<int>(Xml.size()), "document.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (Doc == nullptr) {
    const xmlError* E = xmlGetLastError();
    return std::string("nicht wohlgeformt: ") + (E && E->message ? E->message : "?");
  }
  if (!SchemaFile.empty()) {
    xmlSchemaParserCtxtPtr PCtx = xmlSchemaNewParserCtxt(SchemaFile.c_str());
    xmlSchemaPtr Schema = xmlSchemaParse(PCtx);
    if (Schema == nullptr) {
      Errors = "Schema nicht lesbar: " + SchemaFile;
    } else {
      xmlSchemaValidCtxtPtr VCtx = xmlSchemaNewValidCtxt(Schema);
      xmlSchemaSetValidStructuredErrors(VCtx, reinterpret_cast<xmlStructuredErrorFunc>(CollectError),
                                        &Errors);
      if (xmlSchemaValidateDoc(VCtx, Doc) != 0 && Errors.empty()) Errors = "ung\xFCltig";
      xmlSchemaFreeValidCtxt(VCtx);
      xmlSchemaFree(Schema);
    }
    xmlSchemaFreeParserCtxt(PCtx);
  }
  xmlFreeDoc(Doc);
  return Errors;
}

// The folder of the official schemas, or empty when the environment does not name one.
std::string SchemaFolder() {
  const char* Dir = std::getenv("NVX_XSD_DIR");
  if (Dir == nullptr || *Dir == 0 || !std::filesystem::is_directory(Dir)) return "";
  return Dir;
}

#define REQUIRE_SCHEMAS()                                                                   \
  const std::string Xsd = SchemaFolder();                                                   \
  if (Xsd.empty())                                                                          \
  GTEST_SKIP() << "NVX_XSD_DIR nennt keinen Ordner mit den Schemas; Schemapr\xC3\xBC" "fung " \
                  "\xC3\xBC" "bersprungen"

std::string SchemaFor(const std::string& Folder, int Kind) {
  return Folder + (Kind == 0 ? "/pain.001.002.03.xsd" : "/pain.008.002.02.xsd");
}

class SepaXml : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock.Times = {fw::EncodeDate(2014, 3, 7) + fw::EncodeTime(9, 5, 3, 0)};
    Previous = fw::SetClock(&Clock);
  }
  void TearDown() override { fw::SetClock(Previous); }

  // The sender of the fixture documents, set as the SEPA window sets it.
  void SetSender() {
    S.Kontoinhaber = "M\xFCller & S\xF6hne GmbH, K\xF6ln";
    S.IBAN = "DE89370400440532013000";
    S.BIC = "COBADEFFXXX";
    S.MessageID = "Zahlung M\xE4rz 17";
    S.GlaeubigerID = "DE98ZZZ09999999999";
    S.Kontoauszug_Sammler = false;
  }

  // A record as ReadPayments fills it.
  TSEPA* Add(const std::string& Name, const std::string& Iban, const std::string& Bic,
             const std::string& Referenz, const std::string& Zweck, double Betrag,
             fw::TDateTime Termin, const std::string& LArt = "", const std::string& Mandat = "",
             fw::TDateTime MandatDatum = fw::EncodeDate(2013, 1, 2)) {
    auto* R = fw::Create<TSEPA>(&S);
    R->Name = Name;
    R->IBAN = Iban;
    R->BIC = Bic;
    R->Referenz = Referenz;
    R->Verwendungszweck = Zweck;
    R->Betrag = Betrag;
    R->Termin = Termin;
    R->lArt = LArt;
    R->Mandat = Mandat;
    R->MandatDatum = MandatDatum;
    R->AmendmentIndicator = "false";
    S.AddPayment(R);
    return R;
  }

  TSEPA* AddPlain(double Betrag = 1, const std::string& Zweck = "Zweck") {
    return Add("Anna Schmidt", "DE02120300000000202051", "BYLADEM1001", "R", Zweck, Betrag,
               fw::EncodeDate(2014, 3, 10), "FRST", "M-1");
  }

  std::string Write(int Kind) {
    std::string Xml;
    S.WriteSepaXml(Kind, Xml);
    return Xml;
  }

  TFixedClock Clock;
  fw::TClock* Previous = nullptr;
  TNVX_SEPA S{nullptr};
};

// ---------------------------------------------------------------------------------------------
// Whole documents

struct TDocumentCase {
  const char* File;
  int Kind;
};

class SepaXmlDocument : public SepaXml, public ::testing::WithParamInterface<TDocumentCase> {
 protected:
  void FillFor(const std::string& File) {
    SetSender();
    if (File == "ueberweisung.xml") {
      Add("Bj\xF6rn Wei\xDF", "DE02120300000000202051", "BYLADEM1001", "RE-2014-0815",
          " Rechnung 4711 Kunde 0815", 1234.5, fw::EncodeDate(2014, 3, 10));
    } else if (File == "lastschrift_basis.xml") {
      Add("G\xE4rtnerei \xD6zdemir", "DE02500105170137075030", "INGDDEFFXXX", "MANDAT-0001",
          " Mitgliedsbeitrag 2014 Nr. 17", 49.9, fw::EncodeDate(2014, 3, 14), "FRST",
          "MANDAT-0001");
    } else if (File == "lastschrift_b2b.xml") {
      Add("Caf\xE9 Ros\xE9 & Co. KG", "DE02100100100006820101", "PBNKDEFF", "",
          " Lieferung <Januar> \"Express\"", 0.125, fw::EncodeDate(2014, 3, 20), "RCUR",
          "B2B-2013-77", fw::EncodeDate(2013, 11, 5));
    } else if (File == "ueberweisung_zwei.xml") {
      S.Kontoauszug_Sammler = true;
      Add("Anna Schmidt", "DE02120300000000202051", "BYLADEM1001", "A-1", " Miete M\xE4rz ", 10.005,
          fw::EncodeDate(2014, 3, 10));
      Add("Zo\xEB's B\xE4" "ckerei_Nord", "DE89370400440532013000", "COBADEFFXXX", "B-2",
          "Rechnung 2", 0.2, fw::EncodeDate(2014, 3, 12));
    }
  }
};

TEST_P(SepaXmlDocument, EqualsTheFixtureByteForByte) {
  FillFor(GetParam().File);
  const std::string Expected = fw::ReadFileBytes(FixturePath(GetParam().File));
  const std::string Xml = Write(GetParam().Kind);
  EXPECT_EQ(Xml, Expected);
  // A second call gives the same bytes (the stored "NOTPROVIDED" changes nothing visible).
  EXPECT_EQ(Write(GetParam().Kind), Expected);
}

TEST_P(SepaXmlDocument, ValidatesAgainstTheOfficialSchema) {
  REQUIRE_SCHEMAS();
  FillFor(GetParam().File);
  EXPECT_EQ(XmlErrors(Write(GetParam().Kind), SchemaFor(Xsd, GetParam().Kind)), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SepaXmlDocument,
                         ::testing::Values(TDocumentCase{"ueberweisung.xml", 0},
                                           TDocumentCase{"lastschrift_basis.xml", 10},
                                           TDocumentCase{"lastschrift_b2b.xml", 11},
                                           TDocumentCase{"ueberweisung_zwei.xml", 0}),
                         [](const auto& Info) {
                           std::string N = Info.param.File;
                           return N.substr(0, N.find('.'));
                         });

TEST_F(SepaXml, LineEndsAndTheLastLine) {
  SetSender();
  AddPlain();
  for (int Kind : {0, 10, 11}) {
    const std::string Xml = Write(Kind);
    ASSERT_GE(Xml.size(), 11u);
    EXPECT_EQ(Xml.substr(Xml.size() - 11), "</Document>") << "no line end after the last line";
    for (size_t P = Xml.find('\n'); P != std::string::npos; P = Xml.find('\n', P + 1))
      ASSERT_TRUE(P > 0 && Xml[P - 1] == '\r') << "LF without CR at " << P;
    EXPECT_EQ(CountOf(Xml, "\r"), CountOf(Xml, "\n"));
  }
}

// ---------------------------------------------------------------------------------------------
// Rules of the writer

TEST_F(SepaXml, EmptyListGivesAnEmptyDocumentForEveryKind) {
  for (int Kind : {0, 10, 11, 1, -5, 12}) {
    std::string Xml = "alt";
    S.WriteSepaXml(Kind, Xml);
    EXPECT_EQ(Xml, "") << Kind;
  }
}

TEST_F(SepaXml, UnknownKindIsTheSilentAbort) {
  AddPlain();
  for (int Kind : {-1, 1, 9, 12, 100}) {
    std::string Xml = "alt";
    EXPECT_THROW(S.WriteSepaXml(Kind, Xml), fw::EAbort) << Kind;
    EXPECT_EQ(Xml, "") << Kind;
  }
}

TEST_F(SepaXml, BatchBooking) {
  constexpr struct {
    int Records;
    bool Sammler;
    const char* Line;
  } kCases[] = {{1, true, "false"}, {2, true, "true"}, {2, false, "false"}, {1, false, "false"},
                {3, true, "true"}};
  for (const auto& C : kCases) {
    S.ClearPayments();
    S.Kontoauszug_Sammler = C.Sammler;
    for (int I = 0; I < C.Records; ++I) AddPlain();
    const std::string Xml = Write(0);
    EXPECT_EQ(Elements(Xml, "BtchBookg"), std::vector<std::string>{C.Line})
        << C.Records << " " << C.Sammler;
    EXPECT_EQ(Elements(Xml, "NbOfTxs"), std::vector<std::string>(2, std::to_string(C.Records)));
  }
}

TEST_F(SepaXml, BlockTakesSequenceTypeAndDateFromTheRecordAddedLast) {
  Add("Erster", "DE02120300000000202051", "BYLADEM1001", "E1", "eins", 1,
      fw::EncodeDate(2014, 4, 1), "FRST", "M1");
  Add("Zweiter", "DE02500105170137075030", "INGDDEFFXXX", "E2", "zwei", 2,
      fw::EncodeDate(2014, 5, 2), "RCUR", "M2");
  Add("Dritter", "DE02100100100006820101", "PBNKDEFF", "E3", "drei", 3, fw::EncodeDate(2014, 3, 9),
      "FNAL", "M3");
  const std::string Dd = Write(10);
  EXPECT_EQ(Elements(Dd, "SeqTp"), std::vector<std::string>{"FNAL"});
  EXPECT_EQ(Elements(Dd, "ReqdColltnDt"), std::vector<std::string>{"2014-03-09"});
  EXPECT_EQ(CountOf(Dd, "<PmtInf>"), 1u);
  EXPECT_EQ(Elements(Dd, "EndToEndId"), (std::vector<std::string>{"E3", "E2", "E1"}));
  EXPECT_EQ(Elements(Dd, "MndtId"), (std::vector<std::string>{"M3", "M2", "M1"}));
  const std::string Trf = Write(0);
  EXPECT_EQ(Elements(Trf, "ReqdExctnDt"), std::vector<std::string>{"2014-03-09"});
  EXPECT_EQ(Elements(Trf, "EndToEndId"), (std::vector<std::string>{"E3", "E2", "E1"}));
  EXPECT_EQ(Elements(Trf, "CtrlSum"), std::vector<std::string>(2, "6.00"));
}

TEST_F(SepaXml, EmptyReferenceBecomesNotProvidedInTheRecordToo) {
  TSEPA* R = Add("Anna", "DE02120300000000202051", "BYLADEM1001", "", "x", 1,
                 fw::EncodeDate(2014, 3, 10));
  for (int Kind : {0, 10}) {
    EXPECT_EQ(Elements(Write(Kind), "EndToEndId"), std::vector<std::string>{"NOTPROVIDED"});
    EXPECT_EQ(R->Referenz, "NOTPROVIDED");
  }
}

TEST_F(SepaXml, EmptyBicsAreWrittenEmpty) {
  Add("Anna", "DE02120300000000202051", "", "R", "x", 1, fw::EncodeDate(2014, 3, 10));
  S.BIC = "";
  EXPECT_EQ(Elements(Write(0), "BIC"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Elements(Write(11), "BIC"), (std::vector<std::string>{"", ""}));
}

TEST_F(SepaXml, NamesAreCutToSeventyCharacters) {
  const std::string Eighty = std::string(40, 'A') + std::string(40, 'b');
  S.Kontoinhaber = Eighty;
  // "\xE4" becomes two characters; the cut counts the escaped text.
  Add(std::string(69, 'x') + "\xE4\xE4", "DE02120300000000202051", "BYLADEM1001", "R", "x", 1,
      fw::EncodeDate(2014, 3, 10));
  for (int Kind : {0, 10}) {
    const std::vector<std::string> Names = Elements(Write(Kind), "Nm");
    ASSERT_EQ(Names.size(), 3u);
    EXPECT_EQ(Names[0], Eighty.substr(0, 70)) << "initiating party";
    EXPECT_EQ(Names[1], Eighty.substr(0, 70)) << "debtor or creditor of the block";
    EXPECT_EQ(Names[2], std::string(69, 'x') + "a") << "counterparty";
  }
}

TEST_F(SepaXml, RemittanceIsCutTo140CharactersOfTheEscapedText) {
  const std::string Zweck = " " + std::string(149, 'z');  // a leading space as from two columns
  Add("Anna", "DE02120300000000202051", "BYLADEM1001", "R", Zweck, 1, fw::EncodeDate(2014, 3, 10));
  EXPECT_EQ(Elements(Write(0), "Ustrd"), std::vector<std::string>{Zweck.substr(0, 140)});
  EXPECT_EQ(Elements(Write(11), "Ustrd"), std::vector<std::string>{Zweck.substr(0, 140)});
}

TEST_F(SepaXml, EmptyRemittanceLeavesOutTheRemittanceElement) {
  SetSender();
  for (const char* Zweck : {"", "!!!%%%***", "\r\n", "{}[]"}) {
    S.ClearPayments();
    AddPlain(1, Zweck);
    AddPlain(2, "Rechnung 5");
    for (int Kind : {0, 10, 11}) {
      const std::string Xml = Write(Kind);
      EXPECT_EQ(CountOf(Xml, "<RmtInf>"), 1u) << Kind << " '" << Zweck << "'";
      EXPECT_EQ(Elements(Xml, "Ustrd"), std::vector<std::string>{"Rechnung 5"});
    }
  }
}

TEST_F(SepaXml, DatesOfTheDocument) {
  Add("Anna", "DE02120300000000202051", "BYLADEM1001", "R", "x", 1,
      fw::EncodeDate(2014, 12, 31) + 0.75, "OOFF", "M", 0.0);
  const std::string Xml = Write(10);
  EXPECT_EQ(Elements(Xml, "DtOfSgntr"), std::vector<std::string>{"1899-12-30"})
      << "a mandate date without value";
  EXPECT_EQ(Elements(Xml, "ReqdColltnDt"), std::vector<std::string>{"2014-12-31"})
      << "only the date part";
  EXPECT_EQ(Elements(Xml, "CreDtTm"), std::vector<std::string>{"2014-03-07T09:05:03.000Z"});
}

TEST_F(SepaXml, CreationTimeReadsTheClockTwice) {
  // Date from the first reading, time of day from the second.
  Clock.Times = {fw::EncodeDate(2014, 3, 7) + fw::EncodeTime(23, 59, 59, 999),
                 fw::EncodeDate(2014, 3, 8) + fw::EncodeTime(0, 0, 1, 0)};
  AddPlain();
  EXPECT_EQ(Elements(Write(0), "CreDtTm"), std::vector<std::string>{"2014-03-07T00:00:01.000Z"});
}

TEST_F(SepaXml, TotalsAndTexts) {
  S.MessageID = "Zahlung M\xE4rz";
  Add("A", "DE02120300000000202051", "BYLADEM1001", "R1", "x", 0.1, fw::EncodeDate(2014, 3, 10));
  Add("B", "DE02120300000000202051", "BYLADEM1001", "R2", "x", 0.2, fw::EncodeDate(2014, 3, 10));
  const std::string Xml = Write(0);
  EXPECT_EQ(Elements(Xml, "CtrlSum"), std::vector<std::string>(2, "0.30"));
  EXPECT_EQ(Elements(Xml, "MsgId"), std::vector<std::string>{"Zahlung Maerz"});
  EXPECT_EQ(Elements(Xml, "PmtInfId"), std::vector<std::string>{"Zahlung Maerz"});
  EXPECT_EQ(Elements(Xml, "PmtMtd"), std::vector<std::string>{"TRF"});
}

TEST_F(SepaXml, LocalInstrumentAndSequenceType) {
  AddPlain();
  EXPECT_EQ(Elements(Write(10), "LclInstrm"), std::vector<std::string>{"\r\n      <Cd>CORE</Cd>\r\n     "});
  EXPECT_EQ(Elements(Write(11), "LclInstrm"), std::vector<std::string>{"\r\n      <Cd>B2B</Cd>\r\n     "});
  EXPECT_EQ(Elements(Write(11), "SeqTp"), std::vector<std::string>{"FRST"});
  EXPECT_EQ(Elements(Write(11), "PmtMtd"), std::vector<std::string>{"DD"});
  EXPECT_EQ(CountOf(Write(0), "LclInstrm"), 0u);
  EXPECT_EQ(CountOf(Write(0), "SeqTp"), 0u);
}

TEST_F(SepaXml, SequenceTypeFromTheDatabaseCannotBreakTheDocument) {
  SetSender();
  TSEPA* R = AddPlain();
  for (const char* Art : {"OOFF", "FRST", "RCUR", "FNAL"}) {
    R->lArt = Art;
    EXPECT_EQ(Elements(Write(10), "SeqTp"), std::vector<std::string>{Art});
  }
  R->lArt = "RCUR</SeqTp><Evil a=\"1\">&";
  const std::string Xml = Write(10);
  EXPECT_EQ(Elements(Xml, "SeqTp"), std::vector<std::string>{"RCURlt/SeqTpgtltEvil aquot1quotgt+"});
  EXPECT_EQ(XmlErrors(Xml), "");
}

TEST_F(SepaXml, ExtremeAmountsAndDatesAreWrittenWhole) {
  // 1e300 to 18 significant digits, then zeros.
  std::string Big = "100000000000000005";
  Big.append(283, '0').append(".00");
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double Betrag;
    std::string Text;
  } kCases[] = {{1e300, Big}, {-kInf, "-INF"}, {std::nan(""), "NAN"}, {123456789.125, "123456789.13"}};
  for (const auto& C : kCases) {
    S.ClearPayments();
    Add("Anna", "DE02120300000000202051", "BYLADEM1001", "R", "x", C.Betrag,
        fw::EncodeDate(9999, 12, 31), "FRST", "M", -693593.0 /* 1.1.0001 */);
    for (int Kind : {0, 10}) {
      const std::string Xml = Write(Kind);
      const size_t Start = Xml.find("<InstdAmt Ccy=\"EUR\">") + 20;
      ASSERT_NE(Start, std::string::npos + 20);
      EXPECT_EQ(Xml.substr(Start, Xml.find("</InstdAmt>") - Start), C.Text) << C.Betrag;
      EXPECT_EQ(XmlErrors(Xml), "") << C.Betrag;
    }
    EXPECT_EQ(Elements(Write(10), "DtOfSgntr"), std::vector<std::string>{"0001-01-01"});
    EXPECT_EQ(Elements(Write(10), "ReqdColltnDt"), std::vector<std::string>{"9999-12-31"});
  }
}

// ---------------------------------------------------------------------------------------------
// The changed cases against the schemas

TEST_F(SepaXml, LongSenderNameAndEmptyRemittanceStillValidate) {
  REQUIRE_SCHEMAS();
  SetSender();
  S.Kontoinhaber = "Gemeinn\xFCtziger Verein der Freunde und F\xF6rderer des st\xE4" "dtischen "
                   "Gymnasiums e.V.";
  AddPlain(12.5, "");
  AddPlain(7.25, "Beitrag 2014");
  for (int Kind : {0, 10, 11})
    EXPECT_EQ(XmlErrors(Write(Kind), SchemaFor(Xsd, Kind)), "") << Kind;
}

TEST_F(SepaXml, ManyRecordsValidate) {
  REQUIRE_SCHEMAS();
  SetSender();
  S.Kontoauszug_Sammler = true;
  const char* Ibans[] = {"DE02120300000000202051", "DE02500105170137075030",
                         "DE02100100100006820101", "DE89370400440532013000"};
  const char* Bics[] = {"BYLADEM1001", "INGDDEFFXXX", "PBNKDEFF", "COBADEFFXXX"};
  for (int I = 0; I < 40; ++I)
    Add("Kunde \xC4" "rger " + std::to_string(I), Ibans[I % 4], Bics[I % 4],
        "REF-" + std::to_string(I), " Rechnung " + std::to_string(I) + " Kunde_" + std::to_string(I),
        0.01 * (I + 1) + I, fw::EncodeDate(2014, 3, 10), "RCUR", "MANDAT-" + std::to_string(I));
  for (int Kind : {0, 10, 11})
    EXPECT_EQ(XmlErrors(Write(Kind), SchemaFor(Xsd, Kind)), "") << Kind;
}

}  // namespace
