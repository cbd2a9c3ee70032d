// The whole loop on both databases: sepatool xml writes and marks a file of BELEGE, the test bank
// answers it, sepatool rueckmeldung reads the answer into BELEGE, and the next run of sepatool xml
// shows the consequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/ado_layer/Provider.h"
#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/core/Variant.h"
#include "tests/support/BankSimulator.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DbTest.h"
#include "tests/support/TestDatabases.h"

namespace {

using nvx_test::TBankAnswer;
using nvx_test::TBankSimulator;
using nvx_test::TProcessResult;

// Held in Windows-1252, like the texts the tests compare after fw::Utf8ToCp1252. The literal is
// split because a hex escape takes in every hex digit that follows: without the break the "c" of
// "ckgegeben" would become part of \xFC. The other split literals in the tests have the same
// reason.
const std::string kReturned =
    "zur\xFC"
    "ckgegeben";

// Compares plain bytes, so both sides must have the same encoding. The tool's output is UTF-8 and
// has to go through fw::Utf8ToCp1252 before it is searched for a text with umlauts.
bool Contains(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// The lines of a process's output.
std::vector<std::string> LinesOf(const std::string& Out) {
  // Text after the last line feed counts as a line only when there is some: "a\nb\n" and "a\nb"
  // both give two lines, an empty output gives none. The tests use the size as the number of
  // messages.
  std::vector<std::string> L;
  size_t Start = 0;
  for (size_t Lf = Out.find('\n'); Lf != std::string::npos; Lf = Out.find('\n', Start)) {
    L.push_back(Out.substr(Start, Lf - Start));
    Start = Lf + 1;
  }
  if (Start < Out.size()) L.push_back(Out.substr(Start));
  return L;
}

// The end-to-end ids of a pain file.
std::vector<std::string> EndToEndIds(const std::string& Xml) {
  std::vector<std::string> Ids;
  for (size_t P = Xml.find("<EndToEndId>"); P != std::string::npos; P = Xml.find("<EndToEndId>", P + 1)) {
    // 12 is the length of "<EndToEndId>"; the id runs from there to the next "<". The ids come in
    // the order of the document, which need not be that of the records, so callers that expect
    // several sort them first.
    const size_t Start = P + 12;
    Ids.push_back(Xml.substr(Start, Xml.find('<', Start) - Start));
  }
  return Ids;
}

// Carries one record through the loop: AddRecords fills BELEGE, Upload has the tool write and mark
// the file, a TBankSimulator built from that file makes the answer, Answer has the tool read it,
// and Row shows what became of the record. The tool is a process of its own, so a test sees its
// work just through the database, the written files, the exit code and the two output streams.
class BankAnswers : public nvx_test::TDbTest {
 protected:
  void SetUp() override {
    TDbTest::SetUp();
    // The base may leave Db empty; there is then no database to create the table in, and using it
    // would crash.
    if (!Db) return;
    nvx_test::CreatePaymentsTable(*Db);
  }

  // Records 1..Count: Name "Kunde n", reference (MandatsID) "REF-n", n * 10 + 0.5 euro, due in
  // five days, not executed.
  void AddRecords(int Count) {
    // Record 1 has 10.50 euro, record 3 has 30.50. No ID is given: the tests rely on the new table
    // numbering the records from 1, so that record n is also "REF-n". Payer, payee and due date
    // are alike throughout; the reference and the amount tell the records apart.
    for (int N = 1; N <= Count; ++N)
      Db->ExecWith(
          "INSERT INTO BELEGE (Name, IBAN, BIC, Betrag, Verwendungszweck1, Name2, IBAN2, BIC2, MandatsID, "
          "Lastschriftart, Mandatsdatum, Termin, Gebucht) VALUES (?, 'DE89370400440532013000', 'COBADEFFXXX', ?, ?, "
          "'Verein e.V.', 'DE02120300000000202051', 'BYLADEM1001', ?, 'RCUR', ?, ?, ?)",
          {fw::Variant("Kunde " + std::to_string(N)), fw::Variant(N * 10 + 0.5),
           fw::Variant("Rechnung " + std::to_string(N)), fw::Variant("REF-" + std::to_string(N)),
           fw::Variant::FromDateTime(fw::EncodeDate(2024, 5, 1)), fw::Variant::FromDateTime(fw::Date() + 5),
           fw::Variant(false)});
  }

  // Exit code, standard output and standard error come back separately. Tests use this to check
  // that a failed reading reports no record on standard output.
  TProcessResult Tool(const std::vector<std::string>& Args) const { return nvx_test::RunProcess(NVX_SEPATOOL, Args); }

  // sepatool xml --alle of the kind ("ueberweisung", "basis"); with File the document is written
  // there and its records marked.
  TProcessResult Run(const std::string& Art, const std::string& File, bool OnlyOpen) const {
    // With an empty File nothing is marked and the document comes on standard output, so such a
    // run can be repeated to look at what is open without changing it.
    std::vector<std::string> Args = {"xml", "--verbindung", Db->ConnectionString(), "--alle", "--art", Art};
    if (OnlyOpen) Args.push_back("--nur-offene");
    // The two options go together: records are marked just when the document is kept in a file the
    // bank could have received.
    if (!File.empty()) Args.insert(Args.end(), {"--ausgabe", Folder.Path() + File, "--markieren"});
    return Tool(Args);
  }
  // The same, successful; the document.
  std::string Upload(const std::string& Art, const std::string& File = "lauf.xml", bool OnlyOpen = false) {
    const TProcessResult R = Run(Art, File, OnlyOpen);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one. After a failure the document is still fetched.
    EXPECT_EQ(R.Exit, 0) << R.Err;
    return File.empty() ? R.Out : fw::ReadFileBytes(Folder.Path() + File);
  }

  // The bank's answer Xml, saved and read by sepatool rueckmeldung.
  TProcessResult Answer(const std::string& Xml, const std::vector<std::string>& Extra = {}) {
    // The same file name serves every answer of a test. A test that reads an answer twice
    // therefore keeps the XML and passes it in again.
    const std::string File = Folder.Path() + "antwort.xml";
    fw::WriteFileBytes(File, Xml);
    std::vector<std::string> Args = {"rueckmeldung", File, "--verbindung", Db->ConnectionString()};
    Args.insert(Args.end(), Extra.begin(), Extra.end());
    return Tool(Args);
  }

  // The columns of record Id that the answers change, as texts (Gebucht "1" or "0"; the date
  // yyyymmdd).
  std::map<std::string, std::string> Row(long long Id) {
    // Status, Grund, Rueckmeldung and Name_Bank are not in the table at first; the first
    // successful reading adds them. Before that, or after a reading that failed, this query
    // throws, so tests of failures ask for single columns instead.
    const auto Rows = Db->Query("SELECT Name, Gebucht, Status, Grund, Rueckmeldung, Name_Bank FROM BELEGE WHERE ID = " +
                                std::to_string(Id));
    // A missing record gives an empty map; at() on it throws and thereby fails the test.
    if (Rows.empty()) return {};
    const auto& R = Rows.front();
    return {{"Name", R[0].AsString()},
            {"Gebucht", R[1].AsBool() ? "1" : "0"},
            {"Status", R[2].AsString()},
            {"Grund", R[3].AsString()},
            {"Rueckmeldung", R[4].IsNullOrEmpty() ? "" : fw::FormatDateTime("yyyymmdd", R[4].AsDateTime())},
            {"Name_Bank", R[5].AsString()}};
  }

  // Answers in the order of the bank's payments, by their end-to-end ids.
  static std::vector<TBankAnswer> ByReference(const TBankSimulator& Bank,
                                              const std::map<std::string, TBankAnswer>& Answers) {
    // The simulator takes its answers by position, one for each payment of the file. A payment not
    // named in Answers gets a default TBankAnswer, which leaves it out of the report. An id in
    // Answers that no payment has is dropped without notice, so a misspelt reference shows up as a
    // missing status.
    std::vector<TBankAnswer> Out;
    for (const auto& P : Bank.Payments()) {
      const auto It = Answers.find(P.EndToEndId);
      Out.push_back(It != Answers.end() ? It->second : TBankAnswer());
    }
    return Out;
  }
  static size_t IndexOf(const TBankSimulator& Bank, const std::string& EndToEndId) {
    // Returns are given to the simulator by position, while the tests think in references. An
    // unknown id marks the test as failed and yields 0, so that the caller can go on with a usable
    // index.
    for (size_t I = 0; I < Bank.Payments().size(); ++I)
      if (Bank.Payments()[I].EndToEndId == EndToEndId) return I;
    ADD_FAILURE() << "keine Zahlung " << EndToEndId;
    return 0;
  }
};

// Covers the four things that can happen to a transferred payment here: rejected for two different
// reasons, accepted, and not mentioned by the bank at all.
TEST_P(BankAnswers, RejectedPaymentsAreOpenAgainAndTheSecondReadingChangesNothing) {
  AddRecords(4);
  const TBankSimulator Bank(Upload("ueberweisung"));
  ASSERT_EQ(Bank.Payments().size(), 4u);
  const std::string Report = Bank.StatusReport(
      ByReference(Bank, {{"REF-1", {"RJCT", "AM04"}}, {"REF-2", {"ACCP"}}, {"REF-3", {"RJCT", "AC04"}}}));
  EXPECT_EQ(nvx_test::SchemaErrors(Report, "pain.002.001.10.xsd"), "");

  const TProcessResult R = Answer(Report);
  EXPECT_EQ(R.Exit, 0) << R.Out << R.Err;
  const std::string Out = fw::Utf8ToCp1252(R.Out);
  // Four payments were sent, but REF-4 has no entry in the report and so gets no line.
  EXPECT_EQ(LinesOf(Out).size(), 3u) << R.Out;
  EXPECT_TRUE(Contains(Out, "Beleg 1 (Kunde 1): abgelehnt, AM04 Deckung unzureichend; wieder offen")) << R.Out;
  // The line feed right after "angenommen" is part of the check: an accepted payment has neither a
  // reason nor the note that it is open again.
  EXPECT_TRUE(Contains(Out, "Beleg 2 (Kunde 2): angenommen\n")) << R.Out;
  EXPECT_TRUE(Contains(Out, "Beleg 3 (Kunde 3): abgelehnt, AC04 Konto aufgel\xF6st; wieder offen")) << R.Out;

  const auto One = Row(1), Two = Row(2), Three = Row(3), Four = Row(4);
  EXPECT_EQ(One.at("Status"), "abgelehnt");
  EXPECT_EQ(One.at("Grund"), "AM04 Deckung unzureichend");
  EXPECT_EQ(One.at("Gebucht"), "0");
  // The simulator's fixed bank day, 5 January 2027, and not the day of the test run: the date
  // comes from the answer.
  EXPECT_EQ(One.at("Rueckmeldung"), "20270105");
  EXPECT_EQ(Two.at("Status"), "angenommen");
  EXPECT_EQ(Two.at("Grund"), "");
  EXPECT_EQ(Two.at("Gebucht"), "1");
  EXPECT_EQ(Three.at("Status"), "abgelehnt");
  EXPECT_EQ(Three.at("Gebucht"), "0");
  EXPECT_EQ(Four.at("Status"), "") << "nicht in der Antwort";
  // Silence of the bank is no rejection: record 4 keeps the mark that the upload gave it.
  EXPECT_EQ(Four.at("Gebucht"), "1");

  const TProcessResult Again = Answer(Report);
  EXPECT_EQ(Again.Exit, 0) << Again.Err;
  // A repeated answer is recognised by the values already stored. It ends with exit code 0, and
  // the notice goes to standard error, so standard output lists changes and nothing else.
  EXPECT_EQ(Again.Out, "");
  EXPECT_TRUE(Contains(Again.Err, "nichts zu")) << Again.Err;
  EXPECT_EQ(Row(1), One);
  EXPECT_EQ(Row(2), Two);

  // The next run of the open records pays the rejected ones again and says why they are there.
  const TProcessResult Next = Run("ueberweisung", "", true);
  EXPECT_EQ(Next.Exit, 0) << Next.Err;
  std::vector<std::string> Open = EndToEndIds(Next.Out);
  // Sorted because the writer decides the order of the payments in the file.
  std::sort(Open.begin(), Open.end());
  // REF-2 was accepted and REF-4 never answered; both are still marked as executed and therefore
  // stay out of a run with --nur-offene.
  EXPECT_EQ(Open, (std::vector<std::string>{"REF-1", "REF-3"}));
  const std::string Notes = fw::Utf8ToCp1252(Next.Err);
  EXPECT_TRUE(Contains(Notes, "Beleg 1 war von der Bank abgelehnt (AM04 Deckung unzureichend) und ist wieder dabei."))
      << Next.Err;
  EXPECT_TRUE(Contains(Notes, "Beleg 3 war von der Bank abgelehnt (AC04 Konto aufgel\xF6st) und ist wieder dabei."))
      << Next.Err;
  EXPECT_FALSE(Contains(Notes, "Beleg 2 war")) << Next.Err;
}

// The results of the payee check are stored as a status but leave Gebucht alone, even for a name
// that does not match: they say something about the name, not whether the payment was carried out.
TEST_P(BankAnswers, PayeeCheckStatusesAndTheNameOfTheBank) {
  AddRecords(5);
  const TBankSimulator Bank(Upload("ueberweisung"));
  const std::string BankName = "Kunde Zwei M\xC3\xBCller";  // UTF-8, as the bank writes it
  // The three fields of an answer are status code, reason code and additional text. For RVMC the
  // text is the account holder's name as the bank knows it, hence the empty reason in between.
  const std::string Report = Bank.StatusReport(ByReference(Bank, {{"REF-1", {"RCVC"}},
                                                                  {"REF-2", {"RVMC", "", BankName}},
                                                                  {"REF-3", {"RVNM"}},
                                                                  {"REF-4", {"RVNA"}},
                                                                  {"REF-5", {"PDNG"}}}));
  EXPECT_EQ(nvx_test::SchemaErrors(Report, "pain.002.001.10.xsd"), "");
  const TProcessResult R = Answer(Report);
  EXPECT_EQ(R.Exit, 0) << R.Out << R.Err;
  const struct {
    long long Id;
    const char* Status;
  } kCases[] = {
      {1, "Empf\xE4nger passt"},
      {2, "Empf\xE4nger passt fast"},
      {3, "Empf\xE4nger passt nicht"},
      {4,
       "Empf\xE4nger nicht pr\xFC"
       "fbar"},
      {5,
       "Pr\xFC"
       "fung offen"},
  };
  for (const auto& C : kCases) {
    EXPECT_EQ(Row(C.Id).at("Status"), C.Status) << C.Id;
    EXPECT_EQ(Row(C.Id).at("Gebucht"), "1") << "die Pr\xFC"
                                               "fung \xE4ndert nichts an der Ausf\xFChrung";
  }
  // The report carries the name in UTF-8, the database returns it in Windows-1252; the comparison
  // needs the converted form.
  const std::string Cp1252Name = fw::Utf8ToCp1252(BankName);
  EXPECT_EQ(Row(2).at("Name_Bank"), Cp1252Name);
  EXPECT_EQ(Row(2).at("Name"), "Kunde 2") << "ohne --namen-uebernehmen bleibt der Name";
  EXPECT_EQ(Row(1).at("Name_Bank"), "");

  // Taken over later: the old name stays in the change history.
  const TProcessResult Names = Answer(Report, {"--namen-uebernehmen"});
  EXPECT_EQ(Names.Exit, 0) << Names.Err;
  // The report still names five payments, but their statuses are already stored. Just record 2 has
  // a name from the bank that differs from its own, so it alone is changed and reported.
  ASSERT_EQ(LinesOf(Names.Out).size(), 1u) << Names.Out;
  EXPECT_TRUE(Contains(fw::Utf8ToCp1252(Names.Out), "Beleg 2 (Kunde 2): Empf\xE4nger passt fast, Name bei der Bank \"" +
                                                        Cp1252Name + "\"; Name \"Kunde 2\" durch den der Bank ersetzt"))
      << Names.Out;
  EXPECT_EQ(Row(2).at("Name"), Cp1252Name);
  // An entry of the log names who changed the record and from where, then each field as
  // "Name:old->new;", and closes with "#@@#". The old name can be found there after it has been
  // replaced.
  const std::string Log = Db->Scalar("SELECT NVX_CHANGE_LOG FROM BELEGE WHERE ID = 2").AsString();
  EXPECT_TRUE(Contains(Log, " change by ")) << Log;
  EXPECT_TRUE(Contains(Log, " on sepatool rueckmeldung#@#Name:Kunde 2->" + Cp1252Name + ";#@@#")) << Log;

  const TProcessResult Again = Answer(Report, {"--namen-uebernehmen"});
  EXPECT_EQ(Again.Out, "");
  // Once the record bears the bank's name there is nothing left to replace, so a further reading
  // must not append a second entry to the log.
  EXPECT_EQ(Db->Scalar("SELECT NVX_CHANGE_LOG FROM BELEGE WHERE ID = 2").AsString(), Log);
}

// A returned direct debit differs from a rejected transfer: it was carried out and then reversed.
// It stays marked as executed, so that the next run does not collect it again by itself.
TEST_P(BankAnswers, ReturnedDirectDebitsStayExecutedAndAreNotCollectedAgain) {
  AddRecords(3);
  const TBankSimulator Bank(Upload("basis"));
  // Each return is a pair of the payment's position in the file and the reason code.
  const std::string Notification = Bank.Notification({{IndexOf(Bank, "REF-1"), "MD06"}});
  EXPECT_EQ(nvx_test::NotificationSchemaErrors(Notification), "");
  const TProcessResult R = Answer(Notification);
  EXPECT_EQ(R.Exit, 0) << R.Out << R.Err;
  ASSERT_EQ(LinesOf(R.Out).size(), 1u) << R.Out;
  EXPECT_TRUE(Contains(fw::Utf8ToCp1252(R.Out), "Beleg 1 (Kunde 1): " + kReturned +
                                                    ", MD06 Erstattung auf Verlangen des Zahlungspflichtigen; "
                                                    "bleibt ausgef\xFChrt"))
      << R.Out;

  const std::string Statement = Bank.Statement({{IndexOf(Bank, "REF-1"), "MD06"}, {IndexOf(Bank, "REF-3"), "MS02"}});
  EXPECT_EQ(nvx_test::SchemaErrors(Statement, "camt.053.001.08.xsd"), "");
  const TProcessResult S = Answer(Statement);
  EXPECT_EQ(S.Exit, 0) << S.Out << S.Err;
  // The statement repeats the return of REF-1 that the notification had already reported, and adds
  // that of REF-3. One line means that the same event arriving by two messages is taken in once.
  EXPECT_EQ(LinesOf(S.Out).size(), 1u) << "der erste ist schon eingelesen: " << S.Out;
  for (long long Id : {1, 3}) {
    EXPECT_EQ(Row(Id).at("Status"), kReturned);
    EXPECT_EQ(Row(Id).at("Gebucht"), "1");
    EXPECT_EQ(Row(Id).at("Rueckmeldung"), "20270105");
  }
  EXPECT_EQ(Row(3).at("Grund"), "MS02 Ohne Angabe von Gr\xFCnden (Kunde)");
  EXPECT_EQ(Row(2).at("Status"), "") << "gebucht, nicht zur\xFC"
                                        "ckgegeben";

  // A run that finds no open record writes no document and ends with exit code 1.
  EXPECT_EQ(Run("basis", "", true).Exit, 1) << "alle sind ausgef\xFChrt";

  // Opened again by hand, the returned ones wait until their status is cleared.
  Db->Exec("UPDATE BELEGE SET Gebucht = 0");
  TProcessResult Open = Run("basis", "", true);
  EXPECT_EQ(Open.Exit, 0) << Open.Err;
  // All three records are now open, but 1 and 3 still have the status of a returned debit. That
  // status holds them back independently of Gebucht, so REF-2 is collected alone.
  EXPECT_EQ(EndToEndIds(Open.Out), (std::vector<std::string>{"REF-2"}));
  EXPECT_TRUE(Contains(fw::Utf8ToCp1252(Open.Err), "2 Belege sind als " + kReturned + " vermerkt und nicht dabei"))
      << Open.Err;
  // Asked for by its id, a held-back record is an error. In a run over all records it is left out
  // with a note and the run succeeds.
  const TProcessResult One =
      Tool({"xml", "--verbindung", Db->ConnectionString(), "--id", "1", "--art", "basis", "--nur-offene"});
  EXPECT_EQ(One.Exit, 1) << One.Out;
  EXPECT_TRUE(Contains(fw::Utf8ToCp1252(One.Err),
                       "der Beleg 1 ist als zur\xFC"
                       "ckgegebene Lastschrift vermerkt"))
      << One.Err;
  Db->Exec("UPDATE BELEGE SET Status = NULL WHERE ID = 1");
  Open = Run("basis", "", true);
  std::vector<std::string> Ids = EndToEndIds(Open.Out);
  std::sort(Ids.begin(), Ids.end());
  // Clearing the status of record 1 releases that record and no other; record 3 is still held
  // back.
  EXPECT_EQ(Ids, (std::vector<std::string>{"REF-1", "REF-2"})) << Open.Err;
}

// An answer belongs to the file whose message id it quotes. A record that has since gone out in a
// newer file must not be changed by an answer to the older one, or it would be opened and paid a
// second time.
TEST_P(BankAnswers, AnAnswerToAnEarlierFileLeavesARecordSentAgainSince) {
  AddRecords(2);
  const TBankSimulator First(Upload("ueberweisung", "erste.xml"));
  const std::string FirstReport =
      First.StatusReport(ByReference(First, {{"REF-1", {"RJCT", "AM04"}}, {"REF-2", {"ACCP"}}}));
  ASSERT_EQ(Answer(FirstReport).Exit, 0);
  ASSERT_EQ(Row(1).at("Gebucht"), "0");

  // Paid again in a second file; a late copy of the first answer must not open it once more.
  const TBankSimulator Second(Upload("ueberweisung", "zweite.xml", true));
  // After the first answer record 1 is the one open record: record 2 was accepted and stays
  // executed.
  ASSERT_EQ(Second.Payments().size(), 1u);
  // The rest of the test depends on this: with equal message ids the answers to the two files
  // could not be told apart.
  EXPECT_NE(Second.MsgId(), First.MsgId());
  const TProcessResult Late = Answer(FirstReport);
  EXPECT_EQ(Late.Exit, 0) << Late.Err;
  // The single line is about record 1. Record 2 already has the status that the late copy repeats.
  ASSERT_EQ(LinesOf(Late.Out).size(), 1u) << Late.Out;
  EXPECT_TRUE(Contains(fw::Utf8ToCp1252(Late.Out),
                       "Beleg 1: die R\xFC"
                       "ckmeldung gilt der Ausgabe " +
                           First.MsgId()))
      << Late.Out;
  EXPECT_TRUE(Contains(fw::Utf8ToCp1252(Late.Out), "erneut ausgegeben und bleibt unver\xE4ndert")) << Late.Out;
  EXPECT_EQ(Row(1).at("Gebucht"), "1");

  // The whole first message rejected: its other record is open again, the one sent since is not.
  const TProcessResult Group = Answer(First.StatusReport({}, {"RJCT", "FF01"}));
  EXPECT_EQ(Group.Exit, 0) << Group.Out << Group.Err;
  // A status for the whole message applies to each record whose latest file is that message.
  // Record 2 was accepted before and is now rejected and open; record 1 belongs to the second file
  // and keeps its mark and its old reason.
  EXPECT_EQ(Row(2).at("Status"), "abgelehnt");
  EXPECT_EQ(Row(2).at("Grund"), "FF01 Dateiformat ung\xFCltig");
  EXPECT_EQ(Row(2).at("Gebucht"), "0");
  EXPECT_EQ(Row(1).at("Gebucht"), "1");
  EXPECT_EQ(Row(1).at("Grund"), "AM04 Deckung unzureichend");

  // The answer to the second file is the record's.
  const TProcessResult Accepted = Answer(Second.StatusReport({{"ACCP"}}));
  EXPECT_EQ(Accepted.Exit, 0) << Accepted.Out << Accepted.Err;
  EXPECT_EQ(Row(1).at("Status"), "angenommen");
  // The new status replaces the old one completely; a reason left over from the earlier rejection
  // would contradict it.
  EXPECT_EQ(Row(1).at("Grund"), "");
  EXPECT_EQ(Row(1).at("Gebucht"), "1");
}

// Since MandatsID also serves as the reference, the shared mandate makes the ids of all three
// payments equal. The amounts are then 10.50, 10.50 and 30.50 euro, so the third can be recognised
// and the first two cannot.
TEST_P(BankAnswers, AlikePaymentsAreToldApartByAmountOrIdsAndOtherwiseNotGuessed) {
  AddRecords(3);
  // Three debits of one mandate; the first two of the same amount.
  Db->Exec("UPDATE BELEGE SET MandatsID = 'MANDAT-1'");
  Db->Exec("UPDATE BELEGE SET Betrag = 10.5 WHERE ID = 2");
  const TBankSimulator Bank(Upload("basis"));
  ASSERT_EQ(Bank.Payments().size(), 3u);
  // The position has to be searched by amount, as IndexOf would find the first of three equal ids.
  size_t Third = 0;
  for (size_t I = 0; I < Bank.Payments().size(); ++I)
    if (Bank.Payments()[I].Amount == "30.50") Third = I;
  // The ids of the file name the block, not the payment: the amount tells the third apart.
  std::string Statement = Bank.Statement({{Third, "MD06"}});
  TProcessResult R = Answer(Statement);
  EXPECT_EQ(R.Exit, 0) << R.Out << R.Err;
  EXPECT_EQ(Row(3).at("Status"), kReturned);
  EXPECT_EQ(Row(1).at("Status"), "");

  // The same return of one of the first two cannot be placed.
  R = Answer(Bank.Statement({{Third == 0 ? 1u : 0u, "MD06"}}));
  // The position chosen is any other than Third: 1 when Third is 0, else 0. The reading ends with
  // exit code 3, names both candidates as "(1, 2)" and writes to neither, since a wrong guess
  // would mark a paid debit as returned.
  EXPECT_EQ(R.Exit, 3) << R.Out << R.Err;
  EXPECT_TRUE(Contains(fw::Utf8ToCp1252(R.Out), "(1, 2)")) << R.Out;
  EXPECT_EQ(Row(1).at("Status"), "");
  EXPECT_EQ(Row(2).at("Status"), "");
}

// Exit code 3 means that the answer was read and applied, but that some entry found no record. It
// is kept apart from exit code 1, where nothing is written.
TEST_P(BankAnswers, EntriesWithoutARecordAreNamedAndEndWithExitCode3) {
  AddRecords(3);
  const TBankSimulator Bank(Upload("ueberweisung"));
  // Deleted after the upload, so the bank still answers a payment whose record is gone.
  Db->Exec("DELETE FROM BELEGE WHERE ID = 3");
  const TProcessResult R =
      Answer(Bank.StatusReport(ByReference(Bank, {{"REF-1", {"RJCT", "AC01"}}, {"REF-3", {"RJCT", "AC01"}}})));
  EXPECT_EQ(R.Exit, 3) << R.Out << R.Err;
  const std::string Out = fw::Utf8ToCp1252(R.Out);
  EXPECT_EQ(LinesOf(Out).size(), 2u) << R.Out;
  EXPECT_TRUE(Contains(Out, "Beleg 1 (Kunde 1): abgelehnt, AC01 IBAN fehlerhaft")) << R.Out;
  EXPECT_TRUE(Contains(Out, "Nicht zugeordnet (Zeile ")) << R.Out;
  EXPECT_TRUE(Contains(Out, "Zahlung \"REF-3\"")) << R.Out;
  EXPECT_EQ(Row(1).at("Status"), "abgelehnt") << "was zugeordnet ist, wird geschrieben";

  // A file of another database: nothing matches.
  std::string Foreign = Bank.StatusReport({{"RJCT", "AC04"}, {"RJCT", "AC04"}});
  for (size_t P = Foreign.find("REF-"); P != std::string::npos; P = Foreign.find("REF-", P))
    Foreign.replace(P, 4, "XYZ-");
  // The message id is made foreign as well, so that neither it nor the references lead to a record
  // here. The search includes the opening tag because the report's own id is "STS-" followed by
  // the same message id and would be hit first.
  const std::string MsgId = "<OrgnlMsgId>" + Bank.MsgId() + "<";
  const size_t At = Foreign.find(MsgId);
  // replace() with npos would throw; this gives a clear failure instead.
  ASSERT_NE(At, std::string::npos);
  Foreign.replace(At, MsgId.size(), "<OrgnlMsgId>FREMD-1<");
  const TProcessResult F = Answer(Foreign);
  EXPECT_EQ(F.Exit, 3) << F.Out << F.Err;
  for (const std::string& L : LinesOf(F.Out)) EXPECT_TRUE(Contains(L, "Nicht zugeordnet")) << L;
}

// A reading is applied as a whole or not at all. The test blocks the update of one record and
// checks that the records changed before it are back in their former state.
TEST_P(BankAnswers, AnErrorOfTheDatabaseLeavesEveryRecordAsItWas) {
  AddRecords(3);
  const TBankSimulator Bank(Upload("ueberweisung"));
  // The record the bank names last cannot be opened again, after the others are.
  const std::string Last = Bank.Payments().back().EndToEndId;
  // The blocked record must be the last one named, or the error would come before anything was
  // written and prove nothing about undoing. MySQL gets a CHECK constraint, which the table meets
  // at this moment because the upload set Gebucht to 1 in each row; SQLite gets a trigger that
  // aborts updates of that record. Both bear the name that is looked for in the error message.
  if (MySql())
    Db->Exec("ALTER TABLE BELEGE ADD CONSTRAINT belege_gesperrt CHECK (MandatsID <> '" + Last + "' OR Gebucht = 1)");
  else
    Db->Provider().Execute("CREATE TRIGGER belege_gesperrt BEFORE UPDATE ON BELEGE WHEN NEW.MandatsID = '" + Last +
                               "' BEGIN SELECT RAISE(ABORT, 'belege_gesperrt'); END",
                           {});
  const TProcessResult R = Answer(Bank.StatusReport(
      ByReference(Bank, {{"REF-1", {"RJCT", "AC01"}}, {"REF-2", {"RJCT", "AC01"}}, {"REF-3", {"RJCT", "AC01"}}})));
  EXPECT_EQ(R.Exit, 1) << R.Out;
  // No line may be printed for records 1 and 2, whose changes were undone.
  EXPECT_EQ(R.Out, "");
  EXPECT_TRUE(Contains(fw::Utf8ToCp1252(R.Err), "ist nicht eingelesen, die Datenbank bleibt unver\xE4ndert")) << R.Err;
  EXPECT_TRUE(Contains(R.Err, "belege_gesperrt")) << R.Err;
  for (long long Id : {1, 2, 3})
    EXPECT_EQ(Db->Scalar("SELECT Gebucht FROM BELEGE WHERE ID = " + std::to_string(Id)).AsBool(), true) << Id;
  // The columns this reading added are gone again.
  EXPECT_THROW(Db->Query("SELECT Status FROM BELEGE"), fw::Exception);
  // In MySQL an ALTER TABLE commits implicitly, so rolling back the transaction would not remove
  // added columns there; the check has to hold on both databases.
  EXPECT_THROW(Db->Query("SELECT Name_Bank FROM BELEGE"), fw::Exception);

  // Columns that were there before stay, with what they held.
  Db->Exec("ALTER TABLE BELEGE ADD Status VARCHAR(30)");
  // Now Status exists before the reading, with a value in the first record, while the other answer
  // columns are still missing. The failing second attempt must tell the two apart: Grund
  // disappears again, Status stays with "angenommen".
  const std::string First = Bank.Payments().front().EndToEndId;
  Db->Exec("UPDATE BELEGE SET Status = 'angenommen' WHERE MandatsID = '" + First + "'");
  const TProcessResult Again = Answer(Bank.StatusReport(
      ByReference(Bank, {{"REF-1", {"RJCT", "AC01"}}, {"REF-2", {"RJCT", "AC01"}}, {"REF-3", {"RJCT", "AC01"}}})));
  EXPECT_EQ(Again.Exit, 1) << Again.Out;
  EXPECT_EQ(Db->Scalar("SELECT Status FROM BELEGE WHERE MandatsID = '" + First + "'").AsString(), "angenommen");
  EXPECT_THROW(Db->Query("SELECT Grund FROM BELEGE"), fw::Exception);
}

TEST_P(BankAnswers, AReportNamingEtcPasswdAsAnEntityChangesNothingAndShowsNothingOfIt) {
  AddRecords(2);
  const TBankSimulator Bank(Upload("ueberweisung"));
  std::string Report = Bank.StatusReport(ByReference(Bank, {{"REF-1", {"RVMC", "", "Name"}}}));
  const size_t Root = Report.find("<Document");
  ASSERT_NE(Root, std::string::npos);
  Report.insert(Root, "<!DOCTYPE Document [\n<!ENTITY xxe SYSTEM \"file:///etc/passwd\">\n]>\n");
  const size_t Name = Report.find(">Name<");
  ASSERT_NE(Name, std::string::npos);
  // Name + 1 skips the ">" that was searched along with the text, and 4 is the length of "Name".
  // The reference now stands where the reader expects the payee's name.
  Report.replace(Name + 1, 4, "&xxe;");

  // With --namen-uebernehmen a replaced reference would end up in the Name column, so the test
  // covers the path by which the content could get into the database.
  const TProcessResult R = Answer(Report, {"--namen-uebernehmen"});
  EXPECT_EQ(R.Exit, 1);
  EXPECT_EQ(R.Out, "");
  EXPECT_TRUE(Contains(R.Err, "Zeile 2")) << R.Err;
  // Two pieces of text that a passwd file usually contains; neither may appear in the message.
  EXPECT_FALSE(Contains(R.Err, "root:")) << R.Err;
  EXPECT_FALSE(Contains(R.Err, "/bin/")) << R.Err;
  // Not even the columns of the answers are there.
  EXPECT_THROW(Db->Query("SELECT Status FROM BELEGE"), fw::Exception);
  EXPECT_EQ(Db->Scalar("SELECT Name FROM BELEGE WHERE ID = 1").AsString(), "Kunde 1");
}

// Exit code 2 is a wrong call, here a missing --verbindung. Exit code 1 is a proper call with a
// file that cannot be read: an empty one, then one of an older version, which the message names.
TEST_P(BankAnswers, WrongCallsAndOtherVersionsAreGermanErrors) {
  AddRecords(1);
  const TProcessResult NoDb = Tool({"rueckmeldung", Folder.Path() + "a.xml"});
  EXPECT_EQ(NoDb.Exit, 2);
  const TProcessResult Missing = Answer("");
  EXPECT_EQ(Missing.Exit, 1);
  const TProcessResult Old = Answer(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
      "xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.03\"><CstmrPmtStsRpt/></Document>");
  EXPECT_EQ(Old.Exit, 1);
  EXPECT_TRUE(Contains(Old.Err, "pain.002.001.03")) << Old.Err;
  EXPECT_THROW(Db->Query("SELECT Status FROM BELEGE"), fw::Exception);
}

// Runs each TEST_P above once for every kind of database, with the kind in the name of the test.
INSTANTIATE_TEST_SUITE_P(Db, BankAnswers, nvx_test::AllDbKinds, nvx_test::DbKindName);

}  // namespace
