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
#include "sepa/SepaSchema.h"
#include "sepa/nvx_SEPA.h"
#include "tests/support/Schemas.h"
#include "tests/support/TestClock.h"
#include "tests/support/XmlElements.h"

namespace {

using nvx_SEPA::TNVX_SEPA;
using nvx_SEPA::TSEPA;

// Answers Now() with the given times in turn, the last one from then on.
std::string FixturePath(const std::string& Name) { return std::string(NVX_SEPA_FILES) + "/" + Name; }

using nvx_test::Elements;

size_t CountOf(const std::string& Xml, const std::string& Text) {
  size_t N = 0;
  // The search goes on one character behind the last hit, so overlapping hits count too. For the
  // tags and line ends looked for here this makes no difference.
  for (size_t P = Xml.find(Text); P != std::string::npos; P = Xml.find(Text, P + 1)) ++N;
  return N;
}

void CollectError(void* Ctx, const xmlError* Error) {
  // Ctx is the string that XmlErrors registers together with this function. Errors are appended,
  // so a document with several faults gives all of their texts.
  auto* Out = static_cast<std::string*>(Ctx);
  *Out += "Zeile " + std::to_string(Error->line) + ": " + (Error->message ? Error->message : "?");
}

// Empty when Xml is well-formed and, with a schema file, valid against it; else the parser's texts.
std::string XmlErrors(const std::string& Xml, const std::string& SchemaFile = "") {
  std::string Errors;
  // NONET keeps the parser from loading anything over the network. The two NO flags only silence
  // the output; the error itself can still be fetched with xmlGetLastError below.
  xmlDocPtr Doc = xmlReadMemory(Xml.data(), static_cast<int>(Xml.size()), "document.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (Doc == nullptr) {
    const xmlError* E = xmlGetLastError();
    return std::string("nicht wohlgeformt: ") + (E && E->message ? E->message : "?");
  }
  if (!SchemaFile.empty()) {
    xmlSchemaParserCtxtPtr PCtx = xmlSchemaNewParserCtxt(SchemaFile.c_str());
    xmlSchemaPtr Schema = xmlSchemaParse(PCtx);
    // A schema that cannot be read is reported as an error text. Otherwise a missing file would
    // look like a valid document, because the result would stay empty.
    if (Schema == nullptr) {
      Errors = "Schema nicht lesbar: " + SchemaFile;
    } else {
      xmlSchemaValidCtxtPtr VCtx = xmlSchemaNewValidCtxt(Schema);
      // The cast is needed because libxml2 releases differ in whether the error parameter of this
      // callback is const.
      xmlSchemaSetValidStructuredErrors(VCtx, reinterpret_cast<xmlStructuredErrorFunc>(CollectError), &Errors);
      // A validation can fail without calling the callback, for instance on an internal error. The
      // text put in here keeps such a result from reading as valid.
      if (xmlSchemaValidateDoc(VCtx, Doc) != 0 && Errors.empty()) Errors = "ung\xFCltig";
      // The validation context refers to the schema and is freed before it. The parser context and
      // the document are freed on both paths, with a schema or without.
      xmlSchemaFreeValidCtxt(VCtx);
      xmlSchemaFree(Schema);
    }
    xmlSchemaFreeParserCtxt(PCtx);
  }
  xmlFreeDoc(Doc);
  return Errors;
}

using nvx_SEPA::TSepaFormat;

// The installed schema of the documents of Kind in Format.
std::string SchemaFor(int Kind, TSepaFormat Format = TSepaFormat::Pain2009) {
  // Kind 0 is the transfer with a pain.001 schema; the two direct debits, 10 and 11, share one
  // pain.008 schema.
  if (Format == TSepaFormat::Pain2019) return nvx_test::SchemaFile(Kind == 0 ? "pain.001.001.09" : "pain.008.001.08");
  return nvx_test::SchemaFile(Kind == 0 ? "pain.001.002.03" : "pain.008.002.02");
}

bool InIdentifierSet(char C, bool Blank) {
  if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9')) return true;
  if (C == ' ') return Blank;
  return std::string_view("+?/-:().,'").find(C) != std::string_view::npos;
}

// The known rules of the German banks' validation subset that go beyond the ISO schemas; one line
// per breach, empty when the document keeps them all.
std::string BankRuleBreaches(const std::string& Xml) {
  std::string Out;
  // Read as unsigned, since a plain char may be negative for bytes from 0x80 on and the comparison
  // would then miss them. One report is enough, hence the break.
  for (unsigned char C : Xml)
    if (C >= 0x80) {
      Out += "Zeichen ausserhalb von ASCII\n";
      break;
    }
  for (const std::string& Nm : Elements(Xml, "Nm"))
    if (Nm.empty() || Nm.size() > 70) Out += "Nm mit " + std::to_string(Nm.size()) + " Zeichen\n";
  for (const std::string& U : Elements(Xml, "Ustrd"))
    if (U.empty() || U.size() > 140) Out += "Ustrd mit " + std::to_string(U.size()) + " Zeichen\n";
  for (const char* Tag : {"MsgId", "PmtInfId", "EndToEndId", "MndtId"}) {
    // A mandate id may hold no blank, the other three ids may. "MANDAT 1" is therefore a breach as
    // MndtId but not as EndToEndId.
    const bool Blank = std::string(Tag) != "MndtId";
    for (const std::string& Id : Elements(Xml, Tag)) {
      bool Ok = !Id.empty() && Id.size() <= 35;
      for (char C : Id) Ok = Ok && InIdentifierSet(C, Blank);
      if (!Ok) Out += std::string(Tag) + " '" + Id + "'\n";
    }
  }
  for (size_t P = Xml.find("<InstdAmt Ccy=\"EUR\">"); P != std::string::npos;
       P = Xml.find("<InstdAmt Ccy=\"EUR\">", P + 1)) {
    // The opening tag is 20 characters long, so Start is the first character of the amount, and
    // the text runs up to the next "<".
    const size_t Start = P + 20;
    const std::string A = Xml.substr(Start, Xml.find('<', Start) - Start);
    const size_t Dot = A.find('.');
    // One to nine digits, a point and exactly two digits: in "49.90" the point is at 2 and the
    // size is 5. This leaves 999999999.99 as the highest amount.
    bool Ok = Dot != std::string::npos && Dot >= 1 && Dot <= 9 && A.size() == Dot + 3;
    for (size_t I = 0; I < A.size(); ++I) Ok = Ok && (I == Dot || (A[I] >= '0' && A[I] <= '9'));
    // The conversion runs only after the text has passed as digits with one point, so std::stod
    // cannot raise on "INF" or an empty text. An amount of 0.00 has the right form but is a
    // breach.
    if (Ok && std::stod(A) < 0.01) Ok = false;
    if (!Ok) Out += "Betrag '" + A + "'\n";
  }
  for (const std::string& C : Elements(Xml, "ChrgBr"))
    if (C != "SLEV") Out += "ChrgBr '" + C + "'\n";
  // Expects one "SEPA" for each creditor scheme in the document. A transfer has none, and two
  // empty lists are equal.
  if (Elements(Xml, "Prtry") != std::vector<std::string>(CountOf(Xml, "<CdtrSchmeId>"), "SEPA"))
    Out += "Gl\xE4ubiger-ID ohne Schema SEPA\n";
  return Out;
}

class SepaXml : public ::testing::Test {
 protected:
  void SetUp() override { Clock.Moments = {fw::EncodeDate(2014, 3, 7) + fw::EncodeTime(9, 5, 3, 0)}; }

  // The sender of the fixture documents, set as the SEPA window sets it.
  void SetSender() {
    // The name holds umlauts, an ampersand and a comma to run through the escaping; it is written
    // as "Mueller + Soehne GmbH, Koeln".
    S.Kontoinhaber = "M\xFCller & S\xF6hne GmbH, K\xF6ln";
    S.IBAN = "DE89370400440532013000";
    S.BIC = "COBADEFFXXX";
    S.MessageID = "Zahlung M\xE4rz 17";
    S.GlaeubigerID = "DE98ZZZ09999999999";
    S.Kontoauszug_Sammler = false;
  }

  // A record as ReadPayments fills it.
  TSEPA* Add(const std::string& Name, const std::string& Iban, const std::string& Bic, const std::string& Referenz,
             const std::string& Zweck, double Betrag, fw::TDateTime Termin, const std::string& LArt = "",
             const std::string& Mandat = "", fw::TDateTime MandatDatum = fw::EncodeDate(2013, 1, 2)) {
    // Created with S as owner and listed with AddPayment, like a record that was read. The pointer
    // is returned so that a test can change single fields before writing.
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

  // Carries mandate and sequence type as well, so the same record can be written as transfer,
  // basic or B2B direct debit.
  TSEPA* AddPlain(double Betrag = 1, const std::string& Zweck = "Zweck") {
    return Add("Anna Schmidt", "DE02120300000000202051", "BYLADEM1001", "R", Zweck, Betrag, fw::EncodeDate(2014, 3, 10),
               "FRST", "M-1");
  }

  std::string Write(int Kind) {
    std::string Xml;
    S.WriteSepaXml(Kind, Xml);
    return Xml;
  }

  nvx_test::TSimulatedClock Clock;
  TNVX_SEPA S{nullptr};
};

// ---------------------------------------------------------------------------------------------
// Whole documents

struct TDocumentCase {
  const char* File;
  int Kind;
  TSepaFormat Format = TSepaFormat::Pain2009;
};

class SepaXmlDocument : public SepaXml, public ::testing::WithParamInterface<TDocumentCase> {
 protected:
  // The file name selects the records. A new fixture needs a branch here as well as a line in the
  // list of cases; without a branch the payment list stays empty and so does the document.
  void FillFor(const std::string& File) {
    SetSender();
    if (File == "ueberweisung.xml") {
      Add("Bj\xF6rn Wei\xDF", "DE02120300000000202051", "BYLADEM1001", "RE-2014-0815", " Rechnung 4711 Kunde 0815",
          1234.5, fw::EncodeDate(2014, 3, 10));
    } else if (File == "lastschrift_basis.xml") {
      Add("G\xE4rtnerei \xD6zdemir", "DE02500105170137075030", "INGDDEFFXXX", "MANDAT-0001",
          " Mitgliedsbeitrag 2014 Nr. 17", 49.9, fw::EncodeDate(2014, 3, 14), "FRST", "MANDAT-0001");
    } else if (File == "lastschrift_b2b.xml") {
      // The angle brackets and quotes in the text must not reach the document as markup, and 0.125
      // has to come out as 0.13.
      Add("Caf\xE9 Ros\xE9 & Co. KG", "DE02100100100006820101", "PBNKDEFF", "", " Lieferung <Januar> \"Express\"",
          0.125, fw::EncodeDate(2014, 3, 20), "RCUR", "B2B-2013-77", fw::EncodeDate(2013, 11, 5));
    } else if (File == "ueberweisung_zwei.xml") {
      // Both on one date: one block.
      S.Kontoauszug_Sammler = true;
      Add("Anna Schmidt", "DE02120300000000202051", "BYLADEM1001", "A-1", " Miete M\xE4rz ", 10.005,
          fw::EncodeDate(2014, 3, 12));
      // The literal is split because a hex escape takes in all hex digits that follow. The "c" of
      // "ckerei" would otherwise become part of the character.
      Add("Zo\xEB's B\xE4"
          "ckerei_Nord",
          "DE89370400440532013000", "COBADEFFXXX", "B-2", "Rechnung 2", 0.2, fw::EncodeDate(2014, 3, 12));
    } else if (File == "ueberweisung_zwei_termine.xml" || File == "ueberweisung_2019.xml") {
      // Two dates: a block each; the second payee has no BIC.
      S.Kontoauszug_Sammler = true;
      Add("Anna Schmidt", "DE02120300000000202051", "BYLADEM1001", "A-1", " Miete M\xE4rz ", 10.005,
          fw::EncodeDate(2014, 3, 10));
      Add("Zo\xEB's B\xE4"
          "ckerei_Nord",
          "DE89370400440532013000", File == "ueberweisung_2019.xml" ? "" : "COBADEFFXXX", "B-2", "Rechnung 2", 0.2,
          fw::EncodeDate(2014, 3, 12));
      // The half day added is a time of day on the date of the first record. It must not open a
      // third block, so this payment joins the one of 10 March.
      Add("Stadtwerke K\xF6ln", "DE02500105170137075030", "INGDDEFFXXX", "C-3", "Abschlag April", 77,
          fw::EncodeDate(2014, 3, 10) + 0.5);
    } else if (File == "lastschrift_basis_2019.xml") {
      // Sequence types and dates mixed; the sender has no BIC, one debtor neither.
      S.BIC = "";
      Add("G\xE4rtnerei \xD6zdemir", "DE02500105170137075030", "INGDDEFFXXX", "E-1", " Mitgliedsbeitrag 2014 Nr. 17",
          49.9, fw::EncodeDate(2014, 3, 14), "FRST", "MANDAT 0001");
      Add("J\xFCrgen Kr\xE4mer", "DE02100100100006820101", "", "E-2", "Beitrag", 48, fw::EncodeDate(2014, 3, 14),
          "RCUR", "MANDAT-0002", fw::EncodeDate(2012, 1, 10));
      Add("Anna Schmidt", "DE02120300000000202051", "BYLADEM1001", "E-3", "Beitrag", 24, fw::EncodeDate(2014, 3, 14),
          "FRST", "MANDAT-0003");
    } else if (File == "lastschrift_b2b_2019.xml") {
      Add("Caf\xE9 Ros\xE9 & Co. KG", "DE02100100100006820101", "PBNKDEFF", "", " Lieferung <Januar> \"Express\"",
          0.125, fw::EncodeDate(2014, 3, 20), "RCUR", "B2B-2013-77", fw::EncodeDate(2013, 11, 5));
    }
  }
};

TEST_P(SepaXmlDocument, EqualsTheFixtureByteForByte) {
  FillFor(GetParam().File);
  S.Format = GetParam().Format;
  // The file is read as bytes, so line ends count in the comparison too.
  const std::string Expected = fw::ReadFileBytes(FixturePath(GetParam().File));
  const std::string Xml = Write(GetParam().Kind);
  EXPECT_EQ(Xml, Expected);
  // A second call gives the same bytes (the stored "NOTPROVIDED" changes nothing visible).
  EXPECT_EQ(Write(GetParam().Kind), Expected);
}

TEST_P(SepaXmlDocument, ValidatesAgainstTheOfficialSchema) {
  FillFor(GetParam().File);
  S.Format = GetParam().Format;
  const std::string Xml = Write(GetParam().Kind);
  EXPECT_EQ(XmlErrors(Xml, SchemaFor(GetParam().Kind, GetParam().Format)), "");
  // The rules of the banks are applied to the 2019 documents only. Those of 2009 have to satisfy
  // their schema and nothing more.
  if (GetParam().Format == TSepaFormat::Pain2019) {
    EXPECT_EQ(BankRuleBreaches(Xml), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SepaXmlDocument,
                         ::testing::Values(TDocumentCase{"ueberweisung.xml", 0},
                                           TDocumentCase{"lastschrift_basis.xml", 10},
                                           TDocumentCase{"lastschrift_b2b.xml", 11},
                                           TDocumentCase{"ueberweisung_zwei.xml", 0},
                                           TDocumentCase{"ueberweisung_zwei_termine.xml", 0},
                                           TDocumentCase{"ueberweisung_2019.xml", 0, TSepaFormat::Pain2019},
                                           TDocumentCase{"lastschrift_basis_2019.xml", 10, TSepaFormat::Pain2019},
                                           TDocumentCase{"lastschrift_b2b_2019.xml", 11, TSepaFormat::Pain2019}),
                         [](const auto& Info) {
                           // A test name in googletest may hold only letters, digits and
                           // underscores, so the ending with its point is cut off.
                           std::string N = Info.param.File;
                           return N.substr(0, N.find('.'));
                         });

TEST_F(SepaXml, LineEndsAndTheLastLine) {
  SetSender();
  AddPlain();
  for (int Kind : {0, 10, 11}) {
    const std::string Xml = Write(Kind);
    // Checked first because the subtraction below is unsigned: for a shorter text it would wrap
    // around and substr would raise instead of giving a clear failure.
    ASSERT_GE(Xml.size(), 11u);
    EXPECT_EQ(Xml.substr(Xml.size() - 11), "</Document>") << "no line end after the last line";
    for (size_t P = Xml.find('\n'); P != std::string::npos; P = Xml.find('\n', P + 1))
      ASSERT_TRUE(P > 0 && Xml[P - 1] == '\r') << "LF without CR at " << P;
    // Each LF has a CR before it by the loop above. Equal counts then rule out a CR standing
    // alone.
    EXPECT_EQ(CountOf(Xml, "\r"), CountOf(Xml, "\n"));
  }
}

// ---------------------------------------------------------------------------------------------
// Rules of the writer

TEST_F(SepaXml, EmptyListGivesAnEmptyDocumentForEveryKind) {
  // Kinds that do not exist are in the list on purpose: an empty list is answered before the kind
  // is looked at, so they do not raise here. The old content "alt" shows that the output is really
  // replaced.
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
    // With a record in the list the kind does matter. EAbort ends the action without a message to
    // the user, and the output is emptied even though the call raises.
    EXPECT_THROW(S.WriteSepaXml(Kind, Xml), fw::EAbort) << Kind;
    EXPECT_EQ(Xml, "") << Kind;
  }
}

TEST_F(SepaXml, BatchBooking) {
  constexpr struct {
    int Records;
    bool Sammler;
    const char* Line;
  } kCases[] = {{1, true, "false"}, {2, true, "true"}, {2, false, "false"}, {1, false, "false"}, {3, true, "true"}};
  // True needs both the option and more than one record. NbOfTxs comes twice in the document, in
  // the group header and in the one block, with the same count.
  for (const auto& C : kCases) {
    S.ClearPayments();
    S.Kontoauszug_Sammler = C.Sammler;
    for (int I = 0; I < C.Records; ++I) AddPlain();
    const std::string Xml = Write(0);
    EXPECT_EQ(Elements(Xml, "BtchBookg"), std::vector<std::string>{C.Line}) << C.Records << " " << C.Sammler;
    EXPECT_EQ(Elements(Xml, "NbOfTxs"), std::vector<std::string>(2, std::to_string(C.Records)));
  }
}

// Records that differ in sequence type or date: one block each, in the order in which the list
// is met from its last record on; each block with its own totals, the group header with all.
TEST_F(SepaXml, OneBlockPerSequenceTypeAndDateInBothFormats) {
  SetSender();
  S.MessageID = "M";
  S.Kontoauszug_Sammler = true;
  Add("Erster", "DE02120300000000202051", "BYLADEM1001", "E1", "eins", 1, fw::EncodeDate(2014, 4, 1), "FRST", "M1");
  Add("Zweiter", "DE02500105170137075030", "INGDDEFFXXX", "E2", "zwei", 2, fw::EncodeDate(2014, 5, 2), "RCUR", "M2");
  Add("Dritter", "DE02100100100006820101", "PBNKDEFF", "E3", "drei", 3, fw::EncodeDate(2014, 4, 1), "FRST", "M3");
  Add("Vierter", "DE02120300000000202051", "BYLADEM1001", "E4", "vier", 4.005, fw::EncodeDate(2014, 3, 9), "FNAL",
      "M4");
  Add("F\xFCnfter", "DE02120300000000202051", "BYLADEM1001", "E5", "fuenf", 5,
      fw::EncodeDate(2014, 5, 2) + 0.75 /* a time of day on the same date */, "RCUR", "M5");
  Add("Sechster", "DE02120300000000202051", "BYLADEM1001", "E6", "sechs", 6, fw::EncodeDate(2014, 4, 1), "OOFF", "M6");
  for (TSepaFormat F : {TSepaFormat::Pain2009, TSepaFormat::Pain2019}) {
    S.Format = F;
    const std::string Dd = Write(10);
    // Going from the last record to the first, E6, E5, E4 and E3 each open a block; E2 then joins
    // E5 and E1 joins E3. E6 and E3 share a date but not the sequence type, so they stay apart.
    EXPECT_EQ(Elements(Dd, "SeqTp"), (std::vector<std::string>{"OOFF", "RCUR", "FNAL", "FRST"}));
    EXPECT_EQ(Elements(Dd, "ReqdColltnDt"),
              (std::vector<std::string>{"2014-04-01", "2014-05-02", "2014-03-09", "2014-04-01"}));
    EXPECT_EQ(Elements(Dd, "PmtInfId"), (std::vector<std::string>{"M", "M-2", "M-3", "M-4"}));
    EXPECT_EQ(Elements(Dd, "NbOfTxs"), (std::vector<std::string>{"6", "1", "2", "1", "2"}));
    // The header comes first, then the blocks. 4.005 counts as 4.01, so the header has 1 + 2 + 3 +
    // 4.01 + 5 + 6 = 21.01, and the block of E5 and E2 has 7.00.
    EXPECT_EQ(Elements(Dd, "CtrlSum"), (std::vector<std::string>{"21.01", "6.00", "7.00", "4.01", "4.00"}));
    EXPECT_EQ(Elements(Dd, "BtchBookg"), (std::vector<std::string>{"false", "true", "false", "true"}))
        << "a block of one transaction books alone";
    EXPECT_EQ(Elements(Dd, "EndToEndId"), (std::vector<std::string>{"E6", "E5", "E2", "E4", "E3", "E1"}));

    // A transfer has no sequence type: the date alone makes the block.
    const std::string Trf = Write(0);
    // The 2009 document has the date directly in ReqdExctnDt; the 2019 one puts it into a Dt
    // element inside.
    const std::vector<std::string> Dates =
        F == TSepaFormat::Pain2009 ? Elements(Trf, "ReqdExctnDt") : Elements(Trf, "Dt");
    EXPECT_EQ(Dates, (std::vector<std::string>{"2014-04-01", "2014-05-02", "2014-03-09"}));
    EXPECT_EQ(Elements(Trf, "NbOfTxs"), (std::vector<std::string>{"6", "3", "2", "1"}));
    EXPECT_EQ(Elements(Trf, "CtrlSum"), (std::vector<std::string>{"21.01", "10.00", "7.00", "4.01"}));
    EXPECT_EQ(Elements(Trf, "EndToEndId"), (std::vector<std::string>{"E6", "E3", "E1", "E5", "E2", "E4"}));
    EXPECT_EQ(XmlErrors(Dd, SchemaFor(10, F)), "");
    EXPECT_EQ(XmlErrors(Trf, SchemaFor(0, F)), "");
  }
}

// Each sender (as written) makes its own blocks, and each block names its sender as debtor of a
// transfer or creditor of a direct debit; the initiating party stays the component's.
TEST_F(SepaXml, EachSenderHasItsOwnBlocks) {
  SetSender();
  S.MessageID = "M";
  // Sets the sender fields of the record itself. An empty text means that the value of the
  // component is used, under the rule for the BIC tested in SenderOf below.
  auto From = [](TSEPA* R, const std::string& Name, const std::string& Iban, const std::string& Bic) {
    R->Name2 = Name;
    R->IBAN2 = Iban;
    R->BIC2 = Bic;
  };
  const fw::TDateTime Day = fw::EncodeDate(2014, 3, 10);
  const std::string Vb = "DE02100100100006820101";
  From(Add("Eins", "DE02120300000000202051", "BYLADEM1001", "E1", "x", 1, Day, "FRST", "M1"), "F\xF6rderverein", Vb,
       "PBNKDEFFXXX");
  Add("Zwei", "DE02120300000000202051", "BYLADEM1001", "E2", "x", 2, Day, "FRST", "M2");
  // The same sender as written ("oe" for the umlaut): the same block.
  From(Add("Drei", "DE02120300000000202051", "BYLADEM1001", "E3", "x", 3, Day, "FRST", "M3"), "Foerderverein", Vb,
       "PBNKDEFFXXX");
  // An account of its own without a BIC: no BIC, not the component's.
  From(Add("Vier", "DE02120300000000202051", "BYLADEM1001", "E4", "x", 4, Day, "FRST", "M4"), "", Vb, "");
  // Only a name of its own: the component's account.
  From(Add("F\xFCnf", "DE02120300000000202051", "BYLADEM1001", "E5", "x", 5, Day, "FRST", "M5"), "Abteilung Tennis", "",
       "");
  const std::string OwnWritten = "Mueller + Soehne GmbH, Koeln";
  for (TSepaFormat F : {TSepaFormat::Pain2009, TSepaFormat::Pain2019}) {
    S.Format = F;
    for (int Kind : {0, 10}) {
      const std::string Xml = Write(Kind);
      const std::vector<std::string> Blocks = Elements(Xml, "PmtInf");
      ASSERT_EQ(Blocks.size(), 4u) << Kind;
      // In a transfer the sender pays and is the debtor; in a direct debit he collects and is the
      // creditor. The names of the account and agent elements are built from the same four
      // letters.
      const char* Party = Kind == 0 ? "Dbtr" : "Cdtr";
      const struct {
        std::string Name, Iban, Bic;
        std::vector<std::string> Refs;
      } kExpected[] = {{"Abteilung Tennis", "DE89370400440532013000", "COBADEFFXXX", {"E5"}},
                       {OwnWritten, Vb, "", {"E4"}},
                       {"Foerderverein", Vb, "PBNKDEFFXXX", {"E3", "E1"}},
                       {OwnWritten, "DE89370400440532013000", "COBADEFFXXX", {"E2"}}};
      // Blocks come in the order met from the last record on: E5, E4, E3 and E2. E1 is met last
      // but joins E3, because both names are the same once written.
      for (size_t B = 0; B < Blocks.size(); ++B) {
        const auto& E = kExpected[B];
        // Searching inside the party element of one block keeps the names and accounts of the
        // counterparties out of the comparison.
        const std::string Sender = Elements(Blocks[B], Party).at(0);
        EXPECT_EQ(Elements(Sender, "Nm"), std::vector<std::string>{E.Name}) << Kind << " block " << B;
        const std::string Account = Elements(Blocks[B], std::string(Party) + "Acct").at(0);
        EXPECT_EQ(Elements(Account, "IBAN"), std::vector<std::string>{E.Iban}) << Kind << " block " << B;
        const std::string Agent = Elements(Blocks[B], std::string(Party) + "Agt").at(0);
        // A sender without a BIC gives an empty BIC element in the 2009 format and the id
        // NOTPROVIDED in the 2019 one. Falling back to the BIC of the component would pair it with
        // a foreign account.
        if (F == TSepaFormat::Pain2009)
          EXPECT_EQ(Elements(Agent, "BIC"), std::vector<std::string>{E.Bic}) << Kind << " block " << B;
        else if (E.Bic.empty())
          EXPECT_EQ(Elements(Agent, "Id"), std::vector<std::string>{"NOTPROVIDED"}) << Kind << " block " << B;
        else
          EXPECT_EQ(Elements(Agent, "BICFI"), std::vector<std::string>{E.Bic}) << Kind << " block " << B;
        EXPECT_EQ(Elements(Blocks[B], "EndToEndId"), E.Refs) << Kind << " block " << B;
        EXPECT_EQ(Elements(Blocks[B], "NbOfTxs"), std::vector<std::string>{std::to_string(E.Refs.size())});
      }
      // The initiating party is taken from the component even when the first block has another
      // sender.
      EXPECT_EQ(Elements(Elements(Xml, "InitgPty").at(0), "Nm"), std::vector<std::string>{OwnWritten});
      if (F == TSepaFormat::Pain2019) {
        EXPECT_EQ(XmlErrors(Xml, SchemaFor(Kind, F)), "") << Kind;
      }
    }
  }
}

// A sender given with every record instead of the component: the bytes of the one-sender
// documents, the initiating party taken from the first block.
TEST_P(SepaXmlDocument, TheSenderOfTheRecordsGivesTheSameBytes) {
  FillFor(GetParam().File);
  S.Format = GetParam().Format;
  // The values are copied to the records before the component is cleared. The fixture files must
  // still be met byte for byte, which shows that it does not matter where the sender comes from.
  for (TSEPA* R : S.Payments()) {
    R->Name2 = S.Kontoinhaber;
    R->IBAN2 = S.IBAN;
    R->BIC2 = S.BIC;
  }
  S.Kontoinhaber = S.IBAN = S.BIC = "";
  EXPECT_EQ(Write(GetParam().Kind), fw::ReadFileBytes(FixturePath(GetParam().File)));
}

TEST(SenderOf, EmptyFieldsComeFromTheComponentAndABicGoesWithItsAccount) {
  TNVX_SEPA S(nullptr);
  S.Kontoinhaber = "Verein";
  S.IBAN = "DE89370400440532013000";
  S.BIC = "COBADEFFXXX";
  const struct {
    const char *Name2, *Iban2, *Bic2;
    const char *Name, *Iban, *Bic;
  } kCases[] = {
      {"", "", "", "Verein", "DE89370400440532013000", "COBADEFFXXX"},
      {"Kasse", "", "", "Kasse", "DE89370400440532013000", "COBADEFFXXX"},
      {"", "DE02100100100006820101", "", "Verein", "DE02100100100006820101", ""},
      {"", "DE02100100100006820101", "PBNKDEFFXXX", "Verein", "DE02100100100006820101", "PBNKDEFFXXX"},
      {"", "DE89370400440532013000", "", "Verein", "DE89370400440532013000", "COBADEFFXXX"},
      {"", "", "INGDDEFFXXX", "Verein", "DE89370400440532013000", "INGDDEFFXXX"},
  };
  // The BIC of the component is used only with its own account: when IBAN2 is empty, or equal to
  // the IBAN of the component as in the fifth case. Another IBAN without BIC2 leaves the BIC
  // empty. A BIC2 alone replaces the BIC and keeps the account.
  for (const auto& C : kCases) {
    TSEPA R(nullptr);
    R.Name2 = C.Name2;
    R.IBAN2 = C.Iban2;
    R.BIC2 = C.Bic2;
    const nvx_SEPA::TSender Sender = nvx_SEPA::SenderOf(S, R);
    EXPECT_EQ(Sender.Name, C.Name) << C.Name2 << "/" << C.Iban2 << "/" << C.Bic2;
    EXPECT_EQ(Sender.IBAN, C.Iban) << C.Name2 << "/" << C.Iban2 << "/" << C.Bic2;
    EXPECT_EQ(Sender.BIC, C.Bic) << C.Name2 << "/" << C.Iban2 << "/" << C.Bic2;
  }
}

TEST_F(SepaXml, BlockIdsStayUniqueWithinThirtyFiveCharacters) {
  SetSender();
  // The umlaut counts as two characters after escaping, so 34 + 2 = 36, one more than an id may
  // have.
  S.MessageID = std::string(34, 'N') + "\xE4";  // 36 characters once escaped
  const std::string Escaped = std::string(34, 'N') + "ae";
  AddPlain(1);
  Add("B", "DE02120300000000202051", "BYLADEM1001", "R", "x", 1, fw::EncodeDate(2014, 3, 11), "FRST", "M-1");
  S.Format = TSepaFormat::Pain2009;
  // The suffix needs room: 33 characters plus "-2" make 35. In the 2009 format only the second id
  // is shortened; the first keeps its 36 characters. The 2019 format cuts both ids, and the
  // message id as well.
  EXPECT_EQ(Elements(Write(0), "PmtInfId"), (std::vector<std::string>{Escaped, std::string(33, 'N') + "-2"}))
      << "the first id as it always was";
  S.Format = TSepaFormat::Pain2019;
  const std::string Xml = Write(0);
  EXPECT_EQ(Elements(Xml, "PmtInfId"), (std::vector<std::string>{Escaped.substr(0, 35), std::string(33, 'N') + "-2"}));
  EXPECT_EQ(Elements(Xml, "MsgId"), std::vector<std::string>{Escaped.substr(0, 35)});
}

// ---------------------------------------------------------------------------------------------
// Identifiers

// References that are nothing once escaped: in the 2019 documents an id of the message id and the
// record's ID, unique within the file also against the references as written; in the 2009
// documents "NOTPROVIDED". TWrittenIds tells each record's ids.
TEST_F(SepaXml, EndToEndIdsAreNeverEmpty) {
  SetSender();
  S.MessageID = "M";
  auto AddRef = [this](int Id, const std::string& Referenz) {
    TSEPA* R = AddPlain(Id);
    R->ID = Id;
    R->Referenz = Referenz;
    return R;
  };
  TSEPA* Empty = AddRef(3, "");
  TSEPA* Euro = AddRef(4, "\x80");
  AddRef(5, "!!!");
  AddRef(6, "@");
  AddRef(7, "");
  AddRef(9, "M-7");  // what record 7 would get
  AddRef(8, "");
  AddRef(8, "");  // the same ID twice
  AddRef(10, "RE 10");
  S.Format = TSepaFormat::Pain2019;
  for (int Kind : {0, 10}) {
    nvx_SEPA::TWrittenIds Ids;
    std::string Xml;
    S.WriteSepaXml(Kind, Xml, Ids);
    const std::vector<std::string> Written = Elements(Xml, "EndToEndId");
    // Written from the last record on. The later of the two records with ID 8 gets "M-8", the
    // other "M-8-2". "M-7" is the reference that record 9 brought along, so record 7 has to take
    // "M-7-2".
    EXPECT_EQ(Written, (std::vector<std::string>{"RE 10", "M-8", "M-8-2", "M-7", "M-7-2", "M-6", "M-5", "M-4", "M-3"}))
        << Kind;
    // TWrittenIds keeps the order of the payment list while the document runs the other way, so
    // entry 8 belongs to the first id written and entry 0 to the last.
    ASSERT_EQ(Ids.EndToEndIds.size(), S.Payments().size());
    for (size_t I = 0; I < Written.size(); ++I)
      EXPECT_EQ(Ids.EndToEndIds[S.Payments().size() - 1 - I], Written[I]) << I;
    EXPECT_EQ(Ids.PmtInfIds, std::vector<std::string>{"M"});
    EXPECT_EQ(Ids.PmtInfIdOf(0), "M");
    EXPECT_EQ(Ids.MsgId, "M");
    EXPECT_EQ(Ids.NbOfTxs, 9u);
    // The amounts equal the ids: 3 + 4 + 5 + 6 + 7 + 9 + 8 + 8 + 10 = 60.
    EXPECT_EQ(Ids.CtrlSum, "60.00");
    EXPECT_EQ(Empty->Referenz, "") << "the record keeps its value";
  }
  // A long message id is cut to make room for the record's ID; an empty one leaves the ID alone.
  S.MessageID = std::string(40, 'L');
  // The last id in the document belongs to the first record, the one with ID 3. Of the forty
  // letters 33 are left, which with "-3" makes 35.
  EXPECT_EQ(Elements(Write(0), "EndToEndId").back(), std::string(33, 'L') + "-3");
  S.MessageID = "%";
  std::string Nothing;
  // "%" escapes to nothing, so MsgId would be empty. The writer checks its own document against
  // the schema and raises, and the output stays empty.
  EXPECT_THROW(S.WriteSepaXml(0, Nothing), SepaSchema::ESchemaError) << "a message id of nothing breaks the schema";
  EXPECT_EQ(Nothing, "");
  // The check is turned off only to look at the id in such a document: "3" without a dash in
  // front. It is turned on again because S is used further down.
  S.CheckSchema = false;
  EXPECT_EQ(Elements(Write(0), "EndToEndId").back(), "3");
  S.CheckSchema = true;

  S.MessageID = "M";
  // The 2009 part has to come last. It stores "NOTPROVIDED" in records whose reference is empty,
  // and these would then no longer count as empty under the 2019 rule.
  S.Format = TSepaFormat::Pain2009;
  for (int Kind : {0, 10}) {
    EXPECT_EQ(Elements(Write(Kind), "EndToEndId"),
              (std::vector<std::string>{"RE 10", "NOTPROVIDED", "NOTPROVIDED", "M-7", "NOTPROVIDED", "NOTPROVIDED",
                                        "NOTPROVIDED", "NOTPROVIDED", "NOTPROVIDED"}))
        << Kind;
    EXPECT_EQ(Empty->Referenz, "NOTPROVIDED") << "an empty reference stores what was written";
    EXPECT_EQ(Euro->Referenz, "\x80") << "one that escapes to nothing keeps its value";
  }
}

TEST_F(SepaXml, PaymentInformationIdsAreUniqueInTheCurrentFormat) {
  SetSender();
  // The second block would get the first 33 characters plus "-2", which is just what the first
  // block already has. The number goes on until the id is free: "-3", then "-4" for the third
  // block.
  S.Format = TSepaFormat::Pain2019;
  // An id of 35 characters ending like the second block's.
  S.MessageID = std::string(33, 'N') + "-2";
  for (int Day = 0; Day < 3; ++Day)
    Add("A", "DE02120300000000202051", "BYLADEM1001", "R", "x", 1, fw::EncodeDate(2014, 3, 10 + Day), "FRST", "M");
  nvx_SEPA::TWrittenIds Ids;
  std::string Xml;
  S.WriteSepaXml(0, Xml, Ids);
  const std::string N33(33, 'N');
  EXPECT_EQ(Elements(Xml, "PmtInfId"), (std::vector<std::string>{N33 + "-2", N33 + "-3", N33 + "-4"}));
  EXPECT_EQ(Ids.PmtInfIds, Elements(Xml, "PmtInfId"));
  // The records in reading order: the last one read is in the first block.
  EXPECT_EQ(Ids.BlockOf, (std::vector<unsigned>{2, 1, 0}));
}

TEST_F(SepaXml, AFailedWriteLeavesNoIds) {
  SetSender();
  // The date cannot be written and makes the call fail. The old message id "alt" must be gone
  // afterwards, so a caller cannot take the ids of an earlier run for those of this one.
  AddPlain()->Termin = 1e300;
  nvx_SEPA::TWrittenIds Ids;
  Ids.MsgId = "alt";
  std::string Xml;
  EXPECT_THROW(S.WriteSepaXml(0, Xml, Ids), fw::EConvertError);
  EXPECT_EQ(Xml, "");
  EXPECT_EQ(Ids.MsgId, "");
  EXPECT_TRUE(Ids.PmtInfIds.empty() && Ids.EndToEndIds.empty());
}

// ---------------------------------------------------------------------------------------------
// Amounts in cents

// Every amount is rounded once; counts and control sums are integer sums of what was written.
TEST_F(SepaXml, ControlSumsAreSumsOfTheWrittenCents) {
  SetSender();
  for (TSepaFormat F : {TSepaFormat::Pain2009, TSepaFormat::Pain2019}) {
    S.Format = F;
    S.ClearPayments();
    // Less than half a cent becomes 0 and adds nothing, so header and block both say 10.00.
    AddPlain(0.0049999);
    AddPlain(10.00);
    for (int Kind : {0, 10}) {
      const std::string Xml = Write(Kind);
      EXPECT_EQ(Elements(Xml, "CtrlSum"), (std::vector<std::string>{"10.00", "10.00"})) << Kind;
      EXPECT_EQ(CountOf(Xml, ">0.00</InstdAmt>"), 1u) << "below half a cent: 0.00, not 0.01";
    }
    S.ClearPayments();
    // One thousand times 99999999999 cents is exact in integers. Adding the amounts as doubles
    // could drift in the last digits.
    for (int I = 0; I < 1000; ++I) AddPlain(999999999.99);
    for (int Kind : {0, 11}) {
      EXPECT_EQ(Elements(Write(Kind), "CtrlSum"), std::vector<std::string>(2, "999999999990.00")) << Kind;
    }
  }

  // Random amounts of three decimals on three dates: each block's sum and the header's are the
  // sums of their InstdAmt texts, counted in cents.
  S.ClearPayments();
  // A fixed seed and unsigned arithmetic, which wraps in a defined way, give the same amounts in
  // each run, so a failure can be repeated.
  unsigned Seed = 12345;
  for (int I = 0; I < 300; ++I) {
    Seed = Seed * 1103515245u + 12345u;
    // A whole number divided by 1000 gives three decimals, so many of the amounts have to be
    // rounded and a sum of unrounded values would show a difference.
    const double Betrag = static_cast<double>((Seed >> 8) % 100000000) / 1000;
    Add("A", "DE02120300000000202051", "BYLADEM1001", "R", "x", Betrag, fw::EncodeDate(2014, 3, 10 + I % 3), "FRST",
        "M");
  }
  auto Cents = [](const std::string& Amount) {
    const size_t Dot = Amount.find('.');
    // Puts the digits on both sides of the point together in integers: "4.01" gives 4 * 100 + 1 =
    // 401. This needs exactly two decimals and no sign.
    return std::stoll(Amount.substr(0, Dot)) * 100 + std::stoll(Amount.substr(Dot + 1));
  };
  for (TSepaFormat F : {TSepaFormat::Pain2009, TSepaFormat::Pain2019}) {
    S.Format = F;
    const std::string Xml = Write(0);
    long long All = 0;
    for (const std::string& Block : Elements(Xml, "PmtInf")) {
      long long Sum = 0;
      size_t Count = 0;
      for (size_t P = Block.find("<InstdAmt Ccy=\"EUR\">"); P != std::string::npos;
           P = Block.find("<InstdAmt Ccy=\"EUR\">", P + 1)) {
        Sum += Cents(Block.substr(P + 20, Block.find('<', P + 20) - P - 20));
        ++Count;
      }
      // Compares the total of the block with the amounts printed in it and not with the values of
      // the records. Elements(Xml, "CtrlSum").at(0) further down is the total of the group header,
      // which comes before the blocks.
      EXPECT_EQ(Cents(Elements(Block, "CtrlSum").at(0)), Sum);
      EXPECT_EQ(Elements(Block, "NbOfTxs").at(0), std::to_string(Count));
      All += Sum;
    }
    EXPECT_EQ(Cents(Elements(Xml, "CtrlSum").at(0)), All);
    EXPECT_EQ(Elements(Xml, "NbOfTxs").at(0), "300");
  }
}

TEST(WrittenAmount, RoundsOnceToCents) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Rounding goes by the decimal value: 2.675 gives 2.68 although its binary form is a little
  // smaller. A negative amount that rounds to nothing is written without a sign. Values that are
  // no number become "INF", "-INF" or "NAN" and do not raise.
  const struct {
    double Value;
    const char* Text;
  } kCases[] = {{1234.5, "1234.50"},
                {0.125, "0.13"},
                {2.675, "2.68"},
                {-2.675, "-2.68"},
                {10.005, "10.01"},
                {0.0049999, "0.00"},
                {0.005, "0.01"},
                {0, "0.00"},
                {-0.001, "0.00"},
                {0.1 + 0.2, "0.30"},
                {12.345, "12.35"},
                {999999999.99, "999999999.99"},
                {1e14 + 0.25, "100000000000000.25"},
                {kInf, "INF"},
                {-kInf, "-INF"},
                {std::nan(""), "NAN"},
                {1e15, "1000000000000000.00"}};
  for (const auto& C : kCases) {
    EXPECT_EQ(nvx_SEPA::WrittenAmount(C.Value), C.Text) << C.Value;
    long long Cents = 0;
    // Where AmountCents accepts the value, its cents must agree with RoundDecimals, so both ways
    // of rounding stay the same.
    if (nvx_SEPA::AmountCents(C.Value, Cents)) {
      EXPECT_DOUBLE_EQ(static_cast<double>(Cents) / 100, nvx_SEPA::RoundDecimals(2, C.Value)) << C.Value;
    }
  }
  long long Cents = 0;
  // 1e15 is refused as cents but still has a written text in the table above, so a caller must
  // look at the result before using Cents.
  EXPECT_FALSE(nvx_SEPA::AmountCents(1e15, Cents));
  EXPECT_FALSE(nvx_SEPA::AmountCents(std::nan(""), Cents));
}

// The 2019 documents at the limits of the banks' rules: long names and texts, identifiers, blanks
// in a mandate id, umlauts, empty BICs.
TEST_F(SepaXml, CurrentFormatKeepsTheBanksRulesAtTheLimits) {
  SetSender();
  S.Format = TSepaFormat::Pain2019;
  S.Kontoauszug_Sammler = true;
  // With its escaped ending the name is longer than 70 characters. It appears as initiating party
  // and as sender of the block and has to be cut the same way in both.
  S.Kontoinhaber = std::string(60, 'K') + " \xC4rger & S\xF6hne";
  S.MessageID = std::string(40, '7');
  const std::string LongId = "ID " + std::string(40, 'x');
  // Too long in name, reference, text and mandate at once, with the highest amount allowed. The
  // second record has the lowest amount and neither reference nor text.
  Add(std::string(69, 'x') + "\xE4\xE4", "DE02120300000000202051", "", LongId, " " + std::string(150, 'z'),
      999999999.99, fw::EncodeDate(2014, 3, 10), "FRST", "MANDAT 1 / 2014 " + std::string(30, 'm'));
  Add("\xD6"
      "zdemir_Gro\xDF",
      "DE02500105170137075030", "INGDDEFFXXX", "", "", 0.01, fw::EncodeDate(2014, 3, 10), "FRST", "M\xFC-2");
  for (const std::string& Bic : {std::string(""), std::string("COBADEFFXXX")}) {
    S.BIC = Bic;
    for (int Kind : {0, 10, 11}) {
      const std::string Xml = Write(Kind);
      EXPECT_EQ(BankRuleBreaches(Xml), "") << Kind << " BIC '" << Bic << "'";
      EXPECT_EQ(XmlErrors(Xml, SchemaFor(Kind, TSepaFormat::Pain2019)), "") << Kind;
      const std::vector<std::string> Names = Elements(Xml, "Nm");
      // Two names for the sender and two for the counterparties. The second record is written
      // first, so "Oezdemir Gross" stands at index 2.
      ASSERT_EQ(Names.size(), 4u);
      EXPECT_EQ(Names[0], Names[1]) << "the sender, cut alike";
      EXPECT_EQ(Names[0].size(), 70u);
      // The underscore becomes a blank and the sharp s becomes "ss".
      EXPECT_EQ(Names[2], "Oezdemir Gross");
      EXPECT_EQ(Names[3], std::string(69, 'x') + "a");
      EXPECT_EQ(Elements(Xml, "EndToEndId"),
                (std::vector<std::string>{std::string(33, '7') + "-0", LongId.substr(0, 35)}))
          << "a made id for the record without reference, cut at the message id";
      EXPECT_EQ(Elements(Xml, "Ustrd"), std::vector<std::string>{" " + std::string(139, 'z')});
      if (Kind == 0) {
        // The payee without a BIC has no creditor agent; the debtor agent is always there.
        EXPECT_EQ(Elements(Xml, "BICFI").size(), Bic.empty() ? 1u : 2u);
        EXPECT_EQ(CountOf(Xml, "<CdtrAgt>"), 1u);
        // In a transfer only the sender can be written as NOTPROVIDED. A direct debit always names
        // the agent of the payer, so there the record without a BIC adds one, and the sender
        // without a BIC makes it two.
        EXPECT_EQ(CountOf(Xml, "<Id>NOTPROVIDED</Id>"), Bic.empty() ? 1u : 0u);
      } else {
        // Blanks are taken out of the mandate id before it is cut: "MANDAT 1 / 2014 " becomes
        // "MANDAT1/2014", followed by as many letters as fit into 35 characters.
        EXPECT_EQ(Elements(Xml, "MndtId"),
                  (std::vector<std::string>{"Mue-2", ("MANDAT1/2014" + std::string(30, 'm')).substr(0, 35)}));
        EXPECT_EQ(CountOf(Xml, "<Id>NOTPROVIDED</Id>"), Bic.empty() ? 2u : 1u);
        EXPECT_EQ(Elements(Xml, "LclInstrm"),
                  std::vector<std::string>{Kind == 10 ? "\r\n          <Cd>CORE</Cd>\r\n        "
                                                      : "\r\n          <Cd>B2B</Cd>\r\n        "});
      }
    }
  }
}

TEST_F(SepaXml, DateOutsideTheCalendarRaisesAndWritesNothing) {
  SetSender();
  // Besides values far out and NaN, these are the days next to the calendar: 2958466 is one day
  // after 31.12.9999 and -693594 one day before 1.1.0001.
  for (double Bad : {1e300, -1e300, std::nan(""), 2958466.0, -693594.0}) {
    for (TSepaFormat F : {TSepaFormat::Pain2009, TSepaFormat::Pain2019}) {
      S.Format = F;
      S.ClearPayments();
      TSEPA* R = AddPlain();
      R->Termin = Bad;
      std::string Xml = "alt";
      EXPECT_THROW(S.WriteSepaXml(10, Xml), fw::EConvertError) << Bad;
      EXPECT_EQ(Xml, "") << Bad;
      // Termin is put right again so that the mandate date alone is at fault in the second call.
      // Kind 10 is needed, because a transfer writes no mandate date.
      R->Termin = fw::EncodeDate(2014, 3, 10);
      R->MandatDatum = Bad;
      EXPECT_THROW(S.WriteSepaXml(10, Xml), fw::EConvertError) << Bad;
      EXPECT_EQ(Xml, "") << Bad;
    }
  }
}

TEST_F(SepaXml, EmptyReferenceBecomesNotProvidedInTheRecordToo) {
  TSEPA* R = Add("Anna", "DE02120300000000202051", "BYLADEM1001", "", "x", 1, fw::EncodeDate(2014, 3, 10));
  // The first document stores the text in the record; the second finds it there and writes the
  // same. The change made by writing is therefore harmless to later documents.
  for (int Kind : {0, 10}) {
    EXPECT_EQ(Elements(Write(Kind), "EndToEndId"), std::vector<std::string>{"NOTPROVIDED"});
    EXPECT_EQ(R->Referenz, "NOTPROVIDED");
  }
}

TEST_F(SepaXml, EmptyBicsAreWrittenEmpty) {
  Add("Anna", "DE02120300000000202051", "", "R", "x", 1, fw::EncodeDate(2014, 3, 10));
  S.BIC = "";
  // One element belongs to the sender and one to the counterparty. Both are there and empty, while
  // the 2019 format writes no empty BICFI.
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
    // Initiating party, sender of the block and counterparty, in this order.
    ASSERT_EQ(Names.size(), 3u);
    EXPECT_EQ(Names[0], Eighty.substr(0, 70)) << "initiating party";
    EXPECT_EQ(Names[1], Eighty.substr(0, 70)) << "debtor or creditor of the block";
    EXPECT_EQ(Names[2], std::string(69, 'x') + "a") << "counterparty";
  }
}

TEST_F(SepaXml, RemittanceIsCutTo140CharactersOfTheEscapedText) {
  const std::string Zweck = " " + std::string(149, 'z');  // a leading space as from two columns
  Add("Anna", "DE02120300000000202051", "BYLADEM1001", "R", Zweck, 1, fw::EncodeDate(2014, 3, 10));
  // The leading blank counts: the 150 characters become one blank and 139 letters.
  EXPECT_EQ(Elements(Write(0), "Ustrd"), std::vector<std::string>{Zweck.substr(0, 140)});
  EXPECT_EQ(Elements(Write(11), "Ustrd"), std::vector<std::string>{Zweck.substr(0, 140)});
}

TEST_F(SepaXml, EmptyRemittanceLeavesOutTheRemittanceElement) {
  SetSender();
  // These texts hold only characters that the escaping drops. The test has to be made on the
  // escaped text, since an unescaped "{}[]" is not empty. The second record shows that only the
  // element of the first one is left out.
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
  Add("Anna", "DE02120300000000202051", "BYLADEM1001", "R", "x", 1, fw::EncodeDate(2014, 12, 31) + 0.75, "OOFF", "M",
      0.0);
  const std::string Xml = Write(10);
  // Day 0 of the date type is 30 December 1899, so a mandate date read as null is written as that
  // day and raises nothing.
  EXPECT_EQ(Elements(Xml, "DtOfSgntr"), std::vector<std::string>{"1899-12-30"}) << "a mandate date without value";
  EXPECT_EQ(Elements(Xml, "ReqdColltnDt"), std::vector<std::string>{"2014-12-31"}) << "only the date part";
  EXPECT_EQ(Elements(Xml, "CreDtTm"), std::vector<std::string>{"2014-03-07T09:05:03.000Z"});
}

TEST_F(SepaXml, CreationTimeReadsTheClockTwice) {
  // Date from the first reading, time of day from the second.
  Clock.Moments = {fw::EncodeDate(2014, 3, 7) + fw::EncodeTime(23, 59, 59, 999),
                   fw::EncodeDate(2014, 3, 8) + fw::EncodeTime(0, 0, 1, 0)};
  AddPlain();
  // The two readings lie on both sides of midnight, and the result is a moment almost a day before
  // either of them. The order of the readings is fixed by this test.
  EXPECT_EQ(Elements(Write(0), "CreDtTm"), std::vector<std::string>{"2014-03-07T00:00:01.000Z"});
}

TEST_F(SepaXml, TotalsAndTexts) {
  S.MessageID = "Zahlung M\xE4rz";
  Add("A", "DE02120300000000202051", "BYLADEM1001", "R1", "x", 0.1, fw::EncodeDate(2014, 3, 10));
  Add("B", "DE02120300000000202051", "BYLADEM1001", "R2", "x", 0.2, fw::EncodeDate(2014, 3, 10));
  const std::string Xml = Write(0);
  // 0.1 + 0.2 has a long tail in binary; the sum in cents gives 0.30 in the header and in the
  // block.
  EXPECT_EQ(Elements(Xml, "CtrlSum"), std::vector<std::string>(2, "0.30"));
  EXPECT_EQ(Elements(Xml, "MsgId"), std::vector<std::string>{"Zahlung Maerz"});
  EXPECT_EQ(Elements(Xml, "PmtInfId"), std::vector<std::string>{"Zahlung Maerz"});
  EXPECT_EQ(Elements(Xml, "PmtMtd"), std::vector<std::string>{"TRF"});
}

TEST_F(SepaXml, LocalInstrumentAndSequenceType) {
  AddPlain();
  // Elements gives the inner text with its line ends and blanks, so the indentation of the
  // document is tested along with the code.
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
  // The brackets and quotes turn into plain letters and "&" into "+", while "=" drops out. No tag
  // can arise from the value, and the document stays well-formed, although no schema would accept
  // such a sequence type.
  R->lArt = "RCUR</SeqTp><Evil a=\"1\">&";
  const std::string Xml = Write(10);
  EXPECT_EQ(Elements(Xml, "SeqTp"), std::vector<std::string>{"RCURlt/SeqTpgtltEvil aquot1quotgt+"});
  EXPECT_EQ(XmlErrors(Xml), "");
}

TEST_F(SepaXml, ExtremeAmountsAndDatesAreWrittenWhole) {
  // 1e300 to 18 significant digits, then zeros.
  std::string Big = "100000000000000005";
  // 18 digits and 283 zeros make the 301 digits of 1e300. The amount is not written in exponent
  // form and not cut.
  Big.append(283, '0').append(".00");
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double Betrag;
    std::string Text;
  } kCases[] = {{1e300, Big}, {-kInf, "-INF"}, {std::nan(""), "NAN"}, {123456789.125, "123456789.13"}};
  for (const auto& C : kCases) {
    S.ClearPayments();
    Add("Anna", "DE02120300000000202051", "BYLADEM1001", "R", "x", C.Betrag, fw::EncodeDate(9999, 12, 31), "FRST", "M",
        -693593.0 /* 1.1.0001 */);
    for (int Kind : {0, 10}) {
      const std::string Xml = Write(Kind);
      const size_t Start = Xml.find("<InstdAmt Ccy=\"EUR\">") + 20;
      // find may give npos, to which 20 has already been added. The comparison therefore uses npos
      // + 20, which wraps around to the same value.
      ASSERT_NE(Start, std::string::npos + 20);
      EXPECT_EQ(Xml.substr(Start, Xml.find("</InstdAmt>") - Start), C.Text) << C.Betrag;
      // Only well-formedness is asked for here; texts such as "INF" are no amounts for the schema.
      EXPECT_EQ(XmlErrors(Xml), "") << C.Betrag;
    }
    EXPECT_EQ(Elements(Write(10), "DtOfSgntr"), std::vector<std::string>{"0001-01-01"});
    EXPECT_EQ(Elements(Write(10), "ReqdColltnDt"), std::vector<std::string>{"9999-12-31"});
  }
}

// ---------------------------------------------------------------------------------------------
// The changed cases against the schemas

TEST_F(SepaXml, LongSenderNameAndEmptyRemittanceStillValidate) {
  SetSender();
  // More than 70 characters once the umlauts are written as two letters. Uncut it would break the
  // schema, and so would an empty remittance element for the first payment.
  S.Kontoinhaber =
      "Gemeinn\xFCtziger Verein der Freunde und F\xF6rderer des st\xE4"
      "dtischen "
      "Gymnasiums e.V.";
  AddPlain(12.5, "");
  AddPlain(7.25, "Beitrag 2014");
  for (int Kind : {0, 10, 11}) EXPECT_EQ(XmlErrors(Write(Kind), SchemaFor(Kind)), "") << Kind;
}

TEST_F(SepaXml, ManyRecordsValidate) {
  SetSender();
  S.Kontoauszug_Sammler = true;
  const char* Ibans[] = {"DE02120300000000202051", "DE02500105170137075030", "DE02100100100006820101",
                         "DE89370400440532013000"};
  const char* Bics[] = {"BYLADEM1001", "INGDDEFFXXX", "PBNKDEFF", "COBADEFFXXX"};
  // Accounts and BICs are taken in turn from lists of four, with the same index so that they stay
  // paired. Date and sequence type are alike for all records, so the forty payments form one
  // block. The amounts run from 0.01 to 39.40.
  for (int I = 0; I < 40; ++I)
    Add("Kunde \xC4"
        "rger " +
            std::to_string(I),
        Ibans[I % 4], Bics[I % 4], "REF-" + std::to_string(I),
        " Rechnung " + std::to_string(I) + " Kunde_" + std::to_string(I), 0.01 * (I + 1) + I,
        fw::EncodeDate(2014, 3, 10), "RCUR", "MANDAT-" + std::to_string(I));
  for (int Kind : {0, 10, 11}) EXPECT_EQ(XmlErrors(Write(Kind), SchemaFor(Kind)), "") << Kind;
  // The records written in the 2009 format are used again. They all have a reference, so the
  // earlier documents changed nothing in them.
  S.Format = TSepaFormat::Pain2019;
  for (int Kind : {0, 10, 11}) {
    const std::string Xml = Write(Kind);
    EXPECT_EQ(XmlErrors(Xml, SchemaFor(Kind, TSepaFormat::Pain2019)), "") << Kind;
    EXPECT_EQ(BankRuleBreaches(Xml), "") << Kind;
  }
}

}  // namespace
