// Both windows on the sample database that "sepatool beispieldatenbank" creates.
#include <sys/wait.h>

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "framework/core/Text.h"
#include "framework/db/Field.h"
#include "tests/app/AppFixture.h"
#include "tests/support/Schemas.h"

#ifndef NVX_SEPATOOL
// Drives the main and payment windows by simulated clicks against a database that the external
// sepatool writes afresh before each test. The fixture first probes whether the tool knows the
// needed command and skips the test if not. One test steps through the payment records, generates
// three documents for each and pipes them to xmllint; the other looks up the bank codes found in
// the stored IBANs.
#define NVX_SEPATOOL ""
#endif

namespace {

// Runs sepatool with Args; its exit code (-1 when it could not run).
int RunSepatool(const std::string& Args) {
  const std::string Cmd = std::string("'") + NVX_SEPATOOL + "' " + Args + " >/dev/null 2>&1";
  int Rc = std::system(Cmd.c_str());
  // std::system yields a wait status, not the exit code: an exit with 1 typically arrives as 256
  // and is unpacked to 1 here. A program the shell cannot find gives 127, not -1.
  return Rc == -1 || !WIFEXITED(Rc) ? -1 : WEXITSTATUS(Rc);
}

bool SepatoolMakesSampleDatabases() {
  if (std::string(NVX_SEPATOOL).empty() || !fw::FileExists(NVX_SEPATOOL)) return false;
  // The pipeline's status is that of grep, its last command, so the tool's own exit code plays no
  // part.
  const std::string Cmd = std::string("'") + NVX_SEPATOOL + "' --hilfe 2>&1 | grep -q beispieldatenbank";
  return std::system(Cmd.c_str()) == 0;
}

class SampleDatabaseTest : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    if (!SepatoolMakesSampleDatabases())
      GTEST_SKIP() << "sepatool kennt \"beispieldatenbank\" nicht; Test mit der Beispieldatenbank \xC3\xBC"
                      "bersprungen";
    ASSERT_EQ(RunSepatool("beispieldatenbank '" + DefaultDatabase() + "'"), 0);
    ASSERT_TRUE(fw::FileExists(DefaultDatabase()));
  }
  void Click(fw::TButton* B) { QTest::mouseClick(B->Widget(), Qt::LeftButton); }
  // QTest clicks the centre by default, which in a wide radio button can lie beyond its indicator
  // and label, where Qt ignores the click.
  void Click(fw::TRadioButton* R) { QTest::mouseClick(R->Widget(), Qt::LeftButton, {}, QPoint(6, 8)); }
};

TEST_F(SampleDatabaseTest, EveryRecordGivesATransferABasisAndAB2BDocument) {
  Click(Form1->Button5);
  ASSERT_TRUE(Form2->Tbl_DTA->Active()) << (Boxes->Errors.empty() ? "" : Boxes->Errors[0]);
  ASSERT_FALSE(Form2->Tbl_DTA->IsEmpty());
  int Records = 0;
  std::set<std::string> MessageIds;
  while (!Form2->Tbl_DTA->Eof()) {
    const std::string Id = Form2->Tbl_DTA->Fields[0]->AsString();
    const struct {
      fw::TRadioButton* Kind;
      fw::TRadioButton* Scheme;
      const char* Marker;
    } kKinds[] = {{Form2->RadioButton4, nullptr, "<PmtMtd>TRF</PmtMtd>"},
                  {Form2->RB_Lastschrift, Form2->RB_LABASIS, "<Cd>CORE</Cd>"},
                  {Form2->RB_Lastschrift, Form2->RB_LA_B2B, "<Cd>B2B</Cd>"}};
    for (const auto& K : kKinds) {
      Click(K.Kind);
      if (K.Scheme) Click(K.Scheme);
      Click(Form2->Button1);
      const std::string X = Form2->Memo1->Text();
      EXPECT_NE(X.find(K.Marker), std::string::npos) << "ID " << Id;
      // Every document has a message id of its own.
      const size_t At = X.find("<MsgId>"), End = X.find("</MsgId>");
      ASSERT_LT(At, End) << "ID " << Id;
      // The set outlives both loops, so an id repeated across kinds or records makes insert report
      // false.
      EXPECT_TRUE(MessageIds.insert(X.substr(At, End - At)).second) << "ID " << Id;
      EXPECT_TRUE(fw::EndsText("</Document>", X)) << "ID " << Id;
      const std::string Schema = nvx_test::SchemaFile(K.Scheme ? "pain.008.001.08" : "pain.001.001.09");
      const std::string Cmd = "xmllint --noout --nonet --schema '" + Schema + "' - >/dev/null 2>&1";
      FILE* P = popen(Cmd.c_str(), "w");
      ASSERT_NE(P, nullptr);
      std::fwrite(X.data(), 1, X.size(), P);
      // pclose ends xmllint's input, waits for it and returns its status; an absent xmllint
      // therefore fails here too.
      EXPECT_EQ(pclose(P), 0) << "ID " << Id << " " << K.Marker;
    }
    ++Records;
    Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbNext);
    if (Form2->Tbl_DTA->Eof()) break;
  }
  EXPECT_GT(Records, 0);
  // The streamed part is evaluated only on failure, when Errors has a first element.
  EXPECT_TRUE(Boxes->Errors.empty()) << Boxes->Errors[0];
}

TEST_F(SampleDatabaseTest, BankCodesOfTheSamplePaymentsHaveTheirBic) {
  // The German IBANs of the sample payments carry their bank codes at places 5 to 12.
  fw::TADODataSet Belege(nullptr);
  Belege.SetConnectionString(JetConnectionString(DefaultDatabase()));
  Belege.SetCommandText("SELECT IBAN, IBAN2 FROM BELEGE");
  Belege.Open();
  std::vector<std::string> Codes;
  for (; !Belege.Eof(); Belege.Next())
    for (const char* Column : {"IBAN", "IBAN2"}) {
      std::string Iban = Belege.FieldByName(Column)->AsString();
      // DE51532601450000206890 gives 53260145: substr skips the country code and two check digits.
      if (fw::StartsText("DE", Iban) && Iban.size() == 22) Codes.push_back(Iban.substr(4, 8));
    }
  Belege.Close();
  // Without any code the loop below would pass without checking anything.
  ASSERT_FALSE(Codes.empty());
  for (const std::string& Code : Codes) {
    Form1->Edit2->SetText(Code);
    Click(Form1->Button3);
    EXPECT_FALSE(Form1->Edit4->Text().empty()) << Code;
    EXPECT_EQ(Form1->LB_Warnung->Caption(), "") << Code;
  }
  EXPECT_TRUE(Boxes->Errors.empty());
}

}  // namespace
