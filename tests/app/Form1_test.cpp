// The IBAN test window driven as a user drives it.
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <filesystem>

#include "framework/ui/QtBridge.h"
#include "sepa/nvx_SEPA.h"
#include "tests/app/AppFixture.h"

namespace {

// Clicks and keys go through Qt's event handling, so the window's own handlers run as part of the
// call and their results can be read directly afterwards. Each test gets fresh forms and a fresh
// program folder from TAppTest.
class Form1Test : public TAppTest {
 protected:
  void Click(fw::TButton* B) { QTest::mouseClick(B->Widget(), Qt::LeftButton); }
  // Replaces the whole text by key events, so the field's change handling runs for the deletion
  // and for each character; an empty Text just clears the field. The bytes are read as Latin-1, so
  // characters that Windows-1252 places at 0x80 to 0x9F have to be set with SetText instead. E's
  // widget must be a QLineEdit, as the cast is unchecked.
  void Type(fw::TEdit* E, const char* Text) {
    auto* L = static_cast<QLineEdit*>(E->Widget());
    L->selectAll();
    L->del();
    QTest::keyClicks(L, QString::fromLatin1(Text));
  }
  // Reads the background from the Qt palette, while Color() gives the control's property;
  // comparing both shows that a colour reached the widget.
  QColor Shown(fw::TEdit* E) { return E->Widget()->palette().color(QPalette::Base); }
  QColor SystemWindow() { return fw::ToQColor(fw::clWindow); }
};

TEST_F(Form1Test, StartsWithItsCaptionStartValuesAndTheDatabaseBesideTheProgram) {
  EXPECT_EQ(fw::Application->MainForm(), Form1);
  EXPECT_TRUE(Form1->Showing());
  EXPECT_FALSE(Form2->Showing());
  EXPECT_EQ(Form1->Caption(), "SEPA Testprogramm (OHNE BIC Datenbanken)");
  EXPECT_EQ(Form1->Edit1->Text(), "206890");
  EXPECT_EQ(Form1->Edit2->Text(), "53260145");
  EXPECT_EQ(Form1->Edit3->Text(), "");
  EXPECT_EQ(Form1->Edit4->Text(), "");
  EXPECT_EQ(Form1->Edit5->Text(), "DE98ZZZ09999999999");
  EXPECT_EQ(Form1->Edit6->Text(), Folder() + "bic.mdb");
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
  EXPECT_FALSE(Form1->NVX_SEPA1->Kontoauszug_Sammler);
  EXPECT_EQ(Form1->NVX_SEPA1->Default_Land, "DE");
  // The two pointers may have different static types; as void* they are compared by address, which
  // shows that the component works on the form's own dataset.
  EXPECT_EQ(static_cast<void*>(Form1->NVX_SEPA1->ADODataSet), static_cast<void*>(Form1->ADO_BIC_DATA));
}

// The account 206890 is padded to ten digits behind the bank code: DE, check digits 51, 53260145,
// 0000206890.
TEST_F(Form1Test, ComputesTheIbanFromTheStartValues) {
  Click(Form1->Button1);
  EXPECT_EQ(Form1->Edit3->Text(), "DE51532601450000206890");
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
  EXPECT_TRUE(Boxes->Errors.empty());
  EXPECT_TRUE(Boxes->Messages.empty());
}

// The rows share one window, so their order counts: the seven-digit bank code leaves an error text
// and the invalid colour in Edit3, and the next row must replace both.
TEST_F(Form1Test, ComputationErrorsAndChecksShowAsTextAndColours) {
  constexpr struct {
    const char* Account;
    const char* BankCode;
    const char* Iban;  // expected in Edit3
    bool Valid;        // the following "IBAN prüfen"
  } kCases[] = {
      {"206890", "5326014", "Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (7)", false},
      {"206890", "53260145", "DE51532601450000206890", true},
      {"532013000", "37040044", "DE89370400440532013000", true},
  };
  for (const auto& C : kCases) {
    Type(Form1->Edit1, C.Account);
    Type(Form1->Edit2, C.BankCode);
    Click(Form1->Button1);
    EXPECT_EQ(Form1->Edit3->Text(), C.Iban) << C.BankCode;
    // The check works on what the computation has just put into Edit3. In the first row this is
    // the error text, which must fail as an IBAN.
    Click(Form1->Button2);
    EXPECT_EQ(Form1->Edit3->Color(), C.Valid ? clCheckValid : clCheckInvalid) << C.BankCode;
    EXPECT_EQ(Shown(Form1->Edit3), C.Valid ? QColor(176, 255, 176) : QColor(255, 176, 176)) << C.BankCode;
  }
  // The check's message is not shown anywhere.
  EXPECT_TRUE(Boxes->Messages.empty());
  EXPECT_TRUE(Boxes->Errors.empty());
}

TEST_F(Form1Test, CheckingAnEmptyIbanOnlyResetsTheColour) {
  Type(Form1->Edit3, "DE00");
  Click(Form1->Button2);
  // Without the invalid colour here, the window colour expected below would prove nothing, because
  // the field also starts with it.
  ASSERT_EQ(Form1->Edit3->Color(), clCheckInvalid);
  Type(Form1->Edit3, "");
  Click(Form1->Button2);
  EXPECT_EQ(Form1->Edit3->Color(), fw::clWindow);
  EXPECT_EQ(Shown(Form1->Edit3), SystemWindow());
}

// An empty creditor id counts as invalid, whereas an empty IBAN only resets its field. The valid
// id is repeated at the end to show that the field recovers from the invalid colour.
TEST_F(Form1Test, ChecksTheCreditorIdEvenWhenEmpty) {
  constexpr struct {
    const char* Id;
    bool Valid;
  } kCases[] = {{"DE98ZZZ09999999999", true}, {"DE97ZZZ09999999999", false}, {"", false}, {"DE98ZZZ09999999999", true}};
  for (const auto& C : kCases) {
    Type(Form1->Edit5, C.Id);
    Click(Form1->Button4);
    EXPECT_EQ(Form1->Edit5->Color(), C.Valid ? clCheckValid : clCheckInvalid) << C.Id;
  }
}

TEST_F(Form1Test, NotesOfTheComputationGoToTheWarningLabel) {
  // A bank-code rule of the program folder replaces 53260145 by 37040044.
  fw::WriteFileBytes(Folder() + "DE_SONDERBLZ.csv", "53260145;37040044\r\n");
  // An account whose check digits fit both bank codes, so that no account note joins in.
  Type(Form1->Edit1, "206920");
  // Entering the target code directly gives the reference IBAN without a note. The same account
  // with 53260145 must then yield the identical IBAN, this time with the note.
  Type(Form1->Edit2, "37040044");
  Click(Form1->Button1);
  const std::string Replaced = Form1->Edit3->Text();
  // Makes sure that the reference is an IBAN and not an error text; two equal error texts would
  // otherwise satisfy the comparison below.
  ASSERT_EQ(Replaced.rfind("DE", 0), 0u) << Replaced;
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");

  Type(Form1->Edit2, "53260145");
  Click(Form1->Button1);
  EXPECT_EQ(Form1->Edit3->Text(), Replaced);
  EXPECT_EQ(Form1->LB_Warnung->Caption(),
            "Blz wurde ersetzt Sonderregel Achtung IBAN enth\xE4lt die Bankleitzahl 37040044 statt 53260145!");
  EXPECT_TRUE(Boxes->Messages.empty());

  // The next computation empties the note before it is filled.
  Type(Form1->Edit2, "37040044");
  Click(Form1->Button1);
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
}

TEST_F(Form1Test, FindsTheBicOfTheBankCodeInTheDatabase) {
  WriteDatabase(DefaultDatabase(), {},
                {{"53260145", "GENODE51BIK", "Raiffeisenbank Biebergrund-Petersberg", "Petersberg"},
                 {"37040044", "COBADEFFXXX", "Commerzbank", "K\xF6ln"}});
  constexpr struct {
    const char* BankCode;
    const char* Bic;
    const char* Warning;
  } kCases[] = {{"53260145", "GENODE51BIK", ""},
                {"12345678", "", "Keine BIC zur Bankleitzahl gefunden"},
                {"37040044", "COBADEFFXXX", ""},
                {"370 400 44", "COBADEFFXXX", ""},  // written in groups
                {"", "", "Keine BIC zur Bankleitzahl gefunden"}};
  for (const auto& C : kCases) {
    // The old text goes in before the bank code is typed, so a row that expects no BIC fails if
    // neither the typing nor the lookup clears it.
    Form1->Edit4->SetText("alt");
    Type(Form1->Edit2, C.BankCode);
    Click(Form1->Button3);
    EXPECT_EQ(Form1->Edit4->Text(), C.Bic) << C.BankCode;
    EXPECT_EQ(Form1->LB_Warnung->Caption(), C.Warning) << C.BankCode;
  }
  EXPECT_TRUE(Boxes->Errors.empty());
  // This dataset is also the one NVX_SEPA1 refers to (see the start test), so the lookup has to
  // leave it closed, after hits and misses alike.
  EXPECT_FALSE(Form1->ADO_BIC_DATA->Active());
}

// Pasted between quotes into the statement, this text would make the condition true for the one
// record and show GENODE51BIK. Passed as a value it is compared as a whole and matches no bank
// code.
TEST_F(Form1Test, BicLookupTakesTheBankCodeAsAValueNotAsSql) {
  WriteDatabase(DefaultDatabase(), {}, {{"53260145", "GENODE51BIK", "Bank", "Ort"}});
  Type(Form1->Edit2, "x' OR '1'='1");
  Click(Form1->Button3);
  EXPECT_EQ(Form1->Edit4->Text(), "");
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "Keine BIC zur Bankleitzahl gefunden");
}

TEST_F(Form1Test, MissingDatabaseReachesTheErrorBoxAndTheWindowStaysUsable) {
  Form1->Edit6->SetText(Folder() + "fehlt/bic.mdb");
  Click(Form1->Button3);
  // Exactly one box is expected; the ASSERT also stops the test before Errors[0] is read from an
  // empty list.
  ASSERT_EQ(Boxes->Errors.size(), 1u);
  EXPECT_FALSE(Boxes->Errors[0].empty());
  EXPECT_EQ(Form1->Edit4->Text(), "");
  // The failed lookup must not leave a newly created database behind.
  EXPECT_FALSE(fw::FileExists(Folder() + "fehlt/bic.mdb"));
  // Still answering clicks.
  Click(Form1->Button1);
  EXPECT_EQ(Form1->Edit3->Text(), "DE51532601450000206890");
  EXPECT_TRUE(Form1->Showing());
}

TEST_F(Form1Test, OpensTheSepaWindowWithoutWaitingAndOnlyOnce) {
  WriteDatabase(DefaultDatabase(),
                {TBeleg{},
                 [] {
                   TBeleg B;
                   B.ID = 2;
                   B.Name = "Zweiter";
                   return B;
                 }()},
                {});
  Click(Form1->Button5);
  ASSERT_TRUE(Form2->Showing());
  EXPECT_TRUE(Form1->Showing());
  ASSERT_TRUE(Form2->Tbl_DTA->Active());
  // The position on the second record serves as a marker: a table opened again would stand on its
  // first record and show "Max Mustermann" after the second click.
  Form2->Tbl_DTA->Next();
  EXPECT_EQ(Form2->DBEdit1->Text(), "Zweiter");
  // A second click brings the open window forward and does not open the table again.
  Click(Form1->Button5);
  EXPECT_TRUE(Form2->Showing());
  EXPECT_EQ(Form2->DBEdit1->Text(), "Zweiter");
  EXPECT_TRUE(Boxes->Errors.empty());
}

// Qt links the widgets of a window in a ring, so the walk ends when it is back at Button1. The
// limit of 40 collected names ends it too if the ring does not lead back there. Widgets that do
// not take the focus by Tab, or that would stay hidden in the shown form, are passed over.
TEST_F(Form1Test, TabSequenceFollowsTheWindowsOrder) {
  std::vector<std::string> Chain;
  QWidget* Start = Form1->Button1->Widget();
  QWidget* W = Start;
  do {
    if ((W->focusPolicy() & Qt::TabFocus) && W->isVisibleTo(Form1->Widget()))
      Chain.push_back(W->objectName().toStdString());
    W = W->nextInFocusChain();
  } while (W != Start && Chain.size() < 40);
  EXPECT_EQ(Chain, (std::vector<std::string>{"Button1", "Edit1", "Edit2", "Edit3", "Edit4", "Button2", "Button3",
                                             "Edit5", "Button4", "Edit6", "Button6", "Button5"}));
}

TEST_F(Form1Test, IbanCheckTakesThePaperFormAndNamesWhatIsWrong) {
  // Each failing row meets a different stage of the check: foreign characters, a missing country
  // prefix, an unknown country, the length, then the check digits. "DE89 3704 0044 0532 0130 0"
  // has 21 characters without its blanks instead of 22 and so fails at the length.
  const std::string Foreign = "IBAN enth\xE4lt andere Zeichen als Buchstaben und Ziffern";
  // Some literals are cut in two because a hex escape takes in all hex digits that follow: \xA0
  // would swallow the 0044 behind it and \xFC the f. The byte \xA0 is a no-break space and has to
  // count as a blank.
  const struct {
    std::string Iban;
    bool Valid;
    std::string Warning;
  } kCases[] = {
      {"DE89 3704 0044 0532 0130 00", true, ""},
      {"de89370400440532013000", true, ""},
      {" de89 3704\xA0"
       "0044 0532 0130 00 ",
       true, ""},
      {"GB29 nwbk 6016 1331 9268 19", true, ""},
      {"DE89-3704-0044-0532-0130-00", false, Foreign},
      {"DE89 3704 0044 0532 0130 0\xE4", false, Foreign},
      {"8937 0400 4405 3201 3000", false, "IBAN beginnt nicht mit dem L\xE4nderkennzeichen"},
      {"XX89 3704 0044 0532 0130 00", false, "Land ist falsch"},
      {"DE89 3704 0044 0532 0130 0", false, "L\xE4nge ist falsch"},
      {"DE88 3704 0044 0532 0130 00", false,
       "Pr\xFC"
       "fziffer ist falsch"},
  };
  for (const auto& C : kCases) {
    // SetText puts the bytes in as they are, so the last expectation can compare the field with
    // exactly this text: the check ignores blanks and case but must not rewrite the field.
    Form1->Edit3->SetText(C.Iban);
    Click(Form1->Button2);
    EXPECT_EQ(Form1->Edit3->Color(), C.Valid ? clCheckValid : clCheckInvalid) << C.Iban;
    EXPECT_EQ(Form1->LB_Warnung->Caption(), C.Warning) << C.Iban;
    EXPECT_EQ(Form1->Edit3->Text(), C.Iban) << "the field keeps what was typed";
  }
}

TEST_F(Form1Test, IbanCheckKeepsTheNotesOfTheComputation) {
  fw::WriteFileBytes(Folder() + "DE_SONDERBLZ.csv", "53260145;37040044\r\n");
  Type(Form1->Edit1, "206920");
  Type(Form1->Edit2, "53260145");
  Click(Form1->Button1);
  const std::string Notes = Form1->LB_Warnung->Caption();
  // The notes must not be empty here, or keeping them could not be told from clearing them.
  ASSERT_EQ(Notes.rfind("Blz wurde ersetzt Sonderregel", 0), 0u) << Notes;
  Click(Form1->Button2);
  EXPECT_EQ(Form1->Edit3->Color(), clCheckValid);
  EXPECT_EQ(Form1->LB_Warnung->Caption(), Notes);
  // A reason goes in front of them.
  const std::string Computed = Form1->Edit3->Text();
  // Changes the first check digit alone: 9 becomes 0, any other digit becomes 9, so DE51 would
  // turn into DE91. That shifts the number by 10 to 90, never by a multiple of 97, so the check is
  // sure to fail.
  const std::string Other = Computed.substr(0, 2) + (Computed[2] == '9' ? "0" : "9") + Computed.substr(3);
  Type(Form1->Edit3, Other.c_str());
  Click(Form1->Button2);
  EXPECT_EQ(Form1->LB_Warnung->Caption(),
            "Pr\xFC"
            "fziffer ist falsch")
      << "another IBAN than the computed one has none of its notes";
  // With the computed IBAN back in the field its notes return, so they belong to that IBAN and are
  // not lost through the failed check in between.
  Type(Form1->Edit3, Computed.c_str());
  Click(Form1->Button2);
  EXPECT_EQ(Form1->LB_Warnung->Caption(), Notes);
  // The next computation's notes are the ones kept.
  Type(Form1->Edit2, "37040044");
  // This bank code is not replaced and gives no note. The check after it must show the empty
  // result, not the notes remembered from the first computation.
  Click(Form1->Button1);
  Click(Form1->Button2);
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
}

// The steps build on each other and must run in this order: the computation in step 1 has to
// remove the invalid colour of step 0, and step 6 checks the error text that step 5 left in Edit3.
// An empty string clears a field, while nullptr leaves it untouched.
TEST_F(Form1Test, EveryComputationAndCheckStartsFromAClearedColourAndMessage) {
  constexpr struct {
    const char* BankCode;  // typed into Edit2 before the step; nullptr keeps it
    const char* Iban;      // typed into Edit3 before the step; nullptr keeps it
    int Button;            // 1 "IBAN Berechnen", 2 "IBAN prüfen"
    fw::TColor Colour;     // of Edit3 afterwards
    const char* Warning;
  } kSteps[] = {
      {nullptr, "DE51532601450000206891", 2, clCheckInvalid,
       "Pr\xFC"
       "fziffer ist falsch"},
      {"53260145", nullptr, 1, fw::clWindow, ""},
      {nullptr, nullptr, 2, clCheckValid, ""},
      {nullptr, "XX51532601450000206890", 2, clCheckInvalid, "Land ist falsch"},
      {nullptr, "DE5153260145000020689", 2, clCheckInvalid, "L\xE4nge ist falsch"},
      {"5326014", nullptr, 1, fw::clWindow, ""},
      {nullptr, nullptr, 2, clCheckInvalid, "Das Feld enth\xE4lt eine Fehlermeldung und keine IBAN"},
      {nullptr, "", 2, fw::clWindow, ""},
  };
  int Step = 0;
  for (const auto& S : kSteps) {
    SCOPED_TRACE("Schritt " + std::to_string(Step++));
    if (S.BankCode) Type(Form1->Edit2, S.BankCode);
    if (S.Iban) Type(Form1->Edit3, S.Iban);
    Click(S.Button == 1 ? Form1->Button1 : Form1->Button2);
    EXPECT_EQ(Form1->Edit3->Color(), S.Colour);
    // The label is compared with Warning after a check; after a computation it must be empty for
    // the complete bank code. A step with button 1 has to name a bank code, because BankCode
    // becomes a std::string there and that must not be built from nullptr.
    if (S.Button == 2) {
      EXPECT_EQ(Form1->LB_Warnung->Caption(), S.Warning);
    } else if (std::string(S.BankCode) == "53260145") {
      EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
    }
  }
  // A wrong creditor id says so; a right one clears the message.
  Type(Form1->Edit5, "DE97ZZZ09999999999");
  Click(Form1->Button4);
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "Gl\xE4ubiger ID ist ung\xFCltig");
  Type(Form1->Edit5, "DE98ZZZ09999999999");
  Click(Form1->Button4);
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
  EXPECT_TRUE(Boxes->Errors.empty());
}

TEST_F(Form1Test, AnotherBankCodeClearsTheBicOfThePreviousOne) {
  WriteDatabase(DefaultDatabase(), {}, {{"53260145", "GENODE51BIK", "Bank", "Ort"}});
  Click(Form1->Button3);
  ASSERT_EQ(Form1->Edit4->Text(), "GENODE51BIK");
  // Deleting one digit is enough: the BIC goes at the key press, without a click, since 5326014 is
  // no longer the code it was found for.
  QTest::keyClick(Form1->Edit2->Widget(), Qt::Key_Backspace);
  EXPECT_EQ(Form1->Edit4->Text(), "");
  Type(Form1->Edit2, "53260145");
  Click(Form1->Button3);
  EXPECT_EQ(Form1->Edit4->Text(), "GENODE51BIK");
}

// Two databases with different names in their first record show which one the SEPA window is
// reading. It is opened on the first, so each later change of name proves that the open window
// changed its database.
TEST_F(Form1Test, TheDotsButtonPicksAnotherDatabaseAndTheSepaWindowFollows) {
  TBeleg First;
  First.Name = "Aus der ersten";
  WriteDatabase(DefaultDatabase(), {First}, {});
  const std::string Other = Folder() + "andere/";
  std::filesystem::create_directories(Other);
  TBeleg Second;
  Second.Name = "Aus der zweiten";
  WriteDatabase(Other + "kasse.mdb", {Second}, {{"53260145", "GENODE51BIK", "Bank", "Ort"}});

  Click(Form1->Button5);
  ASSERT_EQ(Form2->DBEdit1->Text(), "Aus der ersten");
  Boxes->OpenAs = "";
  Click(Form1->Button6);  // cancelled: nothing changes
  EXPECT_EQ(Boxes->OpenDialogRuns, 1);
  // The dialog is offered the folder of the database named in Edit6.
  EXPECT_EQ(Boxes->OpenInitialDir, Folder());
  EXPECT_NE(Boxes->OpenFilter.find("*.mdb"), std::string::npos);
  EXPECT_EQ(Form1->Edit6->Text(), DefaultDatabase());

  Boxes->OpenAs = Other + "kasse.mdb";
  Click(Form1->Button6);
  EXPECT_EQ(Form1->Edit6->Text(), Other + "kasse.mdb");
  // No click on Button5 comes in between: picking a file switches the open window at once.
  EXPECT_EQ(Form2->DBEdit1->Text(), "Aus der zweiten");
  Click(Form1->Button3);
  EXPECT_EQ(Form1->Edit4->Text(), "GENODE51BIK");

  // A path typed into Edit6: "SEPA Datei erstellen" opens the open window anew on it.
  Form1->Edit6->SetText(DefaultDatabase());
  // With an unchanged path this click keeps the open table and its position; here the path differs
  // from the one in use, so the table has to be opened again.
  Click(Form1->Button5);
  EXPECT_EQ(Form2->DBEdit1->Text(), "Aus der ersten");
  // The text behind << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(Boxes->Errors.empty()) << Boxes->Errors.front();
}

// The program in a folder whose name holds umlauts.
class Form1UmlautFolderTest : public Form1Test {
 protected:
  std::string ProgramSubfolder() const override {
    // The literal is split because the c of "cher" is a hex digit and would otherwise join the
    // escape \xBC.
    return "B\xC3\xBC"
           "cher-\xC3\x9C/";
  }  // "Bücher-Ü" in UTF-8
};

// The same path exists in two encodings: Folder() has the UTF-8 bytes of the file system, Edit6
// the Windows-1252 bytes that the provider takes. There ü is the single byte FC instead of C3 BC.
// A mix-up would miss the folder or name another one.
TEST_F(Form1UmlautFolderTest, BothWindowsOpenTheDatabaseBesideTheProgram) {
  const std::string Shown = Form1->Edit6->Text();
  EXPECT_NE(Shown.find("/B\xFC"
                       "cher-\xDC/bic.mdb"),
            std::string::npos)
      << Shown;
  EXPECT_EQ(Shown, DefaultDatabase());
  // The last 16 characters are the eight of the folder name, the slash and the seven of bic.mdb.
  // Compared as Unicode, they show that the widget displays the umlauts and not their raw bytes.
  EXPECT_EQ(static_cast<QLineEdit*>(Form1->Edit6->Widget())->text().right(16), QString::fromUtf8("Bücher-Ü/bic.mdb"));

  TBeleg B;
  B.Name = "Buchhandlung";
  WriteDatabase(DefaultDatabase(), {B}, {{"53260145", "GENODE51BIK", "Bank", "Ort"}});
  ASSERT_TRUE(std::filesystem::exists(Folder() + "bic.mdb"));  // the file system's name
  Click(Form1->Button3);
  EXPECT_EQ(Form1->Edit4->Text(), "GENODE51BIK");
  Click(Form1->Button5);
  ASSERT_TRUE(Form2->Tbl_DTA->Active());
  EXPECT_EQ(Form2->DBEdit1->Text(), "Buchhandlung");
  EXPECT_TRUE(Boxes->Errors.empty()) << Boxes->Errors.front();

  // The "…" dialog is offered the folder in the file system's bytes.
  Click(Form1->Button6);
  EXPECT_EQ(Boxes->OpenInitialDir, Folder());
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
}

// A folder name that the window's texts cannot hold: the window says so instead of failing later
// with a file name nobody wrote.
class Form1CyrillicFolderTest : public Form1Test {
 protected:
  std::string ProgramSubfolder() const override { return "\xD0\x9A\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0/"; }  // "Касса"
};

// Cyrillic letters have no Windows-1252 code, so the path cannot be converted without loss. The
// warning must stand there right after the start, before any click.
TEST_F(Form1CyrillicFolderTest, SaysThatTheFolderCannotBeShown) {
  EXPECT_NE(Form1->LB_Warnung->Caption().find("au\xDF"
                                              "erhalb von Windows-1252"),
            std::string::npos)
      << Form1->LB_Warnung->Caption();
  // Nor can a database picked in such a folder.
  Boxes->OpenAs = Folder() + "bic.mdb";
  // A refused pick has to leave the field as it was, so its text is kept for the comparison at the
  // end.
  const std::string Before = Form1->Edit6->Text();
  Click(Form1->Button6);
  ASSERT_EQ(Boxes->Errors.size(), 1u);
  EXPECT_NE(Boxes->Errors[0].find("l\xE4sst sich nicht \xF6"
                                  "ffnen"),
            std::string::npos)
      << Boxes->Errors[0];
  EXPECT_EQ(Form1->Edit6->Text(), Before);
}

}  // namespace

// Bank data: "BIC Ermitteln" on a table that sepatool blz-import filled, and the notes on the
// German account after "IBAN Berechnen".
#include <sys/wait.h>

#include <cstdlib>

#include "iban/NVX_Konto.h"
#include "tests/support/BlzFile.h"

#ifndef NVX_SEPATOOL
// Used when the build defines no path to the tool; tests that import a file ask HaveSepatool first
// and skip themselves without it.
#define NVX_SEPATOOL ""
#endif

namespace {

// Adds the import by the separate program sepatool. It shares nothing with the window but the
// database file, so an import during a test shows whether the window reads the file anew.
class Form1BankDataTest : public Form1Test {
 protected:
  // Imports the bank-code file File into the window's database with sepatool; its exit code.
  int ImportBlzFile(const std::string& File) {
    // The quotes keep paths with blanks together, so the paths must not hold a single quote
    // themselves. The tool's output is discarded; its exit code is the sole result.
    const std::string Cmd = std::string("'") + NVX_SEPATOOL + "' blz-import '" + File + "' --datenbank '" +
                            DefaultDatabase() + "' >/dev/null 2>&1";
    const int Rc = std::system(Cmd.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
    // 512, and WEXITSTATUS makes it 2 again. If no process could be started, or the shell did not
    // end normally, the result is -1, which no exit code can equal.
    return Rc == -1 || !WIFEXITED(Rc) ? -1 : WEXITSTATUS(Rc);
  }
  bool HaveSepatool() const { return !std::string(NVX_SEPATOOL).empty() && fw::FileExists(NVX_SEPATOOL); }
};

TEST_F(Form1BankDataTest, BicOfAnImportedBankCodeFileAndTheSuccessorOfADeletedCode) {
  if (!HaveSepatool()) GTEST_SKIP() << "sepatool fehlt";
  // The older table of four columns gets the file's columns added by the import.
  WriteDatabase(DefaultDatabase(), {}, {{"99999999", "XXXXDEXXXXX", "Alt", "Alt"}});
  fw::WriteFileBytes(Folder() + "blz.txt", nvx_test::SampleBlzFile());
  ASSERT_EQ(ImportBlzFile(Folder() + "blz.txt"), 0);
  // 99999999 was in the table before the import and is not found afterwards, so the import
  // replaces the old records. 12345678 comes a second time to show that its note returns after
  // lookups with other results.
  constexpr struct {
    const char* BankCode;
    const char* Bic;
    const char* Warning;
  } kCases[] = {
      {"53260145", "GENODEF1HFA", ""},
      // Announced for deletion (change mark U, deletion mark 1): valid until it is deleted.
      {"12345678", "GENODEF1UEB", "Bankleitzahl wird gel\xF6scht, Nachfolger: 87654321"},
      {"87654321", "GENODEF1VUE", ""},
      // Deleted (change mark D).
      {"20190109", "", "Bankleitzahl aufgel\xF6st"},
      {"99999999", "", "Keine BIC zur Bankleitzahl gefunden"},
      {"12345678", "GENODEF1UEB", "Bankleitzahl wird gel\xF6scht, Nachfolger: 87654321"},
      {"37040044", "COBADEFFXXX", ""},
  };
  for (const auto& C : kCases) {
    Form1->Edit4->SetText("alt");
    Type(Form1->Edit2, C.BankCode);
    Click(Form1->Button3);
    EXPECT_EQ(Form1->Edit4->Text(), C.Bic) << C.BankCode;
    EXPECT_EQ(Form1->LB_Warnung->Caption(), C.Warning) << C.BankCode;
  }
  EXPECT_TRUE(Boxes->Errors.empty());
  EXPECT_FALSE(Form1->ADO_BIC_DATA->Active());
}

// The age is counted from the day in the file name: blz_20200420.txt stands for 20.04.2020. The
// simulated clock is moved past the limit, while the imported data stay the same.
TEST_F(Form1BankDataTest, BicOfAnOldBankCodeFileSaysItIsOld) {
  if (!HaveSepatool()) GTEST_SKIP() << "sepatool fehlt";
  WriteDatabase(DefaultDatabase(), {}, {});
  fw::WriteFileBytes(Folder() + "blz_20200420.txt", nvx_test::SampleBlzFile());
  ASSERT_EQ(ImportBlzFile(Folder() + "blz_20200420.txt"), 0);
  const std::string Old = "Bankleitzahlendatei vom 20.04.2020 ist veraltet";
  // Six months after the file's day it is still current; a day later it is old.
  Clock.Moment = fw::EncodeDate(2020, 10, 20) + 0.5;
  Type(Form1->Edit2, "53260145");
  Click(Form1->Button3);
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
  Clock.Moment = fw::EncodeDate(2020, 10, 21) + 0.5;
  // The age note comes last and is joined by " - " when the lookup has something to say itself;
  // otherwise it stands alone. It also appears when no BIC was found.
  const struct {
    const char* BankCode;
    const char* Bic;
    std::string Warning;
  } kCases[] = {
      {"53260145", "GENODEF1HFA", Old},
      {"12345678", "GENODEF1UEB", "Bankleitzahl wird gel\xF6scht, Nachfolger: 87654321 - " + Old},
      {"99999999", "", "Keine BIC zur Bankleitzahl gefunden - " + Old},
  };
  for (const auto& C : kCases) {
    Type(Form1->Edit2, C.BankCode);
    Click(Form1->Button3);
    EXPECT_EQ(Form1->Edit4->Text(), C.Bic) << C.BankCode;
    EXPECT_EQ(Form1->LB_Warnung->Caption(), C.Warning) << C.BankCode;
  }
  // A current file says nothing of its age, and the old note goes.
  const std::string Today = "blz_20201001.txt";
  fw::WriteFileBytes(Folder() + Today, nvx_test::SampleBlzFile());
  ASSERT_EQ(ImportBlzFile(Folder() + Today), 0);
  Type(Form1->Edit2, "53260145");
  Click(Form1->Button3);
  EXPECT_EQ(Form1->Edit4->Text(), "GENODEF1HFA");
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
  EXPECT_TRUE(Boxes->Errors.empty());
}

// The account notes of "IBAN Berechnen" follow the methods of the file imported into the database.
TEST_F(Form1BankDataTest, AccountNotesTakeTheMethodsOfTheImportedFile) {
  if (!HaveSepatool()) GTEST_SKIP() << "sepatool fehlt";
  const std::string Wrong =
      "Achtung Kontonummer passt nicht zur Bankleitzahl (Pr\xFC"
      "fziffer)!";
  auto NotesFor = [&](const char* Account, const char* BankCode) {
    Type(Form1->Edit1, Account);
    Type(Form1->Edit2, BankCode);
    Click(Form1->Button1);
    return Form1->LB_Warnung->Caption();
  };
  // Without a database the library's method of 20070000 finds the check digits wrong.
  EXPECT_EQ(NotesFor("0123456789", "20070000"), Wrong);
  // A file that gives 20070000 a method without check digits, and a bank the library lacks.
  std::vector<nvx_test::TBlzRecord> Records = nvx_test::SampleBlzRecords();
  // This record changes the verdict on 0123456789 without touching the account: the same input
  // gave the check-digit note before the import and must give none after it.
  Records.push_back(
      {"20070000", '1', "Deutsche Bank", "20095", "Hamburg", "Deutsche Bank", "", "DEUTDEHHXXX", "09", 13});
  std::vector<std::string> Lines;
  for (const auto& R : Records) Lines.push_back(nvx_test::BlzRecordLine(R));
  WriteDatabase(DefaultDatabase(), {}, {});
  fw::WriteFileBytes(Folder() + "blz.txt", nvx_test::BlzFileText(Lines));
  ASSERT_EQ(ImportBlzFile(Folder() + "blz.txt"), 0);
  EXPECT_EQ(NotesFor("0123456789", "20070000"), "");
  // Method 06 weights the digits before the last from the right with 2, 3 and so on, modulo 11.
  // For 18 that is 1 * 2 = 2 and 11 - 2 = 9, so the last digit would have to be 9: 18 fails and 19
  // fits.
  EXPECT_EQ(NotesFor("18", "12345678"), Wrong);  // method 06 of the file
  EXPECT_EQ(NotesFor("19", "12345678"), "");
  // Another import is taken at the next computation, and without the database the library's again.
  fw::WriteFileBytes(Folder() + "blz.txt", nvx_test::SampleBlzFile());
  ASSERT_EQ(ImportBlzFile(Folder() + "blz.txt"), 0);
  // The second file has no record for 20070000. As long as an imported table is there it decides
  // alone, so the code counts as unknown and the library's method is not used as a substitute.
  EXPECT_EQ(NotesFor("0123456789", "20070000"), "Achtung Bankleitzahl unbekannt!");
  std::filesystem::remove(DefaultDatabase());
  EXPECT_EQ(NotesFor("0123456789", "20070000"), Wrong);
  EXPECT_TRUE(Boxes->Errors.empty());
}

// A table of an older import has no change mark: its deletion mark stands for a deleted code.
TEST_F(Form1BankDataTest, DeletionMarkOfATableWithoutChangeMarkIsADeletedCode) {
  WriteDatabase(DefaultDatabase(), {}, {{"12345678", "GENODEF1UEB", "Alt", "Alt"}});
  // The columns are added by hand to get a table with a deletion mark but no change mark. With
  // change mark U the same deletion mark would still give the BIC; here the code counts as
  // deleted, so the BIC stays empty and the successor is named.
  ExecSql(DefaultDatabase(), "ALTER TABLE BLZ ADD COLUMN NachfolgeBLZ VARCHAR(8)");
  ExecSql(DefaultDatabase(), "ALTER TABLE BLZ ADD COLUMN Loeschung YESNO");
  ExecSql(DefaultDatabase(), "UPDATE BLZ SET NachfolgeBLZ = '87654321', Loeschung = 1");
  Type(Form1->Edit2, "12345678");
  Click(Form1->Button3);
  EXPECT_EQ(Form1->Edit4->Text(), "");
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "Bankleitzahl aufgel\xF6st, Nachfolger: 87654321");
  EXPECT_TRUE(Boxes->Errors.empty());
}

TEST_F(Form1BankDataTest, StartValuesFindTheirBicInTheSystemsBankCodeFile) {
  if (!HaveSepatool()) GTEST_SKIP() << "sepatool fehlt";
  std::string File;
  std::error_code Ec;
  // With Ec a missing folder gives an empty range instead of an exception, and File stays empty.
  // Paths are compared as text, so among names with the date written as year, month, day the
  // newest file wins.
  for (const auto& E : std::filesystem::directory_iterator("/usr/share/ktoblzcheck", Ec))
    if (E.path().filename().string().rfind("blz_", 0) == 0 && E.path().string() > File) File = E.path().string();
  if (File.empty()) GTEST_SKIP() << "keine blz_*.txt in /usr/share/ktoblzcheck (Paket libktoblzcheck1v5)";
  WriteDatabase(DefaultDatabase(), {}, {});
  ASSERT_EQ(ImportBlzFile(File), 0);
  Click(Form1->Button3);
  EXPECT_EQ(Form1->Edit4->Text(), "GENODEF1HFA");
  // The fixture's clock stands at 7 March 2014, so a file dated later than that gets no age note.
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
}

TEST_F(Form1BankDataTest, AccountNotesJoinTheWarningLabelAndTheIbanStaysTheComputedOne) {
  const std::string NotDigits = "Achtung Kontonummer enthielt andere Zeichen als Ziffern!";
  const struct {
    std::string Account, BankCode, Warning;
  } kCases[] = {
      {"206890", "53260145", ""},
      {"2068\xE4\x80"
       "90",
       "53260145", NotDigits},
      {"1234567890123", "53260145", "Achtung Kontonummer ist l\xE4nger als 10 Stellen und wurde gek\xFCrzt!"},
      {"", "53260145", "Achtung Kontonummer fehlt!"},
      {"0123456789", "20070000",
       "Achtung Kontonummer passt nicht zur Bankleitzahl (Pr\xFC"
       "fziffer)!"},
      {"206890", "5326014", ""},   // the error text in Edit3 is enough
      {"206890", "53260145", ""},  // the next computation starts without the notes before
  };
  for (const auto& C : kCases) {
    // SetText is needed for the bytes \xE4\x80: Type reads them as Latin-1, where 80 is a control
    // character and not the euro sign of Windows-1252.
    Form1->Edit1->SetText(C.Account);
    Form1->Edit2->SetText(C.BankCode);
    Click(Form1->Button1);
    std::string Messages, Iban;
    // The library is called directly with the same input as a reference: the account notes may add
    // to the label but must not alter the IBAN. Its Messages are not compared.
    NVX_IBAN::ComputeIban("DE", C.Account, C.BankCode, Messages, Iban);
    EXPECT_EQ(Form1->Edit3->Text(), Iban) << C.Account;
    EXPECT_EQ(Form1->LB_Warnung->Caption(), C.Warning) << C.Account;
  }
  // Behind a rule note.
  fw::WriteFileBytes(Folder() + "DE_SONDERBLZ.csv", "53260145;37040044\r\n");
  // The hyphen brings the note on foreign characters, and the rule replaces the bank code, so four
  // notes meet in one label. Their order is fixed: the rule, the characters, the replaced code in
  // the IBAN, then the check digits.
  Form1->Edit1->SetText("2068-90");
  Form1->Edit2->SetText("53260145");
  Click(Form1->Button1);
  // The IBAN holds the replaced bank code, whose check-digit method the account fails.
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "Blz wurde ersetzt Sonderregel " + NotDigits +
                                              " Achtung IBAN enth\xE4lt die Bankleitzahl 37040044 statt 53260145!"
                                              " Achtung Kontonummer passt nicht zur Bankleitzahl (Pr\xFC"
                                              "fziffer)!");
  EXPECT_TRUE(Boxes->Errors.empty());
}

}  // namespace
