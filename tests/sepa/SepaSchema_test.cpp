// The schema check before writing: the writer's documents pass, a document that breaks its schema
// is named with line, element and a German reason, and the installed schemas are the ones read.
#include "sepa/SepaSchema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "sepa/nvx_SEPA.h"

namespace {

using SepaSchema::CheckDocument;
using SepaSchema::ESchemaError;

std::string Fixture(const std::string& Name) { return fw::ReadFileBytes(std::string(NVX_SEPA_FILES) + "/" + Name); }

// Xml with the first From replaced by To; the test fails when From is not there.
std::string Replaced(std::string Xml, const std::string& From, const std::string& To) {
  const size_t P = Xml.find(From);
  // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing. The test runs on
  // after the failure, so the replacement below has to guard against npos itself.
  EXPECT_NE(P, std::string::npos) << From;
  if (P != std::string::npos) Xml.replace(P, From.size(), To);
  return Xml;
}

// The 1-based line of the first From in Xml.
int LineOf(const std::string& Xml, const std::string& From) {
  const size_t P = Xml.find(From);
  int Line = 1;
  // Adds one for each line end before the match: after two line ends the result is 3. If From is
  // missing, P is npos and the loop stops at the end of Xml with the number of the last line.
  for (size_t I = 0; I < P && I < Xml.size(); ++I) Line += Xml[I] == '\n';
  return Line;
}

TEST(SepaSchema, TheSchemasLieBesideTheProgram) {
  for (const char* Name : {"pain.001.001.09", "pain.008.001.08", "pain.001.002.03", "pain.008.002.02"})
    EXPECT_TRUE(std::filesystem::is_regular_file(SepaSchema::SchemaFolder() + Name + ".xsd")) << Name;
  // Not the folder a test or the user points the program's data to.
  fw::SetProgramFolder("/nonexistent-folder/");
  // The schemas must still be found while the program folder points to nowhere. EXPECT_NO_THROW
  // catches a failure, so the line that sets the folder again is reached in either case; the
  // setting is global and would otherwise reach the tests after this one.
  EXPECT_NO_THROW(CheckDocument(Fixture("ueberweisung_2019.xml"), "pain.001.001.09"));
  fw::SetProgramFolder("");
}

TEST(SepaSchema, TheWritersDocumentsPass) {
  constexpr struct {
    const char* File;
    const char* Schema;
  } kCases[] = {{"ueberweisung_2019.xml", "pain.001.001.09"},    {"lastschrift_basis_2019.xml", "pain.008.001.08"},
                {"lastschrift_b2b_2019.xml", "pain.008.001.08"}, {"ueberweisung.xml", "pain.001.002.03"},
                {"lastschrift_basis.xml", "pain.008.002.02"},    {"ueberweisung_zwei_termine.xml", "pain.001.002.03"}};
  for (const auto& C : kCases) EXPECT_NO_THROW(CheckDocument(Fixture(C.File), C.Schema)) << C.File;
}

TEST(SepaSchema, WindowsTextIsReadAsTheUtf8TheDocumentDeclares) {
  // "Müller & Söhne" as the system keeps it: single bytes that are no UTF-8 on their own.
  const std::string Xml = Replaced(Fixture("ueberweisung_2019.xml"), "<Nm>", "<Nm>M\xFCller &amp; S\xF6hne \x80 ");
  // The byte 0x80 is the euro sign in Windows-1252 and a control character in Latin-1. As the
  // document declares UTF-8, the three single bytes would not even parse unless the check
  // converted the text first.
  EXPECT_NO_THROW(CheckDocument(Xml, "pain.001.001.09"));
}

TEST(SepaSchema, AFaultNamesLineElementAndReasonInGerman) {
  const std::string Good = Fixture("ueberweisung_2019.xml");
  const std::string Debit = Fixture("lastschrift_basis_2019.xml");
  struct TCase {
    std::string Xml;
    const char* Schema;
    int Line;
    const char* Element;
    const char* Path;
    const char* Reason;
  };
  // Lines are looked up in the unchanged text. That holds because no replacement adds or removes a
  // line end: taking out PmtMtd leaves its line empty, so BtchBookg, the element then reported,
  // keeps its number.
  const TCase kCases[] = {
      {Replaced(Good, "<Nm>", "<Nm>" + std::string(140, 'x')), "pain.001.001.09", LineOf(Good, "<Nm>"), "Nm",
       "GrpHdr/InitgPty/Nm",
       "erlaubt sind h\xF6"
       "chstens 140"},
      {Replaced(Good, "<PmtMtd>TRF</PmtMtd>", ""), "pain.001.001.09", LineOf(Good, "<BtchBookg>"), "BtchBookg",
       "PmtInf/BtchBookg", "nicht erlaubt; erwartet wird PmtMtd"},
      {Replaced(Good, "<ChrgBr>SLEV", "<ChrgBr>SLAV"), "pain.001.001.09", LineOf(Good, "<ChrgBr>"), "ChrgBr",
       "PmtInf/ChrgBr", "\"SLAV\" ist nicht erlaubt (erlaubt: DEBT, CRED, SHAR, SLEV)"},
      {Replaced(Good, "<IBAN>DE", "<IBAN>de"), "pain.001.001.09", LineOf(Good, "<IBAN>"), "IBAN",
       "PmtInf/DbtrAcct/Id/IBAN", "hat nicht die vorgeschriebene Form"},
      {Replaced(Good, "<Dt>2014-03-10", "<Dt>2014-13-10"), "pain.001.001.09", LineOf(Good, "<Dt>2014-03-10"), "Dt",
       "PmtInf/ReqdExctnDt/Dt", "\"2014-13-10\" ist kein g\xFCltiger Wert des Typs ISODate"},
      {Replaced(Good, ">77.00<", ">1.123456<"), "pain.001.001.09", LineOf(Good, ">77.00<"), "InstdAmt",
       "PmtInf/CdtTrfTxInf/Amt/InstdAmt", "\"1.123456\" hat mehr als 5 Nachkommastellen"},
      {Replaced(Good, ">77.00<", ">-5.00<"), "pain.001.001.09", LineOf(Good, ">77.00<"), "InstdAmt",
       "PmtInf/CdtTrfTxInf/Amt/InstdAmt", "\"-5.00\" ist kleiner als 0"},
      {Replaced(Debit, "<SeqTp>RCUR", "<SeqTp>ONCE"), "pain.008.001.08", LineOf(Debit, "<SeqTp>RCUR"), "SeqTp",
       "PmtInf/PmtTpInf/SeqTp", "erlaubt: FRST, RCUR, FNAL, OOFF"},
      {Replaced(Debit, "<MndtId>", "<MndtId>" + std::string(35, 'M')), "pain.008.001.08", LineOf(Debit, "<MndtId>"),
       "MndtId", "PmtInf/DrctDbtTxInf/DrctDbtTx/MndtRltdInf/MndtId",
       "erlaubt sind h\xF6"
       "chstens 35"},
      // A 2009 document is none of the 2019 kind.
      {Fixture("ueberweisung.xml"), "pain.001.001.09", 2, "Document", "Document",
       "keines dieser Art (sein Namensraum ist urn:iso:std:iso:20022:tech:xsd:pain.001.002.03)"},
      {Good.substr(0, Good.find("</GrpHdr>")), "pain.001.001.09", 0, "", "", "kein wohlgeformtes XML"},
  };
  for (const TCase& C : kCases) {
    // A plain EXPECT_THROW would not give access to line, element, path and message. ADD_FAILURE
    // lets the loop go on, so one missing error does not hide the other cases.
    try {
      CheckDocument(C.Xml, C.Schema);
      ADD_FAILURE() << "kein Fehler: " << C.Path;
    } catch (const ESchemaError& E) {
      EXPECT_NE(E.Message.find("entspricht nicht dem Schema " + std::string(C.Schema)), std::string::npos) << E.Message;
      if (C.Line != 0) {
        EXPECT_EQ(E.Line, C.Line) << E.Message;
        EXPECT_EQ(E.Element, C.Element) << E.Message;
        EXPECT_EQ(E.Path, C.Path) << E.Message;
        EXPECT_NE(E.Message.find("Zeile " + std::to_string(C.Line) + ", Element " + C.Element), std::string::npos)
            << E.Message;
      }
      EXPECT_NE(E.Message.find(C.Reason), std::string::npos) << E.Message;
    }
  }
}

TEST(SepaSchema, OnlyTheFirstFaultIsReported) {
  std::string Xml = Fixture("ueberweisung_2019.xml");
  const int First = LineOf(Xml, "<IBAN>");
  // P + 6 is the first letter after "<IBAN>", so "DE" becomes "dE" in each account number of the
  // document. The changed place no longer matches and the search goes on behind it.
  for (size_t P = Xml.find("<IBAN>DE"); P != std::string::npos; P = Xml.find("<IBAN>DE", P + 1)) Xml[P + 6] = 'd';
  try {
    CheckDocument(Xml, "pain.001.001.09");
    ADD_FAILURE() << "kein Fehler";
  } catch (const ESchemaError& E) {
    EXPECT_EQ(E.Line, First);
    // The search for "Zeile" starts again behind the first hit. Finding it once more would mean
    // that a second fault was put into the same message.
    EXPECT_EQ(E.Message.find("Zeile", E.Message.find("Zeile") + 1), std::string::npos) << E.Message;
  }
}

TEST(SepaSchema, AMissingSchemaIsAnErrorThatNamesTheFile) {
  try {
    CheckDocument(Fixture("ueberweisung_2019.xml"), "pain.001.001.99");
    ADD_FAILURE() << "kein Fehler";
  } catch (const ESchemaError& E) {
    EXPECT_NE(E.Message.find(SepaSchema::SchemaFolder() + "pain.001.001.99.xsd fehlt"), std::string::npos) << E.Message;
    EXPECT_EQ(E.Line, 0);
  }
}

TEST(SepaSchema, ALargeDocumentOfTheWriterPasses) {
  nvx_SEPA::TNVX_SEPA S(nullptr);
  S.Format = nvx_SEPA::TSepaFormat::Pain2019;
  S.MessageID = "Lauf-1";
  S.Kontoinhaber = "M\xFCller GmbH";
  S.IBAN = "DE89370400440532013000";
  S.BIC = "COBADEFFXXX";
  S.GlaeubigerID = "DE98ZZZ09999999999";
  // Twenty thousand records, large enough to meet limits of size or depth. Half of them have no
  // BIC, and the dates fall on 4, 5 and 6 January 2027, so the document has several blocks.
  // Amounts run from 1.00 to 200.99.
  for (int I = 0; I < 20000; ++I) {
    auto* R = fw::Create<nvx_SEPA::TSEPA>(&S);
    R->Name = "Kunde " + std::to_string(I);
    R->IBAN = "DE02120300000000202051";
    R->BIC = I % 2 ? "BYLADEM1001" : "";
    R->Mandat = "M-" + std::to_string(I);
    R->lArt = "RCUR";
    R->Betrag = 1 + I * 0.01;
    R->Termin = fw::EncodeDate(2027, 1, 4 + I % 3);
    R->MandatDatum = fw::EncodeDate(2020, 5, 1);
    S.AddPayment(R);
  }
  // The same records serve as transfers and as direct debits, since they carry mandate and
  // sequence type; a transfer leaves both out.
  for (int Kind : {nvx_SEPA::skUeberweisung, nvx_SEPA::skLastschriftBasis}) {
    std::string Xml;
    S.WriteSepaXml(Kind, Xml);
    EXPECT_NO_THROW(CheckDocument(Xml, Kind == 0 ? "pain.001.001.09" : "pain.008.001.08")) << Kind;
  }
}

}  // namespace
