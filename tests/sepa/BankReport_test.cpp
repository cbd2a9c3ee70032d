// The reader of the bank's answers: status reports, payee checks and returns that the test bank
// writes for the project's own files, read back record by record; versions it refuses; and
// hostile files (entities, DTDs, size, encodings, malformed XML).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "sepa/nvx_SEPA.h"
#include "sepa/nvx_SEPA_Report.h"
#include "sepa/nvx_SEPA_Status.h"
#include "tests/support/BankSimulator.h"
#include "tests/support/TestDatabases.h"

namespace {

using nvx_SEPA::EReportError;
using nvx_SEPA::ReadBankReport;
using nvx_SEPA::TBankReport;
using nvx_SEPA::TReportEntry;
using nvx_SEPA::TReportFormat;
using nvx_SEPA::TReportLevel;
using nvx_SEPA::TReportStatus;
using nvx_SEPA::TSepaFormat;
using nvx_test::TBankAnswer;
using nvx_test::TBankSimulator;

// A file of Count payments written by the component: references "E2E-n", mandates "MANDAT-n",
// amounts n + 0.25 euro; the first half due in three days, the rest in four (two blocks).
std::string PainFile(int Kind, TSepaFormat Format, int Count) {
  // The component writes the file itself, so the reader is tested against ids, blocks and amounts
  // as the project really produces them.
  nvx_SEPA::TNVX_SEPA S(nullptr);
  S.Format = Format;
  S.MessageID = "Lauf 2027-01";
  S.Kontoinhaber = "M\xFCller GmbH";
  S.IBAN = "DE02120300000000202051";
  S.BIC = "BYLADEM1001";
  S.GlaeubigerID = "DE98ZZZ09999999999";
  for (int I = 1; I <= Count; ++I) {
    nvx_SEPA::TSEPA R(nullptr);
    // R is a local variable of the loop and ends with each turn, so the component must not be the
    // one to free it.
    R.CallerOwned = true;
    R.Name = "Kunde " + std::to_string(I);
    R.IBAN = "DE89370400440532013000";
    R.BIC = "COBADEFFXXX";
    R.Referenz = "E2E-" + std::to_string(I);
    R.Mandat = "MANDAT-" + std::to_string(I);
    R.MandatDatum = fw::EncodeDate(2024, 5, 1);
    R.lArt = "RCUR";
    R.Verwendungszweck = "Rechnung " + std::to_string(I);
    // Each amount occurs once and .25 is exact in binary, so payment 7 is written as "7.25"
    // without rounding.
    R.Betrag = I + 0.25;
    // Integer division: of 10 payments five are due in three days and five in four, of 5 payments
    // two and three. A single payment gives 1 / 2 = 0 and is due in four days, in one block.
    R.Termin = fw::Date() + (I <= Count / 2 ? 3 : 4);
    S.AddPayment(&R);
  }
  std::string Xml;
  S.WriteSepaXml(Kind, Xml);
  return Xml;
}

// The second argument is no path that is opened but the name used in error messages, where the
// tests look for it.
TBankReport Read(const std::string& Xml) { return ReadBankReport(Xml, "antwort.xml"); }

// The error a report raises; fails the test when it is read.
EReportError ErrorOf(const std::string& Xml) {
  // Just EReportError is caught; another type of exception passes through and fails the test. When
  // the report is read without an error, the returned line is -1, which none of the expected lines
  // equals.
  try {
    Read(Xml);
  } catch (const EReportError& E) {
    return E;
  }
  ADD_FAILURE() << "gelesen, obwohl ein Fehler erwartet war:\n" << Xml;
  return EReportError("", -1);
}

// The schema check returns its errors as text, so a failure prints them.
void ExpectValid(const std::string& Errors) { EXPECT_EQ(Errors, ""); }

// The simulator's fixed day. Times are added to it as fractions of a day, the way fw::TDateTime
// counts.
const fw::TDateTime kBankDay = fw::EncodeDate(2027, 1, 5);

// One row for each payment, in the order in which the simulator receives the answers. Rejection
// occurs with a known reason alone and with an additional text, and two codes, ACCP and ACSC, lead
// to the same status. Info is UTF-8 because it goes into the XML; expectations convert it first.
constexpr struct {
  const char* Code;
  const char* Reason;
  const char* Info;  // UTF-8
  TReportStatus Status;
} kAnswers[] = {
    {"ACCP", "", "", TReportStatus::Angenommen},
    {"RJCT", "AC04", "", TReportStatus::Abgelehnt},
    {"RCVC", "", "", TReportStatus::EmpfaengerPasst},
    {"RVMC", "",
     "Kundin M\xC3\xBCller-L\xC3\xBC"
     "denscheid",
     TReportStatus::EmpfaengerPasstFast},
    {"RVNM", "", "", TReportStatus::EmpfaengerPasstNicht},
    {"RVNA", "", "", TReportStatus::EmpfaengerNichtPruefbar},
    {"PDNG", "", "", TReportStatus::PruefungOffen},
    {"RJCT", "AM04", "Deckung", TReportStatus::Abgelehnt},
    {"ACSC", "", "", TReportStatus::Angenommen},
    {"RJCT", "MD01", "", TReportStatus::Abgelehnt},
};
// The number of payments follows the table: a new row is answered and checked without a further
// change.
constexpr int kAnswerCount = static_cast<int>(std::size(kAnswers));

// Goes through transfers and direct debits, each in both formats, four files in all. SCOPED_TRACE
// names the combination in a failure.
TEST(BankReport, StatusReportAnswersEveryPaymentOfBothKindsAndFormats) {
  for (const int Kind : {nvx_SEPA::skUeberweisung, nvx_SEPA::skLastschriftBasis}) {
    for (const TSepaFormat Format : {TSepaFormat::Pain2019, TSepaFormat::Pain2009}) {
      SCOPED_TRACE("Art " + std::to_string(Kind) + (Format == TSepaFormat::Pain2019 ? ", 2019" : ", 2009"));
      const TBankSimulator Bank(PainFile(Kind, Format, kAnswerCount));
      ASSERT_EQ(Bank.Payments().size(), static_cast<size_t>(kAnswerCount));
      std::vector<TBankAnswer> Answers;
      for (const auto& A : kAnswers) Answers.push_back({A.Code, A.Reason, A.Info});
      const std::string Xml = Bank.StatusReport(Answers);
      // The answer is checked against the schema before it is read, so that a fault in the
      // simulator's XML is not mistaken for one in the reader.
      ExpectValid(nvx_test::SchemaErrors(Xml, "pain.002.001.10.xsd"));

      const TBankReport R = Read(Xml);
      EXPECT_EQ(R.Format, TReportFormat::Pain002);
      // The report has an id of its own. The id of the file it answers is in the MsgId of each
      // entry, and that one leads back to the records.
      EXPECT_EQ(R.MsgId, "STS-" + Bank.MsgId());
      EXPECT_EQ(R.Erstellt, kBankDay + fw::EncodeTime(10, 0, 0, 0));
      ASSERT_EQ(R.Entries.size(), static_cast<size_t>(kAnswerCount));
      std::set<std::string> Answered;
      // Entry, payment and table row share the index: the report keeps the order of the payments
      // in the file, and the answers were handed over in that order.
      for (int I = 0; I < kAnswerCount; ++I) {
        const TReportEntry& E = R.Entries[static_cast<size_t>(I)];
        const TBankSimulator::TPayment& P = Bank.Payments()[static_cast<size_t>(I)];
        const auto& A = kAnswers[I];
        // The writer's order is not the records' order; the number of the record is in its reference.
        const std::string N = P.EndToEndId.substr(4);
        SCOPED_TRACE(P.EndToEndId + " " + A.Code);
        Answered.insert(E.EndToEndId);
        EXPECT_EQ(E.Level, TReportLevel::Zahlung);
        EXPECT_EQ(E.MsgId, Bank.MsgId());
        EXPECT_EQ(E.PmtInfId, P.PmtInfId);
        EXPECT_EQ(E.EndToEndId, "E2E-" + N);
        // A credit transfer has no mandate, so the field must stay empty and not hold a value from
        // elsewhere.
        EXPECT_EQ(E.MndtId, Kind == nvx_SEPA::skUeberweisung ? "" : "MANDAT-" + N);
        EXPECT_EQ(E.StatusCode, A.Code);
        EXPECT_EQ(E.Status, A.Status);
        EXPECT_EQ(E.Reason, A.Reason);
        if (*A.Reason) {
          EXPECT_NE(nvx_SEPA::ReasonText(E.Reason), "");
        }
        EXPECT_EQ(E.AddtlInf, fw::Utf8ToCp1252(A.Info));
        // The additional text counts as the bank's name for a near match alone. The row with AM04
        // has the text "Deckung", which belongs in AddtlInf and must leave BankName empty.
        EXPECT_EQ(E.BankName, A.Status == TReportStatus::EmpfaengerPasstFast ? fw::Utf8ToCp1252(A.Info) : "");
        EXPECT_EQ(E.Datum, kBankDay + fw::EncodeTime(9, 30, 0, 0));
        EXPECT_EQ(E.Betrag, N + ".25");
        EXPECT_EQ(E.Waehrung, "EUR");
        // Each entry points to a place of its own, further down than the one before. The first
        // line must be greater than 0, which stands for no line.
        EXPECT_GT(E.Line, I == 0 ? 0 : R.Entries[static_cast<size_t>(I) - 1].Line);
      }
      // A set drops duplicates, so its full size shows that no payment was read twice in place of
      // another.
      EXPECT_EQ(Answered.size(), static_cast<size_t>(kAnswerCount));
      EXPECT_EQ(*Answered.begin(), "E2E-1");
      // Two blocks, as written.
      EXPECT_NE(R.Entries.front().PmtInfId, R.Entries.back().PmtInfId);
    }
  }
}

// A bank may answer for the whole message or for a block without naming payments. The reader keeps
// these as entries with their own level and does not spread them over the payments, which it does
// not know.
TEST(BankReport, GroupAndBlockStatusesAreEntriesOfTheirOwn) {
  const TBankSimulator Bank(PainFile(nvx_SEPA::skLastschriftBasis, TSepaFormat::Pain2019, 4));
  {
    SCOPED_TRACE("die ganze Datei abgelehnt");
    const std::string Xml = Bank.StatusReport({}, {"RJCT", "FF01"});
    ExpectValid(nvx_test::SchemaErrors(Xml, "pain.002.001.10.xsd"));
    const TBankReport R = Read(Xml);
    ASSERT_EQ(R.Entries.size(), 1u);
    EXPECT_EQ(R.Entries[0].Level, TReportLevel::Nachricht);
    EXPECT_EQ(R.Entries[0].MsgId, Bank.MsgId());
    // The level decides which ids are filled: an entry for the message has the message id and no
    // block.
    EXPECT_EQ(R.Entries[0].PmtInfId, "");
    EXPECT_EQ(R.Entries[0].Status, TReportStatus::Abgelehnt);
    EXPECT_EQ(R.Entries[0].Reason, "FF01");
    // The time is that of the report's creation, 10:00; entries for payments have 9:30 in the test
    // above.
    EXPECT_EQ(R.Entries[0].Datum, kBankDay + fw::EncodeTime(10, 0, 0, 0));
  }
  {
    SCOPED_TRACE(
        "teilweise angenommen, beide Bl\xC3\xB6"
        "cke abgelehnt");
    const std::string Xml = Bank.StatusReport({}, {"PART"}, {"RJCT", "AM05"});
    ExpectValid(nvx_test::SchemaErrors(Xml, "pain.002.001.10.xsd"));
    const TBankReport R = Read(Xml);
    // PART says that some payments were accepted and others not, which is no status a record could
    // take. It gives no entry, so the two blocks are all that remains.
    ASSERT_EQ(R.Entries.size(), 2u);
    for (const TReportEntry& E : R.Entries) {
      EXPECT_EQ(E.Level, TReportLevel::Block);
      EXPECT_EQ(E.MsgId, Bank.MsgId());
      EXPECT_EQ(E.Status, TReportStatus::Abgelehnt);
      EXPECT_EQ(E.Reason, "AM05");
    }
    EXPECT_EQ(R.Entries[0].PmtInfId, Bank.Payments().front().PmtInfId);
    EXPECT_EQ(R.Entries[1].PmtInfId, Bank.Payments().back().PmtInfId);
  }
  {
    SCOPED_TRACE("Datei angenommen, eine Zahlung abgelehnt; der Block steht vor seinen Zahlungen");
    // The first two answers are empty and the fourth is missing, so just the third payment is
    // mentioned. Of four payments two are in each block, which puts it into the second one. The
    // expected order is message, first block, second block, payment.
    const std::string Xml = Bank.StatusReport({{}, {}, {"RJCT", "MD01"}}, {"ACTC"}, {"ACTC"});
    ExpectValid(nvx_test::SchemaErrors(Xml, "pain.002.001.10.xsd"));
    const TBankReport R = Read(Xml);
    ASSERT_EQ(R.Entries.size(), 4u);
    EXPECT_EQ(R.Entries[0].Level, TReportLevel::Nachricht);
    EXPECT_EQ(R.Entries[1].Level, TReportLevel::Block);
    EXPECT_EQ(R.Entries[1].PmtInfId, Bank.Payments()[0].PmtInfId);
    EXPECT_EQ(R.Entries[2].Level, TReportLevel::Block);
    EXPECT_EQ(R.Entries[2].PmtInfId, Bank.Payments()[2].PmtInfId);
    EXPECT_EQ(R.Entries[3].Level, TReportLevel::Zahlung);
    EXPECT_EQ(R.Entries[3].EndToEndId, Bank.Payments()[2].EndToEndId);
    EXPECT_EQ(R.Entries[3].Status, TReportStatus::Abgelehnt);
  }
}

// A status report written by hand, for what the test bank does not write.
std::string Pain002(const std::string& Body, const std::string& Ns = "pain.002.001.10") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:" +
         Ns +
         "\">\n"
         "<CstmrPmtStsRpt>\n"
         "<GrpHdr><MsgId>S1</MsgId><CreDtTm>2027-01-05T08:00:00.123+01:00</CreDtTm></GrpHdr>\n"
         "<OrgnlGrpInfAndSts><OrgnlMsgId>M1</OrgnlMsgId><OrgnlMsgNmId>pain.001.001.09</OrgnlMsgNmId>"
         "</OrgnlGrpInfAndSts>\n" +
         Body +
         "</CstmrPmtStsRpt>\n"
         "</Document>\n";
}

TEST(BankReport, PaymentWithoutStatusHasItsBlocksAndForeignElementsAreSkipped) {
  // The payment has no status of its own: the TxSts inside it belongs to another namespace and
  // must not be taken for one. It therefore takes status, reason and text from its block, RJCT and
  // not ACCP.
  const TBankReport R = Read(Pain002(
      "<OrgnlPmtInfAndSts><OrgnlPmtInfId>B1</OrgnlPmtInfId><PmtInfSts>RJCT</PmtInfSts>\n"
      "<StsRsnInf><Rsn><Prtry>DS0H</Prtry></Rsn><AddtlInf>Signatur</AddtlInf><AddtlInf>fehlt</AddtlInf></StsRsnInf>\n"
      "<TxInfAndSts><OrgnlEndToEndId> E-1 </OrgnlEndToEndId>"
      "<SplmtryData><Envlp><x:TxSts xmlns:x=\"urn:other\">ACCP</x:TxSts></Envlp></SplmtryData></TxInfAndSts>\n"
      "</OrgnlPmtInfAndSts>\n"));
  ASSERT_EQ(R.Entries.size(), 2u);
  // The creation time is written as 08:00:00.123+01:00. The fraction of a second and the offset
  // are dropped, and the bank's local time stays as it is.
  EXPECT_EQ(R.Erstellt, kBankDay + fw::EncodeTime(8, 0, 0, 0));
  const TReportEntry& E = R.Entries[1];
  // The blanks around the id in the XML are removed; with them it would match no record.
  EXPECT_EQ(E.EndToEndId, "E-1");
  EXPECT_EQ(E.PmtInfId, "B1");
  EXPECT_EQ(E.MsgId, "M1");
  EXPECT_EQ(E.StatusCode, "RJCT");
  EXPECT_EQ(E.Reason, "DS0H");
  // Several AddtlInf elements are joined with a blank.
  EXPECT_EQ(E.AddtlInf, "Signatur fehlt");
  EXPECT_EQ(E.Line, 8);
  EXPECT_EQ(R.Entries[0].Level, TReportLevel::Block);
  EXPECT_EQ(R.Entries[0].Line, 9);
}

// The bank's own reason is at most 35 characters, a longer one is cut with its "..." counted.
TEST(BankReport, ALongReasonIsCutToThirtyFiveCharacters) {
  for (const std::string& Own : {std::string(35, 'R'), std::string(36, 'R'), std::string(300, 'R')}) {
    const TBankReport R =
        Read(Pain002("<OrgnlPmtInfAndSts><OrgnlPmtInfId>B1</OrgnlPmtInfId><PmtInfSts>RJCT</PmtInfSts>"
                     "<StsRsnInf><Rsn><Prtry>" +
                     Own + "</Prtry></Rsn></StsRsnInf></OrgnlPmtInfAndSts>\n"));
    ASSERT_EQ(R.Entries.size(), 1u) << Own.size();
    // 35 characters stay whole; 36 and 300 both become 32 characters and three dots, 35 again.
    EXPECT_EQ(R.Entries[0].Reason, Own.size() <= 35 ? Own : std::string(32, 'R') + "...") << Own.size();
  }
}

TEST(BankReport, ReturnsInStatementAndNotification) {
  for (const bool Statement : {true, false}) {
    SCOPED_TRACE(Statement ? "camt.053" : "camt.054");
    const TBankSimulator Bank(PainFile(nvx_SEPA::skLastschriftBasis, TSepaFormat::Pain2019, 5));
    // Pairs of position and reason. The positions are not ascending, so the test also shows that
    // entries follow the order of the bank's message and not that of the payments.
    const TBankSimulator::TReturns Returns = {{1, "MD06"}, {4, "MS02"}, {2, "AC04"}};
    const std::string Xml = Statement ? Bank.Statement(Returns) : Bank.Notification(Returns);
    ExpectValid(Statement ? nvx_test::SchemaErrors(Xml, "camt.053.001.08.xsd")
                          : nvx_test::NotificationSchemaErrors(Xml));
    const TBankReport R = Read(Xml);
    EXPECT_EQ(R.Format, Statement ? TReportFormat::Camt053 : TReportFormat::Camt054);
    // Only the returns: the booking of the collected payments is no answer to record.
    ASSERT_EQ(R.Entries.size(), Returns.size());
    for (size_t I = 0; I < Returns.size(); ++I) {
      const TReportEntry& E = R.Entries[I];
      const TBankSimulator::TPayment& P = Bank.Payments()[Returns[I].first];
      SCOPED_TRACE(P.EndToEndId);
      EXPECT_EQ(E.Level, TReportLevel::Zahlung);
      EXPECT_EQ(E.Status, TReportStatus::Zurueckgegeben);
      // Account messages report bookings, not status codes. The status results from the entry
      // being a return, and the code stays empty.
      EXPECT_EQ(E.StatusCode, "");
      EXPECT_EQ(E.EndToEndId, P.EndToEndId);
      EXPECT_EQ(E.MndtId, "MANDAT-" + P.EndToEndId.substr(4));
      EXPECT_EQ(E.MsgId, Bank.MsgId());
      EXPECT_EQ(E.PmtInfId, P.PmtInfId);
      EXPECT_EQ(E.Reason, Returns[I].second);
      EXPECT_NE(nvx_SEPA::ReasonText(E.Reason), "");
      EXPECT_EQ(E.AddtlInf,
                "R\xFC"
                "ckgabe " +
                    Returns[I].second);
      // A booking has a day without a time, unlike the entries of a status report.
      EXPECT_EQ(E.Datum, kBankDay);
      EXPECT_EQ(E.Betrag, P.Amount);
      EXPECT_EQ(E.Waehrung, "EUR");
    }
    // Without returns the message holds just the booking of the collected payments, which must
    // give no entry.
    EXPECT_TRUE(Read(Statement ? Bank.Statement({}) : Bank.Notification({})).Entries.empty());
  }
}

TEST(BankReport, ManyPaymentsAcrossReadPieces) {
  constexpr int kCount = 3000;  // about 1 MB of answer, read in pieces of 64 KiB
  const TBankSimulator Bank(PainFile(nvx_SEPA::skUeberweisung, TSepaFormat::Pain2019, kCount));
  std::vector<TBankAnswer> Answers(kCount, TBankAnswer{"RJCT", "AC01"});
  // The last answer differs from all others, so reading its name correctly shows that the reader
  // is still in step at the end of the file.
  Answers[kCount - 1] = {"RVMC", "", "Name am Ende"};
  const std::string Xml = Bank.StatusReport(Answers);
  // Makes sure that the file really spans many pieces: 15 times 64 KiB are 983,040 bytes. If the
  // answers became shorter, the test would otherwise pass without testing this.
  ASSERT_GT(Xml.size(), 15u * 64 * 1024);
  nvx_test::TTempFolder Folder;
  fw::WriteFileBytes(Folder.Path() + "gross.xml", Xml);
  const TBankReport R = nvx_SEPA::ReadBankReportFile(Folder.Path() + "gross.xml");
  ASSERT_EQ(R.Entries.size(), static_cast<size_t>(kCount));
  // ASSERT stops at the first wrong entry, where EXPECT could print up to 3000 failures. An
  // element cut in two at the edge of a piece would show up as a damaged id.
  for (int I = 0; I < kCount; ++I)
    ASSERT_EQ(R.Entries[static_cast<size_t>(I)].EndToEndId, Bank.Payments()[static_cast<size_t>(I)].EndToEndId);
  EXPECT_EQ(R.Entries.back().BankName, "Name am Ende");
}

TEST(BankReport, OtherVersionsAndMessagesAreRefusedInGerman) {
  const TBankSimulator Bank(PainFile(nvx_SEPA::skUeberweisung, TSepaFormat::Pain2019, 1));
  const std::string Current = Bank.StatusReport({{"ACCP"}});
  // Replaces the 15 characters of "pain.002.001.10" in the namespace and leaves the content as it
  // was, so the version alone is the reason for the refusal.
  const auto WithNamespace = [&](const std::string& Ns) {
    std::string X = Current;
    X.replace(X.find("pain.002.001.10"), 15, Ns);
    return X;
  };
  // The checks go from the outside in: the namespace with message and version, then the name of
  // the root element, then its child, which must fit the namespace. A newer version is refused
  // just like an older one, since its content could mean something else.
  const struct {
    std::string Xml;
    std::string Expected;
  } kCases[] = {
      {WithNamespace("pain.002.001.03"),
       "die Version pain.002.001.03 wird nicht gelesen; gelesen werden pain.002.001.10, "
       "camt.053.001.08 und camt.054.001.08"},
      {WithNamespace("camt.053.001.02"), "die Version camt.053.001.02 wird nicht gelesen"},
      {WithNamespace("camt.054.001.09"), "die Version camt.054.001.09 wird nicht gelesen"},
      {PainFile(nvx_SEPA::skUeberweisung, TSepaFormat::Pain2019, 1),
       "die Datei ist keine R\xFC"
       "ckmeldung der Bank, sondern pain.001.001.09"},
      {"<Document><CstmrPmtStsRpt/></Document>",
       "keine R\xFC"
       "ckmeldung der Bank (Namensraum \"\")"},
      {"<Dokument xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.10\"/>",
       "das Dokument beginnt mit Dokument, erwartet wird Document"},
      {"<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><CstmrPmtStsRpt/></Document>",
       "unter Document wird BkToCstmrStmt erwartet, nicht CstmrPmtStsRpt"},
  };
  for (const auto& C : kCases) {
    const EReportError E = ErrorOf(C.Xml);
    EXPECT_NE(E.Message.find(C.Expected), std::string::npos) << E.Message;
    // With 0 as the last position rfind can match just at the beginning, so the result 0 means
    // that the message starts with this text.
    EXPECT_EQ(E.Message.rfind("R\xFC"
                              "ckmeldung \"antwort.xml\", Zeile ",
                              0),
              0u)
        << E.Message;
  }
}

// The first line of /etc/passwd, which no message may show.
std::string PasswdStart() {
  // Read when the test runs, so the comparison uses what the file of this machine really begins
  // with.
  const std::string P = fw::ReadFileBytes("/etc/passwd");
  return P.substr(0, P.find(':') + 2);  // "root:x"
}

TEST(BankReport, EntitiesAndDocumentTypesAreNeverRead) {
  const std::string Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string Rvmc =
      "<OrgnlPmtInfAndSts><OrgnlPmtInfId>B1</OrgnlPmtInfId><TxInfAndSts><OrgnlEndToEndId>E</OrgnlEndToEndId>"
      "<TxSts>RVMC</TxSts><StsRsnInf><AddtlInf>&xxe;</AddtlInf></StsRsnInf></TxInfAndSts></OrgnlPmtInfAndSts>\n";
  const std::string Body = Pain002(Rvmc).substr(Head.size());
  std::string Laughs = "<!DOCTYPE Document [\n<!ENTITY xxe \"lol\">\n";
  // Each entity holds ten references to the one before: l1 stands for 10 copies of "lol", l2 for
  // 100, l9 for a thousand million, about 3 GB of text if it were ever expanded.
  for (int I = 1; I <= 9; ++I) {
    Laughs += "<!ENTITY l" + std::to_string(I) + " \"";
    for (int J = 0; J < 10; ++J) Laughs += I == 1 ? "&xxe;" : "&l" + std::to_string(I - 1) + ";";
    Laughs += "\">\n";
  }
  Laughs += "]>\n";
  // The four forms are an entity that names a file, an external document type, a parameter entity
  // that loads a file, and the nested entities from above.
  const std::string kCases[] = {
      Head + "<!DOCTYPE Document [\n<!ENTITY xxe SYSTEM \"file:///etc/passwd\">\n]>\n" + Body,
      Head + "<!DOCTYPE Document SYSTEM \"/etc/passwd\">\n" + Body,
      Head + "<!DOCTYPE Document [\n<!ENTITY % p SYSTEM \"file:///etc/passwd\">\n%p;\n]>\n" + Body,
      Head + Laughs + Body,
  };
  const std::string Secret = PasswdStart();
  for (const std::string& Xml : kCases) {
    const EReportError E = ErrorOf(Xml);
    EXPECT_NE(E.Message.find("Dokumenttypdefinition (DOCTYPE)"), std::string::npos) << E.Message;
    EXPECT_EQ(E.Line, 2) << E.Message;
    EXPECT_EQ(E.Message.find(Secret), std::string::npos) << E.Message;
  }
  // Without a DTD an entity is unknown; it is refused, not looked up or left empty.
  const EReportError E = ErrorOf(Pain002(Rvmc));
  EXPECT_NE(E.Message.find("Zeile 6: Verweis auf eine Entit\xE4t (Entit\xE4ten werden nicht gelesen)"),
            std::string::npos)
      << E.Message;
  EXPECT_EQ(E.Message.find(Secret), std::string::npos) << E.Message;
}

TEST(BankReport, EncodingsOtherThanUtf8AreRefusedWithTheirLine) {
  const std::string Valid = Pain002("");
  // The bytes stay valid UTF-8, as the text is plain ASCII; the label alone leads to the refusal.
  std::string Latin1Declared = Valid;
  Latin1Declared.replace(Latin1Declared.find("UTF-8"), 5, "ISO-8859-1");
  std::string Utf16 = "\xFF\xFE";
  // Little-endian UTF-16: a zero byte after each ASCII byte, behind the mark FF FE. The braces
  // matter, as they make a string of the two characters; in round brackets the first argument
  // would be a count.
  for (char C : Valid) Utf16 += std::string{C, '\0'};
  std::string Latin1Byte = Valid;  // "ü" as one byte in the message id of line 4
  Latin1Byte.replace(Latin1Byte.find("<MsgId>S1"), 9, "<MsgId>S\xFC");
  std::string NoDeclaration = Valid.substr(Valid.find('\n') + 1);
  NoDeclaration.replace(NoDeclaration.find("<MsgId>S1"), 9, "<MsgId>S\xFC");
  const struct {
    std::string Xml;
    int Line;
    std::string Expected;
  } kCases[] = {
      {Latin1Declared, 1,
       "die Datei ist als \"ISO-8859-1\" gekennzeichnet; R\xFC"
       "ckmeldungen werden nur in UTF-8 gelesen"},
      {Utf16, 1, "UTF-16 oder UTF-32"},
      {Latin1Byte, 4, "ung\xFCltiges Zeichen oder Bytes, die kein UTF-8 sind"},
      {NoDeclaration, 3, "ung\xFCltiges Zeichen oder Bytes, die kein UTF-8 sind"},
  };
  for (const auto& C : kCases) {
    const EReportError E = ErrorOf(C.Xml);
    EXPECT_EQ(E.Line, C.Line) << E.Message;
    EXPECT_NE(E.Message.find(C.Expected), std::string::npos) << E.Message;
    EXPECT_NE(E.Message.find("Zeile " + std::to_string(C.Line) + ":"), std::string::npos) << E.Message;
  }
  // UTF-8 under any spelling, and with a byte-order mark, is read.
  std::string Lower = Valid;
  // Single quotes, blanks around the equals sign and small letters are all allowed spellings. The
  // next replacement also tries the name without its hyphen.
  Lower.replace(Lower.find("encoding=\"UTF-8\""), 16, "encoding = 'utf-8'");
  EXPECT_EQ(Read(Lower).MsgId, "S1");
  Lower.replace(Lower.find("'utf-8'"), 7, "\"UTF8\"");
  EXPECT_EQ(Read(Lower).MsgId, "S1");
  EXPECT_EQ(Read("\xEF\xBB\xBF" + Valid).MsgId, "S1");
}

TEST(BankReport, MalformedFilesNameTheirLine) {
  const std::string Valid = Pain002("");
  // The closing tag differs from the opening one just in the case of its last letter; XML
  // distinguishes the two.
  std::string Mismatch = Valid;
  Mismatch.replace(Mismatch.find("</OrgnlMsgId>"), 13, "</OrgnlMsgID>");
  std::string BadStatus = Pain002(
      "<OrgnlPmtInfAndSts><OrgnlPmtInfId>B</OrgnlPmtInfId>\n<PmtInfSts>XXXX</PmtInfSts>\n</OrgnlPmtInfAndSts>\n");
  // 30 February has the right form but is no day, so the check has to go beyond the pattern.
  std::string BadDate = Valid;
  BadDate.replace(BadDate.find("2027-01-05T08"), 13, "2027-02-30T08");
  // A decimal comma is refused and not read as 1 or 150.
  std::string BadAmount = Pain002(
      "<OrgnlPmtInfAndSts><OrgnlPmtInfId>B</OrgnlPmtInfId><TxInfAndSts><TxSts>RJCT</TxSts>\n"
      "<OrgnlTxRef><Amt><InstdAmt Ccy=\"EUR\">1,50</InstdAmt></Amt></OrgnlTxRef></TxInfAndSts></OrgnlPmtInfAndSts>\n");
  const struct {
    std::string Xml;
    int Line;
    std::string Expected;
  } kCases[] = {
      {Mismatch, 5,
       "das schlie\xDF"
       "ende Tag passt nicht zum offenen Element"},
      {Valid.substr(0, Valid.size() - 30), 5, "ein Element wird nicht geschlossen (die Datei ist unvollst\xE4ndig)"},
      {Valid + "<Document/>\n", 8, "nach dem Ende des Dokuments folgt weiterer Inhalt"},
      {"Hallo Bank", 1, "die Datei enth\xE4lt kein XML-Element"},
      {BadStatus, 7, "der Status \"XXXX\" ist unbekannt"},
      {BadDate, 4, "\"2027-02-30T08:00:00.123+01:00\" ist kein Datum im ISO-Format"},
      {BadAmount, 7, "\"1,50\" ist kein Betrag"},
      {"", 0, "die Datei ist leer"},
  };
  for (const auto& C : kCases) {
    const EReportError E = ErrorOf(C.Xml);
    EXPECT_EQ(E.Line, C.Line) << E.Message;
    EXPECT_NE(E.Message.find(C.Expected), std::string::npos) << E.Message;
  }
}

TEST(BankReport, OnlyRegularFilesUpTo200MBAreRead) {
  nvx_test::TTempFolder Folder;
  // A sparse file: its size is refused before a byte of it is read.
  const std::string Big = Folder.Path() + "gross.xml";
  const int Fd = ::open(Big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(Fd, 0);
  // One byte over the limit. ftruncate sets the size without writing the content, so the test
  // needs neither the time nor the disk space of a large file.
  ASSERT_EQ(::ftruncate(Fd, static_cast<off_t>(nvx_SEPA::kMaxReportBytes) + 1), 0);
  ::close(Fd);
  try {
    nvx_SEPA::ReadBankReportFile(Big);
    ADD_FAILURE() << "gelesen";
  } catch (const EReportError& E) {
    // The error concerns the file as a whole, so it has no line.
    EXPECT_EQ(E.Line, 0);
    EXPECT_NE(E.Message.find("die Datei ist 200 MB gro\xDF; R\xFC"
                             "ckmeldungen der Bank werden bis 200 MB gelesen"),
              std::string::npos)
        << E.Message;
  }
  // A FIFO without a writer would block a plain open; a folder is no file.
  const std::string Fifo = Folder.Path() + "fifo.xml";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  const struct {
    std::string Path;
    std::string Expected;
  } kCases[] = {{Fifo, "es ist keine gew\xF6hnliche Datei"}, {Folder.Path(), "es ist ein Ordner"}};
  // Both must end in an error at once; a reader that waited on the FIFO would hang the test here.
  for (const auto& C : kCases) {
    try {
      nvx_SEPA::ReadBankReportFile(C.Path);
      ADD_FAILURE() << "gelesen: " << C.Path;
    } catch (const EReportError& E) {
      EXPECT_NE(E.Message.find(C.Expected), std::string::npos) << E.Message;
    }
  }
  // A missing file is reported as an input and output error, apart from the errors about a file's
  // kind or content.
  EXPECT_THROW(nvx_SEPA::ReadBankReportFile(Folder.Path() + "fehlt.xml"), fw::EInOutError);
}

// These texts are also what the tool stores in the Status column, so changing one affects records
// that are already answered.
TEST(BankStatus, GermanTextsOfStatusesAndReasons) {
  const struct {
    TReportStatus Status;
    const char* Text;
    bool Failed;
  } kStatuses[] = {
      {TReportStatus::Angenommen, "angenommen", false},
      {TReportStatus::Abgelehnt, "abgelehnt", true},
      {TReportStatus::Zurueckgegeben,
       "zur\xFC"
       "ckgegeben",
       true},
      {TReportStatus::EmpfaengerPasst, "Empf\xE4nger passt", false},
      {TReportStatus::EmpfaengerPasstFast, "Empf\xE4nger passt fast", false},
      {TReportStatus::EmpfaengerPasstNicht, "Empf\xE4nger passt nicht", true},
      {TReportStatus::EmpfaengerNichtPruefbar,
       "Empf\xE4nger nicht pr\xFC"
       "fbar",
       false},
      {TReportStatus::PruefungOffen,
       "Pr\xFC"
       "fung offen",
       false},
  };
  for (const auto& C : kStatuses) {
    EXPECT_EQ(nvx_SEPA::StatusText(C.Status), C.Text);
    // Three statuses count as failed: rejected, returned and a payee that does not match. A near
    // match, a name that could not be checked and a check still running do not.
    EXPECT_EQ(nvx_SEPA::IsFailedStatus(C.Status), C.Failed) << C.Text;
  }
  EXPECT_EQ(nvx_SEPA::ReasonText("AC04"), "Konto aufgel\xF6st");
  EXPECT_EQ(nvx_SEPA::ReasonText("AM04"), "Deckung unzureichend");
  EXPECT_EQ(nvx_SEPA::ReasonText("MD06"), "Erstattung auf Verlangen des Zahlungspflichtigen");
  // These reasons must have some text; the wording is left open here.
  for (const char* Code : {"AC01", "MD01", "MS02", "MS03", "RR04", "SL01", "TM01"})
    EXPECT_NE(nvx_SEPA::ReasonText(Code), "") << Code;
  EXPECT_EQ(nvx_SEPA::ReasonText("ZZ99"), "");
  // An unknown code gives an empty text and no error, and the lookup distinguishes capital from
  // small letters.
  EXPECT_EQ(nvx_SEPA::ReasonText("ac04"), "");
  TReportStatus S{};
  // False means that the code stands for no status of a record. PART is a known case of this and
  // not a fault: the reader makes no entry from it.
  EXPECT_FALSE(nvx_SEPA::StatusOfCode("PART", S));
  EXPECT_FALSE(nvx_SEPA::StatusOfCode("", S));
}

}  // namespace
