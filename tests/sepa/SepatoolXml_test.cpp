// sepatool beispieldatenbank and sepatool xml, run as processes on a fresh sample database.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "framework/db/Field.h"
#include "sepa/SepaDates.h"
#include "tests/support/BankData.h"
#include "tests/support/DbTest.h"
#include "tests/support/Schemas.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/XmlElements.h"

namespace {

using nvx_test::Elements;

// Outcome of one process run. Each run writes to the same files in its folder, so the texts are
// copied in here, and a case can compare several runs after the later ones have replaced those
// files.
struct TRun {
  // -1 stands for a process that did not end by a normal exit. No case expects that value, so a
  // crash fails the check on the exit code.
  int Rc = -1;
  std::string Out, Err;  // bytes as written (stderr is UTF-8)
};

// Wraps S in single quotes so that the shell takes each of its bytes literally. A quote inside
// closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'. An empty S
// gives '', so an empty argument still reaches the program as an argument of its own, which the
// cases with an empty --ausgabe or --datenbank need.
std::string Quote(const std::string& S) {
  std::string Q = "'";
  for (char C : S) {
    if (C == '\'')
      Q += "'\\''";
    else
      Q += C;
  }
  Q += '\'';
  return Q;
}

// Runs sepatool with Args; stdout and stderr go to files of the folder (stdout to StdoutPath
// when one is given).
TRun Sepatool(const std::string& Folder, const std::vector<std::string>& Args, const std::string& StdoutPath = "") {
  std::string Cmd = Quote(NVX_SEPATOOL);
  for (const std::string& A : Args) {
    Cmd += ' ';
    Cmd += Quote(A);
  }
  // The names are appended directly to Folder, so it must end with a slash.
  const std::string OutFile = StdoutPath.empty() ? Folder + "out.bin" : StdoutPath, ErrFile = Folder + "err.txt";
  Cmd += " >";
  Cmd += Quote(OutFile);
  Cmd += " 2>";
  Cmd += Quote(ErrFile);
  // std::system returns only when the shell and the program in it are done, so both files are
  // complete when they are read below.
  const int Status = std::system(Cmd.c_str());
  TRun R;
  // std::system returns a wait status, not the exit code itself. The macros take the code out of
  // it, and an end by a signal becomes -1.
  R.Rc = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  // A given StdoutPath is not read back, so Out stays empty for such runs. Reading /dev/full would
  // never come to an end, as it delivers zeros without limit.
  if (StdoutPath.empty()) R.Out = fw::ReadFileBytes(OutFile);
  R.Err = fw::ReadFileBytes(ErrFile);
  return R;
}

// Empty when valid against the installed schema; the 2019 schemas unless Format is 2009.
std::string SchemaErrors(const std::string& Xml, bool DirectDebit, int Format = 2019) {
  // Two choices lead to one of four schemas: the kind picks pain.001 for transfers or pain.008 for
  // debits, and Format picks the variant. A debit in 2009 gives pain.008.002.02, for example; a
  // Format other than 2009 counts as 2019.
  const std::string File = nvx_test::SchemaFile(Format == 2009 ? (DirectDebit ? "pain.008.002.02" : "pain.001.002.03")
                                                               : (DirectDebit ? "pain.008.001.08" : "pain.001.001.09"));
  // The document is parsed from memory without network access. Parse errors are not printed, as
  // the null result below already tells of them.
  xmlDocPtr Doc = xmlReadMemory(Xml.data(), static_cast<int>(Xml.size()), "doc.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // Nothing but the failed document has been requested up to here, so this early return leaves
  // nothing to free.
  if (Doc == nullptr) return "nicht wohlgeformt";
  xmlSchemaParserCtxtPtr PCtx = xmlSchemaNewParserCtxt(File.c_str());
  xmlSchemaPtr Schema = xmlSchemaParse(PCtx);
  std::string Errors;
  // A schema that cannot be loaded yields an error text. Otherwise a document that was not checked
  // at all would look like a valid one, since empty means valid.
  if (Schema == nullptr) {
    Errors = "Schema nicht lesbar";
  } else {
    xmlSchemaValidCtxtPtr VCtx = xmlSchemaNewValidCtxt(Schema);
    xmlSchemaSetValidErrors(VCtx, nullptr, nullptr, nullptr);
    // Zero is the only result that means valid. A positive number is a validation error and a
    // negative one a failure inside the library; both are reported as invalid.
    if (xmlSchemaValidateDoc(VCtx, Doc) != 0) Errors = "ung\xC3\xBCltig";
    // The validation context refers to the schema, so it is freed first.
    xmlSchemaFreeValidCtxt(VCtx);
    xmlSchemaFree(Schema);
  }
  // The parser context and the document exist in both branches, so they are freed here and not
  // inside the else.
  xmlSchemaFreeParserCtxt(PCtx);
  xmlFreeDoc(Doc);
  return Errors;
}

// Fixture in which every case gets a folder and a sample database of its own, because GoogleTest
// builds a new object for each test. A case may therefore change or drop tables without touching
// the others. Run starts the tool on that folder, while Exec, SetTermin and Column reach into the
// same database file from the test process between the runs.
class SepatoolXml : public ::testing::Test {
 protected:
  // The database is made by the tool's own command, so each case also depends on beispieldatenbank
  // working. When the assertion fails here, GoogleTest does not start the body of the test.
  void SetUp() override {
    Db = Folder.Path() + "bic.mdb";
    const TRun R = Sepatool(Folder.Path(), {"beispieldatenbank", Db});
    ASSERT_EQ(R.Rc, 0) << R.Err;
  }
  // Each call replaces out.bin and err.txt in Folder, and the returned TRun keeps its own copy of
  // what they held.
  TRun Run(std::vector<std::string> Args) { return Sepatool(Folder.Path(), Args); }
  // Changes the sample database for a case; Rows is the number of rows it must change.
  void Exec(const std::string& Sql, long long Rows = 1) {
    fw::TADOConnection C(nullptr);
    // The connection lives only for this call, so the test holds none of its own while the next
    // process works on the file.
    C.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Db);
    long long Affected = 0;
    C.Execute(Sql, Affected);
    // The count guards the preparation of a case: an UPDATE that matches no row would otherwise
    // let the case run on unchanged data. Statements that change the structure, such as ALTER
    // TABLE, are passed with Rows = 0. A failing assertion leaves only this helper; the test
    // itself goes on and is reported as failed.
    ASSERT_EQ(Affected, Rows) << Sql;
  }
  // Sets the requested date of the record Id (and no days from today).
  void SetTermin(int Id, fw::TDateTime Termin) {
    fw::TADOConnection C(nullptr);
    C.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Db);
    C.Open();
    fw::TADOCommand Set(nullptr);
    Set.SetConnection(&C);
    // Tage has to be 0 because a positive number of days takes precedence over Termin, and the
    // date set here would then have no effect. The date is bound as a parameter, so it needs no
    // text form that the database would have to understand.
    Set.SetCommandText("UPDATE BELEGE SET Termin = :Termin, Tage = 0 WHERE ID = :ID");
    Set.Parameters.ParamByName("Termin").SetAsDateTime(Termin);
    Set.Parameters.ParamByName("ID").SetAsInteger(Id);
    long long Affected = 0;
    Set.Execute(Affected);
    ASSERT_EQ(Affected, 1);
  }
  // Column values of BELEGE by ID.
  std::map<int, std::string> Column(const std::string& Name) {
    // Values are compared as text: the cases expect "Wahr" and "Falsch" for booleans and an empty
    // string for a value that is not set. Each call reads the table anew, so a map taken before a
    // run does not show what the run changed.
    fw::TADODataSet T(nullptr);
    T.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Db);
    T.SetCommandText("SELECT * FROM BELEGE");
    T.Open();
    std::map<int, std::string> Values;
    for (; !T.Eof(); T.Next())
      Values[static_cast<int>(T.FieldByName("ID")->AsInteger())] = T.FieldByName(Name)->AsString();
    return Values;
  }
  // Files of the test's folder, without the ones the runs leave.
  std::vector<std::string> Files(const std::string& Dir = "") {
    // The two names left out are the files Sepatool redirects to. What remains is what the
    // commands themselves created, so a temporary file left behind shows up in the list.
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(Dir.empty() ? Folder.Path() : Dir)) {
      const std::string N = E.path().filename();
      if (N != "out.bin" && N != "err.txt") Names.push_back(N);
    }
    // A directory is listed in no particular order; sorting lets the cases compare with a fixed
    // list.
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  nvx_test::TTempFolder Folder;
  std::string Db;
};

// SetUp has already created Db, so the same call now meets an existing file. The comparison of all
// bytes also catches a run that reports the error but has touched the file before.
TEST_F(SepatoolXml, SampleDatabaseIsNotOverwritten) {
  const std::string Before = fw::ReadFileBytes(Db);
  const TRun R = Run({"beispieldatenbank", Db});
  EXPECT_EQ(R.Rc, 1);
  EXPECT_NE(R.Err.find("gibt es schon"), std::string::npos) << R.Err;
  EXPECT_EQ(fw::ReadFileBytes(Db), Before);
}

TEST_F(SepatoolXml, SampleTablesHoldPaymentsAndTheirBanks) {
  const TRun Transfers = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "ueberweisung"});
  const TRun Debits = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "basis"});
  ASSERT_EQ(Transfers.Rc, 0) << Transfers.Err;
  ASSERT_EQ(Debits.Rc, 0) << Debits.Err;
  // The first NbOfTxs is the one of the group header, the total of the document; those of the
  // payment blocks follow. Six transfers less the paid one make 5.
  EXPECT_EQ(Elements(Transfers.Out, "NbOfTxs").front(), "5") << "record 5 is paid";
  EXPECT_EQ(Elements(Debits.Out, "NbOfTxs").front(), "6");

  // Every bank of the payments is in BLZ with the BIC the payment names.
  fw::TADODataSet Blz(nullptr);
  Blz.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Db);
  Blz.SetCommandText("SELECT BLZ, BIC, Bezeichnung, Ort FROM BLZ");
  Blz.Open();
  // BIC by German bank code, to be looked up with the code cut from each IBAN.
  std::map<std::string, std::string> Bics;
  for (; !Blz.Eof(); Blz.Next()) {
    EXPECT_FALSE(Blz.FieldByName("Bezeichnung")->AsString().empty());
    EXPECT_FALSE(Blz.FieldByName("Ort")->AsString().empty());
    Bics[Blz.FieldByName("BLZ")->AsString()] = Blz.FieldByName("BIC")->AsString();
  }
  // The sender's IBAN and BIC in each block, then BIC and IBAN of each payment.
  std::vector<std::string> Ibans = Elements(Transfers.Out, "IBAN"), PaymentBics = Elements(Transfers.Out, "BICFI");
  // Both lists get the debits after the transfers, so an index still means the same account in
  // Ibans and PaymentBics.
  for (const std::string& I : Elements(Debits.Out, "IBAN")) Ibans.push_back(I);
  for (const std::string& B : Elements(Debits.Out, "BICFI")) PaymentBics.push_back(B);
  // 5 transfers and 6 debits make 11 accounts, and each of the two documents has at least one
  // block with its sender's account, which makes 13.
  ASSERT_GE(Ibans.size(), 13u);
  // The pairs are matched by position only. One account without a BIC would shift all pairs after
  // it, so the sizes must agree before the loop.
  ASSERT_EQ(PaymentBics.size(), Ibans.size());
  for (size_t I = 0; I < Ibans.size(); ++I) {
    if (Ibans[I].compare(0, 2, "DE") != 0) continue;  // BLZ holds German bank codes
    // A German IBAN has the country code, two check digits and then eight digits of bank code:
    // DE09120300000007654338 gives 12030000.
    const std::string BankCode = Ibans[I].substr(4, 8);
    // This is asserted before the lookup, since operator[] would add an unknown code with an empty
    // BIC.
    ASSERT_TRUE(Bics.count(BankCode)) << BankCode;
    EXPECT_EQ(Bics[BankCode], PaymentBics[I]) << BankCode;
  }
}

TEST_F(SepatoolXml, OneTransferAsTheWindowWritesIt) {
  const TRun R = Run({"xml", "--datenbank", Db, "--id", "1"});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  // The whole of stderr is compared, so any further notice or warning fails the case. The literals
  // are split because a hex escape takes in all hex digits that follow it: without the break the b
  // of "berweisung" would belong to the escape.
  EXPECT_EQ(R.Err, nvx_test::LibraryAgeHint() +
                       "Hinweis: Einzel\xC3\xBC"
                       "berweisung: die Bank pr\xC3\xBC"
                       "ft den Empf\xC3\xA4ngernamen\n");
  // The next line subtracts 11, the length of the closing tag, from the size. On shorter output
  // the unsigned result would wrap around and substr would throw.
  ASSERT_GE(R.Out.size(), 11u);
  EXPECT_EQ(R.Out.substr(R.Out.size() - 11), "</Document>") << "byte for byte, no line end added";
  // One count comes from the group header and one from the only payment block.
  EXPECT_EQ(Elements(R.Out, "NbOfTxs"), std::vector<std::string>(2, "1"));
  EXPECT_EQ(Elements(R.Out, "BtchBookg"), std::vector<std::string>{"false"});
  // Names come in document order: the initiating party in the header, the sender in the block,
  // then the recipient. Index 2 is therefore the recipient.
  EXPECT_EQ(Elements(R.Out, "Nm")[0], "TSV Blau-Weiss Koeln e.V.");
  EXPECT_EQ(Elements(R.Out, "Nm")[2], "Stadtwerke Koeln GmbH");
  EXPECT_EQ(Elements(R.Out, "Ustrd"), std::vector<std::string>{" Rechnung 2014-0311 Kundennr. 4711"});
  EXPECT_NE(R.Out.find("xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.09\""), std::string::npos)
      << "the format banks take is the default";
  EXPECT_EQ(SchemaErrors(R.Out, false), "");
}

// The German banks' letters: the umlauts stay in names, as UTF-8 in the file.
TEST_F(SepatoolXml, TheGermanCharacterSetKeepsUmlautsInNames) {
  const std::string File = Folder.Path() + "dk.xml";
  const TRun R = Run({"xml", "--datenbank", Db, "--id", "1", "--zeichensatz", "dk", "--ausgabe", File});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  const std::string Xml = fw::ReadFileBytes(File);
  // The same two names as in the case before, which expects them as "Koeln" in the default
  // character set. Here the two-byte UTF-8 letters must remain.
  EXPECT_EQ(Elements(Xml, "Nm")[0], "TSV Blau-Wei\xC3\x9F K\xC3\xB6ln e.V.");
  EXPECT_EQ(Elements(Xml, "Nm")[2], "Stadtwerke K\xC3\xB6ln GmbH");
  EXPECT_EQ(SchemaErrors(Xml, false), "");
}

TEST_F(SepatoolXml, InstantTransfersAndBatchBooking) {
  const TRun Inst = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "ueberweisung", "--echtzeit",
                         "--sammelbuchung", "bank"});
  ASSERT_EQ(Inst.Rc, 0) << Inst.Err;
  const size_t Blocks = Elements(Inst.Out, "PmtInf").size();
  // With a single block the next check could not tell one LclInstrm per block from one per
  // document.
  ASSERT_GT(Blocks, 1u);
  const std::vector<std::string> Instruments = Elements(Inst.Out, "LclInstrm");
  EXPECT_EQ(Instruments.size(), Blocks);
  // Elements is applied to the content of each LclInstrm, so a Cd from elsewhere in the document
  // does not count.
  for (const std::string& I : Instruments) EXPECT_EQ(Elements(I, "Cd"), std::vector<std::string>{"INST"});
  // With the value bank the element is left out altogether, which leaves the choice to the bank.
  // That differs from false, which is what is written without the option.
  EXPECT_EQ(Elements(Inst.Out, "BtchBookg"), std::vector<std::string>{});
  EXPECT_EQ(SchemaErrors(Inst.Out, false), "");

  // Two or more transfers in one block: one sender, one date.
  Exec(
      "UPDATE BELEGE SET Name2 = (SELECT Name2 FROM BELEGE WHERE ID = 1), IBAN2 = (SELECT IBAN2 FROM BELEGE WHERE ID "
      "= 1), BIC2 = (SELECT BIC2 FROM BELEGE WHERE ID = 1), Termin = (SELECT Termin FROM BELEGE WHERE ID = 1), Tage = "
      "(SELECT Tage FROM BELEGE WHERE ID = 1) WHERE Belegart = 'U'",
      6);
  // All six transfers now share sender and date with record 1, record 1 being set to its own
  // values. The five open ones can therefore stand in one block, and only a block with several
  // payments makes batch booking meaningful.
  const TRun Batch =
      Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "ueberweisung", "--sammelbuchung", "ja"});
  ASSERT_EQ(Batch.Rc, 0) << Batch.Err;
  EXPECT_EQ(Batch.Out.find("<LclInstrm>"), std::string::npos);
  const std::vector<std::string> Booked = Elements(Batch.Out, "BtchBookg");
  // One block with true is enough here, as the check does not depend on how many blocks there are.
  EXPECT_NE(std::find(Booked.begin(), Booked.end(), "true"), Booked.end());
  const TRun Plain = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "ueberweisung"});
  // The same records without the option must give as many blocks, each with false. The option
  // changes the booking and not the grouping.
  EXPECT_EQ(Elements(Plain.Out, "BtchBookg"), std::vector<std::string>(Booked.size(), "false"));
}

// The sample's Swiss debtor: both parties with their addresses; without its town the bank would
// refuse the debit.
TEST_F(SepatoolXml, TheSwissDebtorHasItsAddress) {
  const TRun R = Run({"xml", "--datenbank", Db, "--id", "11", "--art", "basis"});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  // The order is that of the document: the creditor of the block first, then the debtor of the
  // payment.
  EXPECT_EQ(Elements(R.Out, "TwnNm"), (std::vector<std::string>{"Koeln", "Basel"}));
  EXPECT_EQ(Elements(R.Out, "Ctry"), (std::vector<std::string>{"DE", "CH"}));
  EXPECT_EQ(Elements(R.Out, "StrtNm"), (std::vector<std::string>{"Am Sportpark", "Freie Strasse"}));
  EXPECT_EQ(SchemaErrors(R.Out, true), "");

  // Without the town the debtor's address is incomplete. The run still writes a document that
  // passes the schema, with only the creditor's town in it, so the finding is a warning with exit
  // code 3 and not a refusal.
  Exec("UPDATE BELEGE SET Ort = NULL WHERE ID = 11");
  const TRun Without = Run({"xml", "--datenbank", Db, "--id", "11", "--art", "basis"});
  EXPECT_EQ(Without.Rc, 3);
  EXPECT_NE(Without.Err.find("Beleg 11: das Konto liegt in CH"), std::string::npos) << Without.Err;
  EXPECT_NE(Without.Err.find("Beleg 11: die Anschrift hat keinen Ort"), std::string::npos) << Without.Err;
  EXPECT_EQ(Elements(Without.Out, "TwnNm"), std::vector<std::string>{"Koeln"});
  EXPECT_EQ(SchemaErrors(Without.Out, true), "");
}

// A table with the amendment columns: the debit carries the change once, and marking the run
// executed makes the amended mandate the current one.
TEST_F(SepatoolXml, MandateAmendmentIsSentOnceAndThenCleared) {
  for (const char* Column :
       {"MandatsID_alt VARCHAR(35)", "GlaeubigerID_alt VARCHAR(35)", "IBAN_alt VARCHAR(34)", "Bankwechsel YESNO"})
    Exec(std::string("ALTER TABLE BELEGE ADD COLUMN ") + Column, 0);
  // Record 8 gets a former mandate and a change of bank, and is the one written below. Record 9
  // gets a former account but stays out of the run, to show that only written records are cleared.
  Exec("UPDATE BELEGE SET MandatsID_alt = 'MANDAT-0815', Bankwechsel = 1 WHERE ID = 8");
  Exec("UPDATE BELEGE SET IBAN_alt = 'DE89370400440532013000' WHERE ID = 9");
  const std::string File = Folder.Path() + "lastschrift.xml";
  const TRun R = Run({"xml", "--datenbank", Db, "--id", "8", "--art", "basis", "--ausgabe", File, "--markieren"});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  const std::string Xml = fw::ReadFileBytes(File);
  EXPECT_EQ(Elements(Xml, "AmdmntInd"), std::vector<std::string>{"true"});
  EXPECT_EQ(Elements(Xml, "OrgnlMndtId"), std::vector<std::string>{"MANDAT-0815"});
  // The set Bankwechsel appears as the identification SMNDA, while the former mandate has an
  // element of its own, OrgnlMndtId.
  EXPECT_NE(Xml.find("<Id>SMNDA</Id>"), std::string::npos);
  EXPECT_EQ(SchemaErrors(Xml, true), "");

  // The amendment columns are emptied together with the marking. If they kept their values, the
  // next collection would announce the same change again.
  EXPECT_EQ(Column("MandatsID_alt")[8], "");
  EXPECT_EQ(Column("Bankwechsel")[8], "Falsch");
  EXPECT_EQ(Column("IBAN_alt")[9], "DE89370400440532013000") << "not in the run";
  // The change of record 9 has survived the run for record 8 and is now sent with its own debit.
  const TRun Next = Run({"xml", "--datenbank", Db, "--id", "9", "--art", "basis"});
  EXPECT_EQ(Elements(Next.Out, "OrgnlDbtrAcct").size(), 1u) << Next.Err;
}

TEST_F(SepatoolXml, DirectDebitsOfBothSchemes) {
  // Both runs use record 8, so the scheme must come from --art. Sequence type, mandate, signature
  // date and creditor id have to be the same under both.
  constexpr struct {
    const char* Art;
    const char* Instrument;
  } kCases[] = {{"basis", "CORE"}, {"b2b", "B2B"}};
  for (const auto& C : kCases) {
    const TRun R = Run({"xml", "--datenbank", Db, "--id", "8", "--art", C.Art});
    ASSERT_EQ(R.Rc, 0) << C.Art << R.Err;
    EXPECT_NE(R.Out.find(std::string("<Cd>") + C.Instrument + "</Cd>"), std::string::npos) << C.Art;
    EXPECT_EQ(Elements(R.Out, "SeqTp"), std::vector<std::string>{"RCUR"});
    EXPECT_EQ(Elements(R.Out, "MndtId"), std::vector<std::string>{"MANDAT-1002"});
    EXPECT_EQ(Elements(R.Out, "DtOfSgntr"), std::vector<std::string>{"2012-01-10"});
    EXPECT_NE(R.Out.find("<Id>DE98ZZZ09999999999</Id>"), std::string::npos) << C.Art;
    const std::string Errors = SchemaErrors(R.Out, true);
    if (Errors != "-") {
      EXPECT_EQ(Errors, "") << C.Art;
    }
  }
}

TEST_F(SepatoolXml, AllRecordsWithTheFileOption) {
  // The payment reference of a record is taken from MandatsID, for transfers too. Emptying it
  // leaves record 5 without one, which the two formats handle differently below.
  Exec("UPDATE BELEGE SET MandatsID = '' WHERE ID = 5");
  const std::string File = Folder.Path() + "alle.xml";
  for (const char* Format : {"2019", "2009"}) {
    const TRun R =
        Run({"xml", "--datenbank", Db, "--alle", "--art", "ueberweisung", "--ausgabe", File, "--format", Format});
    // --alle without --nur-offene takes in the paid record 5, which is a warning and thus exit
    // code 3. The debits left out are only mentioned.
    ASSERT_EQ(R.Rc, 3) << R.Err;
    EXPECT_NE(R.Err.find("Beleg 5: der Beleg ist schon als ausgef\xC3\xBChrt markiert"), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("6 Lastschriften (Belegart L) sind nicht dabei."), std::string::npos) << R.Err;
    EXPECT_EQ(R.Out, "") << "the document goes to the file only";
    const std::string Xml = fw::ReadFileBytes(File);
    std::vector<std::string> Refs = Elements(Xml, "EndToEndId");
    // Both passes write to the same file, so on the second pass this also shows that the document
    // of the first was replaced.
    ASSERT_EQ(Refs.size(), 6u);
    // Record 5 has no reference: the 2019 document names it by the message id and its ID.
    if (std::string(Format) == "2009") {
      EXPECT_EQ(std::count(Refs.begin(), Refs.end(), "NOTPROVIDED"), 1);
    } else {
      EXPECT_EQ(std::count(Refs.begin(), Refs.end(), "NOTPROVIDED"), 0);
      const std::string MsgId = Elements(Xml, "MsgId").at(0);
      // The reference is built from the message id, a hyphen and the record's ID, which makes it
      // traceable to one record in one document. It can only be compared with the id read from
      // this very document.
      EXPECT_EQ(std::count(Refs.begin(), Refs.end(), MsgId + "-5"), 1) << MsgId;
    }
    // The first CtrlSum is the header's total of all six transfers. It must not depend on the
    // format.
    EXPECT_EQ(Elements(Xml, "CtrlSum").front(), "8698.05");
    EXPECT_EQ(Elements(Xml, "NbOfTxs").front(), "6");
    const std::string Errors = SchemaErrors(Xml, false, std::stoi(Format));
    if (Errors != "-") {
      EXPECT_EQ(Errors, "") << Format;
    }
  }
  const TRun Old = Run({"xml", "--datenbank", Db, "--id", "1", "--format", "2009"});
  EXPECT_NE(Old.Out.find("xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.002.03\""), std::string::npos);
  EXPECT_EQ(Elements(Old.Out, "MsgId"), std::vector<std::string>{"1"}) << "the 2009 document keeps the record's ID";
  // A format the option does not know is a wrong call, hence 2 and not 1.
  EXPECT_EQ(Run({"xml", "--datenbank", Db, "--id", "1", "--format", "2015"}).Rc, 2);
}

// The debits of the sample database differ in sequence type and due date: each goes into the
// block of its own type and date, which is the date its record asks for.
TEST_F(SepatoolXml, OneBlockPerSequenceTypeAndDate) {
  const std::map<int, std::string> Art = Column("Lastschriftart"), Tage = Column("Tage"), Termin = Column("Termin"),
                                   Mandat = Column("MandatsID");
  // The document names mandates and not record IDs, so the mapping is turned round to find the
  // record behind each debit. This needs mandate ids that are unique in the sample.
  std::map<std::string, int> IdOfMandate;
  for (const auto& [Id, M] : Mandat) IdOfMandate[M] = Id;
  const fw::TDateTime Today = fw::Date();
  for (const char* Format : {"2019", "2009"}) {
    const TRun R = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "basis", "--format", Format});
    ASSERT_EQ(R.Rc, 0) << R.Err;
    // Pairs of sequence type and date already met, such as "FRST 2014-03-03". A second insert of
    // the same pair returns false, which means that records belonging together were spread over
    // two blocks.
    std::set<std::string> Seen;
    int Count = 0;
    for (const std::string& Block : Elements(R.Out, "PmtInf")) {
      const std::string SeqTp = Elements(Block, "SeqTp").at(0);
      const std::string Date = Elements(Block, "ReqdColltnDt").at(0);
      EXPECT_TRUE(Seen.insert(SeqTp + " " + Date).second) << "two blocks for " << SeqTp << " " << Date;
      const std::vector<std::string> Mandates = Elements(Block, "MndtId");
      // The count written in a block must match the debits really in it.
      EXPECT_EQ(Elements(Block, "NbOfTxs").at(0), std::to_string(Mandates.size()));
      Count += static_cast<int>(Mandates.size());
      for (const std::string& M : Mandates) {
        // at() throws for a mandate that no record has, so an invented or altered id cannot pass
        // unnoticed.
        const int Id = IdOfMandate.at(M);
        EXPECT_EQ(Art.at(Id), SeqTp) << M;
        // Tage > 0: today plus that many days; else the Termin, but not before today.
        fw::TDateTime Due = Today;
        // Days win over a date: with Tage = 5 the debit is due today + 5 whatever Termin says.
        // With Tage = 0 a Termin of last week gives today, and one of next week stays as it is.
        if (std::stoi(Tage.at(Id)) > 0)
          Due = Today + std::stoi(Tage.at(Id));
        else if (!Termin.at(Id).empty())
          Due = std::max(Today, fw::StrToDateTime(Termin.at(Id)));
        EXPECT_EQ(Date, fw::FormatDateTime("yyyy-mm-dd", Due)) << M;
      }
    }
    // Summed over all blocks, so a debit that was lost or written twice while grouping is noticed.
    EXPECT_EQ(Count, 6) << Format;
    EXPECT_EQ(Elements(R.Out, "NbOfTxs").front(), "6");
    // There are only four sequence types, so five different pairs prove that the date splits
    // blocks as well.
    EXPECT_GE(Seen.size(), 5u) << "OOFF, FRST, RCUR and FNAL on several dates";
    const std::string Errors = SchemaErrors(R.Out, true, std::stoi(Format));
    if (Errors != "-") {
      EXPECT_EQ(Errors, "") << Format;
    }
  }
}

TEST_F(SepatoolXml, AnyConnectionString) {
  // --verbindung takes a complete connection string in place of the file name given with
  // --datenbank. The additional setting after the path must not become part of the file name.
  const TRun R =
      Run({"xml", "--verbindung", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Db + ";Persist Security Info=False",
           "--id", "3"});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  EXPECT_EQ(Elements(R.Out, "EndToEndId"), std::vector<std::string>{"SF-2014-01"});
}

TEST_F(SepatoolXml, SampleRecordsGiveDocumentsOfEveryKindWithoutWarnings) {
  for (const char* Art : {"ueberweisung", "basis", "b2b"}) {
    // The two debit runs read the same records, once for each scheme. All kinds must pass with
    // exit code 0, so the sample data may not contain anything the tool would warn about.
    const TRun R = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", Art});
    EXPECT_EQ(R.Rc, 0) << Art << "\n" << R.Err;
    EXPECT_EQ(R.Err.find("Warnung"), std::string::npos) << Art << "\n" << R.Err;
    // The hint must stand at the very beginning, hence position 0; an empty hint is found there
    // too.
    EXPECT_EQ(R.Err.find(nvx_test::LibraryAgeHint()), 0u) << Art << "\n" << R.Err;
    // Art is a char pointer, so it is turned into a string first: comparing it directly would
    // compare addresses and not the text.
    const std::string Errors = SchemaErrors(R.Out, std::string(Art) != "ueberweisung");
    if (Errors != "-") {
      EXPECT_EQ(Errors, "") << Art;
    }
  }
}

// A date the bank does not take is a warning that names the earliest one taken; with
// --termin-anpassen the document carries that one and the run says so.
TEST_F(SepatoolXml, DatesTheBankDoesNotTake) {
  const fw::TDateTime Today = fw::Date();
  // The search starts tomorrow, so the result lies 1 to 7 days ahead; on a Saturday it is the one
  // a week later. It is thus never in the past, which would lead to the other warning. Day 7 is
  // the Saturday, counting from Sunday as 1.
  fw::TDateTime Saturday = Today + 1;
  while (fw::DayOfWeek(Saturday) != 7) ++Saturday;
  SetTermin(1, Today - 3);
  SetTermin(8, Saturday);
  auto German = [](fw::TDateTime D) { return fw::FormatDateTime("dd.mm.yyyy", D); };
  auto Iso = [](fw::TDateTime D) { return fw::FormatDateTime("yyyy-mm-dd", D); };
  // The expected dates come from the same function the program's library offers, fed with the same
  // kind and dates. Fixed dates would hold only on some days, as weekends and bank holidays move
  // the result.
  const fw::TDateTime Earliest1 = nvx_SEPA::EarliestValidDate(nvx_SEPA::skUeberweisung, Today, Today);
  const fw::TDateTime Earliest8 = nvx_SEPA::EarliestValidDate(nvx_SEPA::skLastschriftBasis, Saturday, Today);

  const TRun Past = Run({"xml", "--datenbank", Db, "--id", "1"});
  EXPECT_EQ(Past.Rc, 3);
  EXPECT_NE(Past.Err.find("Warnung: Beleg 1: der Ausf\xC3\xBChrungstermin " + German(Today - 3) +
                          " liegt vor heute; fr\xC3\xBChestens m\xC3\xB6glich ist der " + German(Earliest1)),
            std::string::npos)
      << Past.Err;
  // Without --termin-anpassen the current format keeps the date of the record and leaves the
  // decision to the user, even though it lies three days back.
  EXPECT_EQ(Elements(Past.Out, "Dt"), std::vector<std::string>{Iso(Today - 3)}) << "written as asked";

  const TRun Old = Run({"xml", "--datenbank", Db, "--id", "1", "--format", "2009"});
  EXPECT_EQ(Old.Rc, 3);
  EXPECT_NE(Old.Err.find("das Format 2009 schreibt stattdessen den heutigen Tag"), std::string::npos) << Old.Err;
  // The older format cannot be left with a past date: it writes today, and the warning above says
  // so.
  EXPECT_EQ(Elements(Old.Out, "ReqdExctnDt"), std::vector<std::string>{Iso(Today)});

  const TRun Weekend = Run({"xml", "--datenbank", Db, "--id", "8", "--art", "basis"});
  EXPECT_EQ(Weekend.Rc, 3);
  EXPECT_NE(Weekend.Err.find("Warnung: Beleg 8: der F\xC3\xA4lligkeitstermin " + German(Saturday) +
                             " ist kein TARGET2-Gesch\xC3\xA4"
                             "ftstag (Samstag); fr\xC3\xBChestens m\xC3\xB6glich ist der " +
                             German(Earliest8)),
            std::string::npos)
      << Weekend.Err;

  for (const char* Format : {"2019", "2009"}) {
    // Once the date is moved, it is no longer a finding: the run ends with 0 and reports the shift
    // without the word Warnung, which would otherwise keep records from being marked.
    const TRun Moved = Run({"xml", "--datenbank", Db, "--id", "1", "--format", Format, "--termin-anpassen"});
    EXPECT_EQ(Moved.Rc, 0) << Moved.Err;
    EXPECT_NE(Moved.Err.find("sepatool xml: Beleg 1: Termin " + German(Today - 3) + " auf " + German(Earliest1) +
                             " verschoben"),
              std::string::npos)
        << Moved.Err;
    EXPECT_EQ(Moved.Err.find("Warnung"), std::string::npos) << Moved.Err;
    // Searched in the whole text because the formats hold the date in different elements, Dt in
    // 2019 and ReqdExctnDt in 2009.
    EXPECT_NE(Moved.Out.find(Iso(Earliest1)), std::string::npos) << Format;
  }
  const TRun Moved8 = Run({"xml", "--datenbank", Db, "--id", "8", "--art", "basis", "--termin-anpassen"});
  EXPECT_EQ(Moved8.Rc, 0) << Moved8.Err;
  // The Saturday is moved too, with the lead time of a debit and not that of a transfer.
  EXPECT_EQ(Elements(Moved8.Out, "ReqdColltnDt"), std::vector<std::string>{Iso(Earliest8)});
}

// The 2009 documents are written with their findings; a 2019 document whose values break its
// schema is not written at all, and the error names the element.
TEST_F(SepatoolXml, WarningsNameTheRecordAndStillWrite) {
  // All twelve records become debits, so the run with --art basis takes in every one of them. Each
  // statement after this one plants one different error in one record, and record 7 is left as it
  // is for comparison.
  Exec("UPDATE BELEGE SET Belegart = 'L'", 12);
  Exec("UPDATE BELEGE SET Lastschriftart = 'XXXX' WHERE ID = 2");
  Exec("UPDATE BELEGE SET BIC = 'BANK' WHERE ID = 3");
  Exec("UPDATE BELEGE SET Betrag = 0 WHERE ID = 4");
  Exec("UPDATE BELEGE SET MandatsID = '' WHERE ID = 5");
  Exec("UPDATE BELEGE SET Name = '' WHERE ID = 6");
  // Check digits of an IBAN lie between 02 and 98, so 00 can never be right. The creditor id given
  // to the runs below uses the same trick.
  Exec("UPDATE BELEGE SET IBAN = 'DE00370400440532013000' WHERE ID = 8");
  const TRun Current =
      Run({"xml", "--datenbank", Db, "--alle", "--art", "basis", "--glaeubiger-id", "DE00ZZZ09999999999"});
  EXPECT_EQ(Current.Rc, 1);
  EXPECT_EQ(Current.Out, "");
  EXPECT_NE(Current.Err.find("entspricht nicht dem Schema pain.008.001.08 und wird nicht geschrieben: Zeile "),
            std::string::npos)
      << Current.Err;
  // The empty name of record 6 breaks the schema, and the message gives the path of the element.
  // The current format checks the document before it writes, so stdout stays empty.
  EXPECT_NE(Current.Err.find("Element Nm (PmtInf/DrctDbtTxInf/Dbtr/Nm)"), std::string::npos) << Current.Err;

  // The same data in the older format: each finding is a warning, and the document still appears.
  const TRun R = Run({"xml", "--datenbank", Db, "--alle", "--art", "basis", "--glaeubiger-id", "DE00ZZZ09999999999",
                      "--format", "2009"});
  EXPECT_EQ(R.Rc, 3);
  for (const char* Line : {"Warnung: Beleg 1: die Gl\xC3\xA4ubiger-ID \"DE00ZZZ09999999999\" ist ung\xC3\xBCltig",
                           "Warnung: Beleg 2: die Lastschriftart \"XXXX\" ist nicht OOFF, FRST, RCUR oder FNAL",
                           "Warnung: Beleg 3: BIC \"BANK\" hat nicht die Form einer BIC (8 oder 11 Stellen)",
                           "Warnung: Beleg 4: der Betrag 0.00 ist nicht gr\xC3\xB6\xC3\x9F"
                           "er als 0",
                           "Warnung: Beleg 5: die Mandats-ID ist leer", "Warnung: Beleg 6: der Name ist leer",
                           "Warnung: Beleg 8: IBAN \"DE00370400440532013000\" ist ung\xC3\xBCltig"})
    EXPECT_NE(R.Err.find(Line), std::string::npos) << Line << "\n" << R.Err;
  // Record 7 has no error of its own. The wrong creditor id concerns the whole run, but is not
  // repeated for this record.
  EXPECT_EQ(R.Err.find("Beleg 7:"), std::string::npos) << R.Err;
  ASSERT_FALSE(Elements(R.Out, "NbOfTxs").empty()) << R.Err;
  // All twelve are there, including those with findings and the paid record 5.
  EXPECT_EQ(Elements(R.Out, "NbOfTxs").front(), "12") << "written all the same";

  // A transfer needs neither mandate nor sequence type.
  Exec("UPDATE BELEGE SET Gebucht = 0 WHERE ID = 5");
  // Record 2 still has the sequence type XXXX and record 5 an empty mandate. As transfers neither
  // matters, so both runs must end with 0. Record 5 was set to unpaid above, since a paid record
  // would bring a warning of its own.
  Exec("UPDATE BELEGE SET Belegart = 'U' WHERE ID IN (2, 5)", 2);
  for (const char* Id : {"2", "5"}) {
    const TRun T = Run({"xml", "--datenbank", Db, "--id", Id});
    EXPECT_EQ(T.Rc, 0) << Id << T.Err;
  }
}

// Texts whose digits pass the mod-97 arithmetic but that are no IBAN: a character outside A-Z and
// 0-9, letters as check digits. They are named, and no document banks take carries them.
TEST_F(SepatoolXml, TextsThatAreNoIbanAreNamedAndNotWrittenAsValid) {
  for (const std::string Iban : {"GB23NWBK6016133192681_", "DECZ370400440532013000"}) {
    // Only the IBAN of record 1 changes, which passes without warnings in the other cases, so the
    // result depends on this text alone.
    Exec("UPDATE BELEGE SET IBAN = '" + Iban + "' WHERE ID = 1");
    const std::string Named = "\"" + Iban +
                              "\" ist ung\xC3\xBC"
                              "ltig";
    // The same IBAN has two outcomes: the current format refuses the document with 1, the older
    // one writes it with 3. The record's value must be quoted in the message both times.
    const TRun Current = Run({"xml", "--datenbank", Db, "--id", "1"});
    EXPECT_EQ(Current.Rc, 1) << Current.Err;
    EXPECT_EQ(Current.Out, "");
    EXPECT_NE(Current.Err.find(Named), std::string::npos) << Current.Err;
    // A document of the older format is written all the same, with the warnings' exit code.
    const TRun Old = Run({"xml", "--datenbank", Db, "--id", "1", "--format", "2009"});
    EXPECT_EQ(Old.Rc, 3) << Old.Err;
    EXPECT_FALSE(Elements(Old.Out, "NbOfTxs").empty());
    EXPECT_NE(Old.Err.find(Named), std::string::npos) << Old.Err;
  }
}

// Each record is written as the kind its column Belegart holds.
TEST_F(SepatoolXml, EachRecordIsWrittenAsItsKind) {
  // One document holds either transfers or debits. With both kinds open and no --art the run
  // refuses and gives the numbers, rather than choosing for the user.
  const TRun Mixed = Run({"xml", "--datenbank", Db, "--alle"});
  EXPECT_EQ(Mixed.Rc, 1);
  EXPECT_EQ(Mixed.Out, "");
  EXPECT_NE(Mixed.Err.find("6 \xC3\x9C"
                           "berweisungen und 6 Lastschriften"),
            std::string::npos)
      << Mixed.Err;

  // For a single record its own kind is enough. A debit without --art is written in the CORE
  // scheme.
  const TRun Debit = Run({"xml", "--datenbank", Db, "--id", "8"});
  ASSERT_EQ(Debit.Rc, 0) << Debit.Err;
  EXPECT_NE(Debit.Out.find("<CstmrDrctDbtInitn>"), std::string::npos);
  EXPECT_NE(Debit.Out.find("<Cd>CORE</Cd>"), std::string::npos);
  // The two pairs contradict the record's kind in both directions. Other[1] is the ID in each pair
  // and is used for the expected message.
  for (const std::vector<std::string>& Other :
       {std::vector<std::string>{"--id", "8", "--art", "ueberweisung"}, {"--id", "1", "--art", "basis"}}) {
    std::vector<std::string> Args{"xml", "--datenbank", Db};
    Args.insert(Args.end(), Other.begin(), Other.end());
    const TRun R = Run(Args);
    EXPECT_EQ(R.Rc, 1) << Other[1];
    EXPECT_EQ(R.Out, "") << Other[1];
    EXPECT_NE(R.Err.find("Der Beleg " + Other[1] + " ist als "), std::string::npos) << R.Err;
  }

  // A record without a kind is left out and named; alone it needs --art.
  Exec("UPDATE BELEGE SET Belegart = NULL WHERE ID = 2");
  const TRun Transfers = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "ueberweisung"});
  EXPECT_EQ(Transfers.Rc, 0) << Transfers.Err;
  // Six transfers less the paid record 5 and record 2, which has no kind now, make 4. The record
  // left out is mentioned but does not change the exit code.
  EXPECT_EQ(Elements(Transfers.Out, "NbOfTxs").front(), "4");
  EXPECT_NE(Transfers.Err.find("1 Beleg ohne Belegart (U oder L) ist nicht dabei."), std::string::npos)
      << Transfers.Err;
  const TRun NoKind = Run({"xml", "--datenbank", Db, "--id", "2"});
  EXPECT_EQ(NoKind.Rc, 1);
  EXPECT_NE(NoKind.Err.find("hat keine Belegart"), std::string::npos) << NoKind.Err;

  // A table of one kind needs no --art.
  Exec("UPDATE BELEGE SET Belegart = 'U'", 12);
  const TRun One = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene"});
  EXPECT_EQ(One.Rc, 0) << One.Err;
  EXPECT_NE(One.Out.find("<CstmrCdtTrfInitn>"), std::string::npos);
  // All twelve records are transfers now, and only record 5 is paid.
  EXPECT_EQ(Elements(One.Out, "NbOfTxs").front(), "11");
}

// A record paid from another account goes into a block of that sender.
TEST_F(SepatoolXml, EachSenderPaysFromItsOwnAccount) {
  Exec(
      "UPDATE BELEGE SET Name2 = 'Foerderverein', IBAN2 = 'DE02120300000000202051', BIC2 = 'BYLADEM1001' WHERE ID = 2");
  const TRun R = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "ueberweisung"});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  // References by sender, with name and IBAN as the key. One sender may have several blocks
  // because of different dates, so they are collected over all blocks.
  std::map<std::string, std::vector<std::string>> RefsOfSender;
  for (const std::string& Block : Elements(R.Out, "PmtInf")) {
    // Name and IBAN are taken from inside the block's debtor elements, since a block also holds
    // names and accounts of the recipients.
    const std::string Debtor = Elements(Elements(Block, "Dbtr").at(0), "Nm").at(0) + " " +
                               Elements(Elements(Block, "DbtrAcct").at(0), "IBAN").at(0);
    for (const std::string& Ref : Elements(Block, "EndToEndId")) RefsOfSender[Debtor].push_back(Ref);
  }
  EXPECT_EQ(RefsOfSender["Foerderverein DE02120300000000202051"], std::vector<std::string>{"RE-815"});
  EXPECT_EQ(RefsOfSender["TSV Blau-Weiss Koeln e.V. DE09120300000007654338"].size(), 4u);
  // Checked last, because the lookups above use operator[], which adds a missing sender. A payment
  // under a wrong name or account would make the size differ from 2.
  EXPECT_EQ(RefsOfSender.size(), 2u);
}

// Every document has a message id of its own, and the journal records what was written.
TEST_F(SepatoolXml, EveryDocumentIsRecordedUnderAMessageIdOfItsOwn) {
  // Three runs in a row: one to stdout, one to a file, and one to the same file with marking. Each
  // must leave one row in the journal.
  const std::string File = Folder.Path() + "zahlung.xml";
  const TRun First = Run({"xml", "--datenbank", Db, "--id", "1"});
  const TRun Second = Run({"xml", "--datenbank", Db, "--id", "1", "--ausgabe", File});
  const TRun Marked = Run({"xml", "--datenbank", Db, "--id", "7", "--markieren", "--ausgabe", File});
  ASSERT_EQ(First.Rc, 0) << First.Err;
  ASSERT_EQ(Second.Rc, 0) << Second.Err;
  ASSERT_EQ(Marked.Rc, 0) << Marked.Err;
  // B is read after the marking run has replaced the file, so it is the id of the marked document.
  const std::string A = Elements(First.Out, "MsgId").at(0), B = Elements(fw::ReadFileBytes(File), "MsgId").at(0);
  EXPECT_NE(A, B);
  // The current format does not use the record's ID as message id. Two documents for the same
  // record would then carry the same one.
  EXPECT_NE(A, "1");

  fw::TADODataSet J(nullptr);
  J.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Db);
  // Sorted by Nr so that the rows come in the order of the runs and can be addressed by index.
  J.SetCommandText("SELECT MsgId, Datei, Anzahl, Summe, Status FROM SEPA_AUSGABEN ORDER BY Nr");
  J.Open();
  std::vector<std::string> Rows;
  for (; !J.Eof(); J.Next())
    Rows.push_back(J.Fields(0)->AsString() + " | " + J.Fields(1)->AsString() + " | " + J.Fields(2)->AsString() + " | " +
                   J.Fields(3)->AsString() + " | " + J.Fields(4)->AsString());
  ASSERT_EQ(Rows.size(), 3u);
  // A document sent to stdout has no file name, so the second column is empty.
  EXPECT_EQ(Rows[0], A + " |  | 1 | 123450 | geschrieben");
  // The id at the start is not known in advance. The row is therefore compared from the first
  // separator on, and the id is compared with the record in the next line.
  EXPECT_EQ(Rows[2].substr(Rows[2].find(" | ")), " | " + File + " | 1 | 4800 | markiert");
  EXPECT_EQ(Column("SEPA_Ausgabe").at(7), Rows[2].substr(0, Rows[2].find(" | ")));
  EXPECT_EQ(Column("SEPA_Ausgabe").at(1), "") << "written, not marked: the record is not tied to the file";
  fw::TADODataSet T(nullptr);
  T.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Db);
  // The batch id that marking put on record 7 is the key to the journal's rows for single
  // payments. This shows that the way from a record to its document can be followed.
  T.SetCommandText("SELECT BelegID, PmtInfId, EndToEndId, MndtId, Betrag FROM SEPA_AUSGABEN_BELEGE WHERE Kennung = '" +
                   Column("SEPA_Ausgabe").at(7) + "'");
  T.Open();
  ASSERT_FALSE(T.Eof());
  const std::string Doc = fw::ReadFileBytes(File);
  EXPECT_EQ(T.Fields(0)->AsString(), "7");
  EXPECT_EQ(T.Fields(1)->AsString(), Elements(Doc, "PmtInfId").at(0));
  // Reference and mandate are the same text because both are taken from the record's MandatsID.
  EXPECT_EQ(T.Fields(2)->AsString(), "MANDAT-1001");
  EXPECT_EQ(T.Fields(3)->AsString(), "MANDAT-1001");
  EXPECT_EQ(T.Fields(4)->AsString(), "4800");
}

TEST_F(SepatoolXml, ErrorsAndWrongCalls) {
  // The codes keep two kinds of failure apart: 1 when the call is understood but cannot be carried
  // out with the data, 2 when the call itself is wrong. A caller in a script can rely on that.
  const struct {
    const char* What;
    int Rc;
    std::initializer_list<const char*> Args;
  } kCases[] = {
      {"no such record", 1, {"--id", "99"}},
      {"neither --id nor --alle", 2, {}},
      {"both --id and --alle", 2, {"--id", "1", "--alle"}},
      {"id not a number", 2, {"--id", "eins"}},
      {"unknown kind", 2, {"--id", "1", "--art", "scheck"}},
      {"unknown option", 2, {"--id", "1", "--farbe", "rot"}},
      {"empty output name", 2, {"--id", "1", "--ausgabe", "", "--markieren"}},
      {"empty output name after =", 2, {"--id", "1", "--ausgabe="}},
  };
  for (const auto& C : kCases) {
    // Each case adds only its own arguments to the same beginning, so the database is always given
    // and cannot be the reason for the error.
    std::vector<std::string> Args{"xml", "--datenbank", Db};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    const TRun R = Run(Args);
    EXPECT_EQ(R.Rc, C.Rc) << C.What << ": " << R.Err;
    EXPECT_EQ(R.Out, "") << C.What;
    EXPECT_FALSE(R.Err.empty()) << C.What;
  }
  // A missing database file is a failure with 1 that names the file, whereas no --datenbank at all
  // or an empty value is a wrong call with 2.
  const TRun Missing = Run({"xml", "--datenbank", Folder.Path() + "fehlt.mdb", "--id", "1"});
  EXPECT_EQ(Missing.Rc, 1);
  EXPECT_NE(Missing.Err.find("fehlt.mdb"), std::string::npos) << Missing.Err;
  const TRun NoDb = Run({"xml", "--id", "1"});
  EXPECT_EQ(NoDb.Rc, 2);
  const TRun EmptyDb = Run({"xml", "--datenbank", "", "--id", "1"});
  EXPECT_EQ(EmptyDb.Rc, 2) << EmptyDb.Err;
}

// A database that is not the payments database, or a record whose value cannot be read: a German
// error that names what is missing or which record holds the value, and no document.
TEST_F(SepatoolXml, DatabaseWithoutThePaymentsTableOrItsColumnsIsNamed) {
  // The table ALT has only two of the needed columns. It takes the place of BELEGE further down,
  // so the case passes through both errors with one database.
  Exec("CREATE TABLE ALT (ID INTEGER PRIMARY KEY, Name VARCHAR(70))", 0);
  Exec("INSERT INTO ALT (ID, Name) VALUES (1, 'x')");
  Exec("DROP TABLE BELEGE", 0);
  const TRun NoTable = Run({"xml", "--datenbank", Db, "--alle"});
  EXPECT_EQ(NoTable.Rc, 1);
  EXPECT_EQ(NoTable.Out, "");
  EXPECT_NE(NoTable.Err.find("keine Tabelle BELEGE"), std::string::npos) << NoTable.Err;
  // The database's own English text must not appear in place of the German message.
  EXPECT_EQ(NoTable.Err.find("no such"), std::string::npos) << NoTable.Err;

  // With the new name the table is found, and the check goes on to its columns. ID and Name exist,
  // so the list of missing ones starts with IBAN.
  Exec("ALTER TABLE ALT RENAME TO BELEGE", 0);
  const TRun Missing = Run({"xml", "--datenbank", Db, "--alle"});
  EXPECT_EQ(Missing.Rc, 1);
  EXPECT_EQ(Missing.Out, "");
  EXPECT_NE(Missing.Err.find("Der Tabelle BELEGE fehlen die Spalten IBAN, BIC, "), std::string::npos) << Missing.Err;
  EXPECT_NE(Missing.Err.find("Name2"), std::string::npos) << Missing.Err;
}

TEST_F(SepatoolXml, UnreadableValueNamesItsRecord) {
  Exec("UPDATE BELEGE SET Termin = 'kaputt' WHERE ID = 8");
  // The value must be reported with its record both when record 8 is one of many and when it is
  // asked for alone.
  for (const std::vector<std::string>& Which : {std::vector<std::string>{"--alle"}, {"--id", "8"}}) {
    std::vector<std::string> Args{"xml", "--datenbank", Db, "--art", "basis"};
    Args.insert(Args.end(), Which.begin(), Which.end());
    const TRun R = Run(Args);
    EXPECT_EQ(R.Rc, 1) << R.Err;
    EXPECT_EQ(R.Out, "");
    EXPECT_NE(R.Err.find("Beleg 8: 'kaputt' ist kein g\xC3\xBCltiges Datum"), std::string::npos) << R.Err;
  }
}

TEST_F(SepatoolXml, DocumentThatCannotBeWrittenToStdoutIsAFailure) {
  // /dev/full takes the open and refuses every write.
  if (!fw::FileExists("/dev/full")) GTEST_SKIP() << "/dev/full fehlt auf diesem System";
  // The output goes straight to the device, and only stderr is read back.
  const TRun R = Sepatool(Folder.Path(), {"xml", "--datenbank", Db, "--alle", "--art", "basis"}, "/dev/full");
  // The tool has to notice that its output was lost. With exit code 0 a caller would take the
  // missing document for a complete one.
  EXPECT_EQ(R.Rc, 1);
  EXPECT_NE(R.Err.find("Fehler beim Schreiben der Standardausgabe"), std::string::npos) << R.Err;
}

}  // namespace

namespace {

// Runs sepatool in a shell that allows files of at most Blocks blocks of 1024 bytes.
TRun SepatoolWithFileLimit(const std::string& Folder, int Blocks, const std::vector<std::string>& Args) {
  // The limit is set inside the started shell, so it holds for that shell and the program in it,
  // not for the test process. It applies to every file the program writes, the database and the
  // redirected output included.
  std::string Cmd = "ulimit -f " + std::to_string(Blocks) + "; " + Quote(NVX_SEPATOOL);
  for (const std::string& A : Args) Cmd += " " + Quote(A);
  Cmd += " >" + Quote(Folder + "out.bin") + " 2>" + Quote(Folder + "err.txt");
  // Bash is named explicitly because its ulimit -f counts blocks of 1024 bytes, while other shells
  // may count 512. The command is quoted a second time as a whole: the inner quotes are for bash,
  // the outer ones for the shell that std::system starts.
  const std::string Shell = "bash -c " + Quote(Cmd);
  const int Status = std::system(Shell.c_str());
  TRun R;
  R.Rc = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  R.Out = fw::ReadFileBytes(Folder + "out.bin");
  R.Err = fw::ReadFileBytes(Folder + "err.txt");
  return R;
}

}  // namespace

TEST_F(SepatoolXml, OpenRecordsOnlyAndMarkingThemExecuted) {
  // All dates are emptied first, so each date found after the run was set by the marking.
  Exec("UPDATE BELEGE SET Datum = NULL", 12);
  // The transfers first: the direct debits stay open.
  const std::string File = Folder.Path() + "zahlung.xml", Debits = Folder.Path() + "lastschriften.xml";
  const TRun R = Run(
      {"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "ueberweisung", "--markieren", "--ausgabe", File});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  const std::string Xml = fw::ReadFileBytes(File);
  EXPECT_EQ(Elements(Xml, "NbOfTxs").front(), "5") << "record 5 was paid before";
  const std::string Today = fw::DateToStr(fw::Date());
  std::map<int, std::string> Gebucht = Column("Gebucht"), Datum = Column("Datum"), Batch = Column("SEPA_Ausgabe");
  for (int Id = 1; Id <= 12; ++Id) {
    // Records 1 to 6 are the transfers. Record 5 was paid already, the other five by this run, and
    // the debits from 7 on are untouched.
    EXPECT_EQ(Gebucht.at(Id), Id <= 6 ? "Wahr" : "Falsch") << Id;
    // Record 5 counts as paid but gets no date and, in the next line, no batch id, since this run
    // did not write it.
    EXPECT_EQ(Datum.at(Id), Id == 5 || Id > 6 ? "" : Today) << Id;
    EXPECT_EQ(Batch.at(Id), Id < 5 || Id == 6 ? Elements(Xml, "MsgId").at(0) : "") << Id;
  }
  // The transfers are all paid by now, so only debits are open and the kind is clear without
  // --art.
  const TRun Rest = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--markieren", "--ausgabe", Debits});
  ASSERT_EQ(Rest.Rc, 0) << "only direct debits are open: their kind needs no --art\n" << Rest.Err;
  EXPECT_NE(fw::ReadFileBytes(Debits).find("<CstmrDrctDbtInitn>"), std::string::npos);
  Gebucht = Column("Gebucht");
  for (int Id = 1; Id <= 12; ++Id) EXPECT_EQ(Gebucht.at(Id), "Wahr") << Id;

  // Everything is paid now: nothing to write, and the file stays as it was.
  const TRun Again = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--ausgabe", File});
  EXPECT_EQ(Again.Rc, 1);
  EXPECT_NE(Again.Err.find("keine offenen Belege"), std::string::npos) << Again.Err;
  EXPECT_EQ(fw::ReadFileBytes(File), Xml);
  const TRun One = Run({"xml", "--datenbank", Db, "--id", "3", "--nur-offene"});
  // Asked for by its ID, a paid record is refused with its own message under --nur-offene. Without
  // that option it would be written with a warning.
  EXPECT_EQ(One.Rc, 1);
  EXPECT_NE(One.Err.find("der Beleg 3 ist schon als ausgef\xC3\xBChrt markiert"), std::string::npos) << One.Err;
}

TEST_F(SepatoolXml, MarkingNeedsACompleteFileWithoutWarnings) {
  // Not without a file of its own.
  EXPECT_EQ(Run({"xml", "--datenbank", Db, "--alle", "--markieren"}).Rc, 2);
  // Not when the file cannot be written.
  const TRun Lost = Run({"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "ueberweisung", "--markieren",
                         "--ausgabe", Folder.Path() + "fehlt/zahlung.xml"});
  EXPECT_EQ(Lost.Rc, 1);
  EXPECT_NE(Lost.Err.find("kann nicht geschrieben werden"), std::string::npos) << Lost.Err;
  // An id left in the record would tie it to a document that does not exist.
  EXPECT_EQ(Column("SEPA_Ausgabe").at(1), "") << "the claim is taken back";
  // Not when the document has findings: the bank may send it back.
  Exec("UPDATE BELEGE SET IBAN = 'DE00120300000000202051' WHERE ID = 3");
  const std::string File = Folder.Path() + "zahlung.xml";
  // Findings stop the marking but not the writing: the file exists afterwards, the exit code is 3,
  // and the records stay open.
  const TRun Warned = Run(
      {"xml", "--datenbank", Db, "--alle", "--nur-offene", "--art", "ueberweisung", "--markieren", "--ausgabe", File});
  EXPECT_EQ(Warned.Rc, 3);
  EXPECT_NE(Warned.Err.find("nicht als ausgef\xC3\xBChrt markiert"), std::string::npos) << Warned.Err;
  EXPECT_TRUE(fw::FileExists(File));
  const std::map<int, std::string> Gebucht = Column("Gebucht");
  // Only record 5, paid from the start, is marked. The correct records of the same document stay
  // open as well, since marking goes by the document as a whole.
  for (int Id = 1; Id <= 12; ++Id) EXPECT_EQ(Gebucht.at(Id), Id == 5 ? "Wahr" : "Falsch") << Id;
}

TEST_F(SepatoolXml, FileErrorsShowTheNameAsTyped) {
  // "M\xE4rz" in UTF-8, as the terminal gives it; the message must not show its bytes as two
  // Windows-1252 characters each ("M\xC3\xA4rz").
  const std::string Missing = Folder.Path() + "fehlt/Zahlung_M\xC3\xA4rz";
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"xml", "--datenbank", Db, "--id", "1", "--ausgabe", Missing + ".xml"},
        {"beispieldatenbank", Missing + ".mdb"}}) {
    const TRun R = Run(Args);
    EXPECT_EQ(R.Rc, 1) << Args.front();
    EXPECT_NE(R.Err.find("Datei \"" + Missing), std::string::npos) << R.Err;
    // The byte C3 read as a Windows-1252 character and then written as UTF-8 becomes C3 83.
    // Finding that pair would mean the name was converted twice.
    EXPECT_EQ(R.Err.find("\xC3\x83"), std::string::npos) << R.Err;
  }
}

TEST_F(SepatoolXml, WrongCallsSayWhatIsWrong) {
  // A real folder, so that the cases naming it as output fail because of what it is and not
  // because it is missing.
  std::filesystem::create_directory(Folder.Path() + "ordner");
  // The cases cover switches that were given a value, output names that are folders, unknown
  // values, and options that do not go together. A folder as output is a failure with 1; the
  // others are wrong calls with 2.
  const struct {
    std::vector<std::string> Args;
    int Rc;
    std::string Expected;
  } kCases[] = {
      {{"--alle=ja"}, 2, "die Option --alle hat keinen Wert: --alle=ja"},
      {{"--id", "1", "--ausgabe", Folder.Path() + "z.xml", "--markieren=nein"},
       2,
       "die Option --markieren hat keinen Wert"},
      {{"--alle", "--nur-offene="}, 2, "die Option --nur-offene hat keinen Wert"},
      {{"--id", "1", "--ausgabe", Folder.Path() + "ordner/"},
       1,
       "Datei \"" + Folder.Path() + "ordner/\" kann nicht geschrieben werden: Es ist ein Ordner"},
      {{"--id", "1", "--ausgabe", Folder.Path() + "ordner"}, 1, "Es ist ein Ordner"},
      {{"--id", "1", "--zeichensatz", "latin1"}, 2, "unbekannter Zeichensatz: latin1 (sepa oder dk)"},
      {{"--id", "1", "--format", "2009", "--zeichensatz", "dk"},
       2,
       "--zeichensatz dk gilt nur f\xC3\xBCr das Format 2019"},
      {{"--id", "1", "--sammelbuchung", "immer"}, 2, "unbekannte Sammelbuchung: immer (ja, nein oder bank)"},
      {{"--id", "1", "--art", "basis", "--echtzeit"},
       2,
       "--echtzeit gilt nur f\xC3\xBCr \xC3\x9C"
       "berweisungen"},
      {{"--id", "1", "--format", "2009", "--echtzeit"}, 2, "--echtzeit gilt nur f\xC3\xBCr das Format 2019"},
  };
  for (const auto& C : kCases) {
    std::vector<std::string> Args{"xml", "--datenbank", Db};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    const TRun R = Run(Args);
    EXPECT_EQ(R.Rc, C.Rc) << C.Args.front() << ": " << R.Err;
    EXPECT_NE(R.Err.find(C.Expected), std::string::npos) << C.Args.front() << ": " << R.Err;
  }
  EXPECT_TRUE(std::filesystem::is_directory(Folder.Path() + "ordner"));
  // Two of the wrong calls have a counterpart in a valid one that would write this file. It must
  // not exist, so options are checked before anything is written.
  EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "z.xml"));
}

TEST_F(SepatoolXml, OutputFileIsWholeOrTheOldOne) {
  const std::string File = Folder.Path() + "zahlung.xml";
  // Known old content, to tell afterwards whether the failed run touched the file.
  fw::WriteFileBytes(File, "vorher");
  // 384 transfers: their document is larger than the file limit, the database with its journal
  // stays below it.
  for (long long Rows = 6; Rows <= 192; Rows *= 2)
    Exec(
        "INSERT INTO BELEGE (Name, IBAN, BIC, Betrag, Verwendungszweck1, Name2, IBAN2, BIC2, MandatsID, "
        "Belegart, Gebucht) SELECT Name, IBAN, BIC, Betrag, Verwendungszweck1, Name2, IBAN2, BIC2, MandatsID, "
        "Belegart, 0 FROM BELEGE WHERE Belegart = 'U'",
        Rows);
  // The loop doubles the six transfers six times: 12, 24, 48, 96, 192, 384. The limit of 180
  // blocks is 184320 bytes, or 480 bytes for each transfer, and the document needs more than that.
  // Anyone changing the number of rows or the limit has to keep the database below it and the
  // document above it.
  const TRun R = SepatoolWithFileLimit(
      Folder.Path(), 180, {"xml", "--datenbank", Db, "--alle", "--art", "ueberweisung", "--ausgabe", File});
  // Exceeding the limit raises a signal that ends a process by default. Exit code 1 with a message
  // shows that the program survives it and handles the failed write.
  EXPECT_EQ(R.Rc, 1);
  EXPECT_NE(R.Err.find("zahlung.xml"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("zu gro\xC3\x9F"), std::string::npos) << R.Err;
  EXPECT_EQ(fw::ReadFileBytes(File), "vorher");
  EXPECT_EQ(Files(), (std::vector<std::string>{"bic.mdb", "zahlung.xml"})) << "no temporary file left";

  // The same call without the limit succeeds, so it was the limit that failed before. The code is
  // 3 because the paid record 5 is among the transfers.
  const TRun Ok = Run({"xml", "--datenbank", Db, "--alle", "--art", "ueberweisung", "--ausgabe", File});
  EXPECT_EQ(Ok.Rc, 3) << Ok.Err;
  EXPECT_EQ(fw::ReadFileBytes(File).substr(0, 5), "<?xml");
}

TEST_F(SepatoolXml, FileNamesKeepTheirBytes) {
  // A folder with an umlaut, blanks, a quote and ";" for the database and the document.
  const std::string Dir = Folder.Path() + "Vereinsk\xC3\xA4sse 'Nord'; 2014 ";
  std::filesystem::create_directory(Dir);
  // The path contains a semicolon and quotes, which have a meaning in a connection string. The
  // database must still be created and opened under exactly this name.
  const std::string OtherDb = Dir + "/Belege M\xC3\xA4rz.mdb";
  ASSERT_EQ(Run({"beispieldatenbank", OtherDb}).Rc, 0);
  for (const std::string Name :
       {"Zahlung_M\xC3\xA4rz.xml", "\xD0\x92\xD1\x8B\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBA\xD0\xB0.xml"}) {
    // The Cyrillic name is accepted for the document, which is written as a plain file. The same
    // letters are refused for a database further down.
    const TRun R = Run({"xml", "--datenbank", OtherDb, "--id", "1", "--ausgabe", Dir + "/" + Name});
    EXPECT_EQ(R.Rc, 0) << R.Err;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(Dir + "/" + Name))) << Name;
  }
  // Sorting goes by bytes, so the Cyrillic name comes last. The exact list also shows that no
  // second file with a converted name was created.
  EXPECT_EQ(Files(Dir), (std::vector<std::string>{"Belege M\xC3\xA4rz.mdb", "Zahlung_M\xC3\xA4rz.xml",
                                                  "\xD0\x92\xD1\x8B\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBA\xD0\xB0.xml"}));
  // The database layer cannot hold a Cyrillic path: refused, not another file opened.
  const TRun Cyrillic = Run({"xml", "--datenbank", Dir + "/\xD0\x91.mdb", "--id", "1"});
  EXPECT_EQ(Cyrillic.Rc, 2) << Cyrillic.Err;
}

TEST_F(SepatoolXml, OutputNamingTheDatabaseIsRefused) {
  const std::string Before = fw::ReadFileBytes(Db);
  // The second spelling is a different text for the same file. The refusal therefore has to
  // compare the files meant and not the strings.
  for (const std::string& Out : {Db, Folder.Path() + "./bic.mdb"}) {
    const TRun R = Run({"xml", "--datenbank", Db, "--alle", "--ausgabe", Out});
    EXPECT_EQ(R.Rc, 2) << Out;
    EXPECT_NE(R.Err.find("nennt die Datenbank"), std::string::npos) << R.Err;
  }
  // The refusal must come before the output is opened, as opening it for writing would already
  // have destroyed the database.
  EXPECT_EQ(fw::ReadFileBytes(Db), Before);
}

TEST_F(SepatoolXml, SampleDatabaseAppearsOnlyWhenComplete) {
  const std::string Dir = Folder.Path() + "neu/";
  std::filesystem::create_directory(Dir);
  // Too small a file size for the database: no file under its name, no temporary file.
  const TRun Small = SepatoolWithFileLimit(Folder.Path(), 8, {"beispieldatenbank", Dir + "bic.mdb"});
  EXPECT_EQ(Small.Rc, 1);
  // A partial database under the final name would be worse than none: the next attempt would stop
  // because the file exists already.
  EXPECT_EQ(Files(Dir), std::vector<std::string>{});
  // A folder that is not there.
  const TRun Missing = Run({"beispieldatenbank", Dir + "fehlt/bic.mdb"});
  EXPECT_EQ(Missing.Rc, 1);
  EXPECT_EQ(Files(Dir), std::vector<std::string>{});
  // A name the database layer cannot hold is refused rather than created under another one.
  const TRun Cyrillic = Run({"beispieldatenbank", Dir + "\xD0\x91.mdb"});
  EXPECT_EQ(Cyrillic.Rc, 2) << Cyrillic.Err;
  EXPECT_EQ(Files(Dir), std::vector<std::string>{});
  // Its report on a stdout that takes nothing is a failure, like every command's.
  if (fw::FileExists("/dev/full")) {
    // The same name as in the first attempt is used, which works only because that attempt left
    // nothing behind. Here the creation goes through and only the report on stdout is lost.
    const TRun Full = Sepatool(Folder.Path(), {"beispieldatenbank", Dir + "bic.mdb"}, "/dev/full");
    EXPECT_EQ(Full.Rc, 1);
    EXPECT_NE(Full.Err.find("Fehler beim Schreiben der Standardausgabe"), std::string::npos) << Full.Err;
  }
}

namespace {

// Runs its cases once for each kind of database listed at the end. Db is an open database object
// here and not a path as in SepatoolXml, so the tool is given a connection string.
class SepatoolMarking : public nvx_test::TDbTest {};

}  // namespace

// A database made before the kind column: --alle needs --art and says that it writes every row as
// that kind; marking needs the batch column. spalten-ergaenzen adds both, then the kinds decide.
// --markieren marks the written records, the others keep their state.
TEST_P(SepatoolMarking, ColumnsAddedThenTheWrittenRecordsAreMarked) {
  nvx_test::CreatePaymentsTable(*Db);
  // Three rows that differ only in Paid, the middle one being paid. Any difference between them
  // after the runs therefore comes from their state alone.
  for (const bool Paid : {false, true, false})
    Db->ExecWith(
        "INSERT INTO BELEGE (Name, IBAN, BIC, Betrag, Verwendungszweck1, Verwendungszweck2, Name2,"
        " IBAN2, BIC2, MandatsID, Lastschriftart, Tage, Mandatsdatum, Datum, Gebucht)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {"Anna Schmidt", "DE02120300000000202051", "BYLADEM1001", 12.5, "Beitrag", "", "M\xFCller & S\xF6hne GmbH",
         "DE89370400440532013000", "COBADEFFXXX", "MANDAT-1", "FRST", 0,
         fw::Variant::FromDateTime(fw::EncodeDate(2013, 11, 5)), fw::Variant::FromDateTime(fw::EncodeDate(2014, 3, 1)),
         Paid});
  const std::string Connection = Db->ConnectionString(), File = Folder.Path() + "zahlung.xml";
  // Calls the tool on the open rows with further arguments. --termin-anpassen moves a due date the
  // bank would not take, which would otherwise be a warning: the expected exit code 0 holds on any
  // day the test runs.
  auto Xml = [&](std::vector<std::string> More) {
    std::vector<std::string> Args{"xml", "--verbindung", Connection, "--alle", "--nur-offene", "--termin-anpassen"};
    Args.insert(Args.end(), More.begin(), More.end());
    return Sepatool(Folder.Path(), Args);
  };

  const TRun NoKind = Xml({});
  EXPECT_EQ(NoKind.Rc, 1);
  EXPECT_EQ(NoKind.Out, "");
  EXPECT_NE(NoKind.Err.find("keine Spalte Belegart: mit --alle ist --art"), std::string::npos) << NoKind.Err;
  // The same call with --art goes through. It writes the two unpaid rows and states that the kind
  // was applied to all of them.
  const TRun AsDebits = Xml({"--art", "basis"});
  EXPECT_EQ(AsDebits.Rc, 0) << AsDebits.Err;
  EXPECT_NE(AsDebits.Err.find("alle Belege werden als Basislastschrift (CORE) geschrieben"), std::string::npos)
      << AsDebits.Err;
  EXPECT_EQ(Elements(AsDebits.Out, "NbOfTxs").front(), "2");
  // Marking adds the batch column it needs and names it.
  const TRun R = Xml({"--art", "basis", "--markieren", "--ausgabe", File});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  EXPECT_NE(R.Err.find("Spalte SEPA_Ausgabe"), std::string::npos) << R.Err;
  const std::string Doc = fw::ReadFileBytes(File);
  EXPECT_EQ(Elements(Doc, "NbOfTxs").front(), "2");
  const auto Rows = Db->Query("SELECT ID, Gebucht, Datum, SEPA_Ausgabe FROM BELEGE ORDER BY ID");
  ASSERT_EQ(Rows.size(), 3u);
  const std::string Today = fw::DateToStr(fw::Date());
  for (size_t I = 0; I < 3; ++I) {
    EXPECT_TRUE(Rows[I][1].AsBool()) << I;
    // All rows started with 1 March 2014. The two written now carry today's date, and the one paid
    // before keeps its old one.
    EXPECT_EQ(fw::DateToStr(Rows[I][2].AsDateTime()), I == 1 ? "01.03.2014" : Today) << I;
    // The column is new, so the row that was not written holds no value; it is turned into an
    // empty text for the comparison.
    EXPECT_EQ(Rows[I][3].IsNullOrEmpty() ? "" : Rows[I][3].AsString(), I == 1 ? "" : Elements(Doc, "MsgId").at(0)) << I;
  }

  const TRun Added = Sepatool(Folder.Path(), {"spalten-ergaenzen", "--verbindung", Connection});
  ASSERT_EQ(Added.Rc, 0) << Added.Err;
  // Only Belegart is reported, as the marking run has already added the batch column.
  EXPECT_NE(Added.Out.find("Angelegt in BELEGE: Belegart."), std::string::npos) << Added.Out;
  // Calling the command again is no error: it finds the column and says so, which lets users run
  // it without checking first.
  const TRun Again = Sepatool(Folder.Path(), {"spalten-ergaenzen", "--verbindung", Connection});
  EXPECT_EQ(Again.Rc, 0) << Again.Err;
  EXPECT_NE(Again.Out.find("schon"), std::string::npos) << Again.Out;
  // The rows have no kind yet: the user sets it.
  const TRun Unset = Sepatool(Folder.Path(), {"xml", "--verbindung", Connection, "--alle"});
  EXPECT_EQ(Unset.Rc, 1);
  EXPECT_NE(Unset.Err.find("Kein Beleg hat eine Belegart"), std::string::npos) << Unset.Err;
  Db->Exec("UPDATE BELEGE SET Belegart = 'L'");
  const TRun Kinds = Sepatool(Folder.Path(), {"xml", "--verbindung", Connection, "--alle"});
  // Without --nur-offene the three executed rows are all written again, each with its warning,
  // hence 3 and not 0.
  EXPECT_EQ(Kinds.Rc, 3) << "executed records are warned about\n" << Kinds.Err;
  EXPECT_NE(Kinds.Out.find("<CstmrDrctDbtInitn>"), std::string::npos);
  EXPECT_EQ(Elements(Kinds.Out, "NbOfTxs").front(), "3");
}

// DbKindName supplies the last part of each test's name, so a failure shows which kind of database
// it happened on.
INSTANTIATE_TEST_SUITE_P(Db, SepatoolMarking, nvx_test::AllDbKinds, nvx_test::DbKindName);
