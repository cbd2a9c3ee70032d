// The SEPA test window on real database files: data-aware controls, the choice of document, the
// document of the record on screen and saving it.
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <sys/resource.h>

#include <QLineEdit>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "framework/core/Text.h"
#include "framework/db/Field.h"
#include "sepa/nvx_SEPA.h"
#include "tests/support/BankSimulator.h"
#include "tests/app/AppFixture.h"
#include "tests/support/Schemas.h"

namespace {

// Text between the first "<Tag...>" and its end tag; "?" when the element is missing.
std::string Element(const std::string& Xml, const std::string& Tag) {
  // Looks for the start tag without attributes in the whole text first, and for the form with
  // attributes after that. The ">" or the blank ends the name, so asking for "Dt" does not hit
  // "<DtOfSgntr>". Entities and child elements come back as raw text, so the expected strings in
  // the tests have to contain them the way the document writes them.
  size_t Open = Xml.find("<" + Tag + ">");
  std::string StartTag = "<" + Tag + ">";
  if (Open == std::string::npos) {
    Open = Xml.find("<" + Tag + " ");
    if (Open == std::string::npos) return "?";
    // With attributes the length of the start tag is known only from its ">". For <A b="1">x</A>
    // the tag begins at 0 and its ">" is at 8, so StartTag has 9 characters, Begin is 9 and the
    // result is "x".
    StartTag = Xml.substr(Open, Xml.find('>', Open) - Open + 1);
  }
  size_t Begin = Open + StartTag.size();
  // The search starts behind the start tag and takes the first end tag of that name. A missing end
  // tag gives "?" as well, so a test cannot tell it from a missing element.
  size_t End = Xml.find("</" + Tag + ">", Begin);
  return End == std::string::npos ? "?" : Xml.substr(Begin, End - Begin);
}

// Counts plain text, not elements. The search goes on one character after the last hit, so
// overlapping hits count: "aa" is found twice in "aaa". For a start tag written with both brackets
// this makes no difference, and its end tag is not counted because of the "/".
int Count(const std::string& Xml, const std::string& Text) {
  int N = 0;
  for (size_t P = Xml.find(Text); P != std::string::npos; P = Xml.find(Text, P + 1)) ++N;
  return N;
}

std::string IsoDate(fw::TDateTime D) { return fw::FormatDateTime("yyyy-mm-dd", D); }

// Empty when Xml is valid against the schema file; the parser's complaint otherwise.
std::string SchemaErrors(const std::string& Xml, const std::string& SchemaFile) {
  std::string Errors;
  // No encoding is passed, so libxml2 goes by the XML declaration in the text, or by UTF-8 without
  // one. The memo holds Windows-1252 bytes, so a test with umlauts in the document must convert it
  // with Cp1252ToUtf8 before calling this. The options forbid network access and keep the parser
  // from printing, because the returned text is the report.
  xmlDocPtr Doc = xmlReadMemory(Xml.data(), static_cast<int>(Xml.size()), "memo.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // Nothing else has been allocated yet, so this early return has nothing to free. From here on,
  // both branches run through to the frees at the end.
  if (!Doc) return "nicht wohlgeformt";
  xmlSchemaParserCtxtPtr PCtx = xmlSchemaNewParserCtxt(SchemaFile.c_str());
  xmlSchemaPtr Schema = xmlSchemaParse(PCtx);
  if (!Schema) {
    Errors = "Schema nicht lesbar: " + SchemaFile;
  } else {
    xmlSchemaValidCtxtPtr VCtx = xmlSchemaNewValidCtxt(Schema);
    // The validator returns 0 for a valid document, a positive code for an invalid one and a
    // negative one for an internal failure. Both kinds of non-zero result are reported, so a
    // validator that could not run does not pass as a valid document.
    if (xmlSchemaValidateDoc(VCtx, Doc) != 0) Errors = "ung\xFCltig gegen " + SchemaFile;
    xmlSchemaFreeValidCtxt(VCtx);
    xmlSchemaFree(Schema);
  }
  xmlSchemaFreeParserCtxt(PCtx);
  xmlFreeDoc(Doc);
  return Errors;
}

// The last choice is there because RB_LA_B2B stays checked when the user goes back to a transfer.
// It shows that this leftover does not get into the transfer's document.
enum class TChoice { Transfer, Basis, B2B, B2BThenTransfer };

class Form2Test : public TAppTest {
 protected:
  // Writes the sample rows into the database the IBAN window names and opens the SEPA window.
  void OpenWith(const std::vector<TBeleg>& Rows) {
    // A failed ASSERT in this helper leaves the helper, not the test that called it. Boxes
    // collects what the windows would show: Errors, Messages and Questions keep growing until a
    // test clears them, so counts in the tests include earlier clicks.
    WriteDatabase(DefaultDatabase(), Rows, {});
    Click(Form1->Button5);
    ASSERT_TRUE(Form2->Showing());
    ASSERT_TRUE(Form2->Tbl_DTA->Active());
  }
  void Click(fw::TButton* B) { QTest::mouseClick(B->Widget(), Qt::LeftButton); }
  // Without a position QTest clicks the centre of the widget. On a wide radio button that can lie
  // to the right of the caption, where Qt does not take the click, so the point near the left edge
  // is used, where the circle is.
  void Click(fw::TRadioButton* R) { QTest::mouseClick(R->Widget(), Qt::LeftButton, {}, QPoint(6, 8)); }
  void Choose(TChoice C) {
    // RB_Lastschrift is clicked before the kind of direct debit, as a user has to do it, because
    // the direct debit boxes are hidden until then. Both clicks are made whatever was chosen
    // before, so the result does not depend on the previous case.
    switch (C) {
      case TChoice::Transfer:
        Click(Form2->RadioButton4);
        break;
      case TChoice::Basis:
        Click(Form2->RB_Lastschrift);
        Click(Form2->RB_LABASIS);
        break;
      case TChoice::B2B:
        Click(Form2->RB_Lastschrift);
        Click(Form2->RB_LA_B2B);
        break;
      case TChoice::B2BThenTransfer:
        Choose(TChoice::B2B);
        Click(Form2->RadioButton4);
        break;
    }
  }
  std::string Memo() { return Form2->Memo1->Text(); }
  static TBeleg Record17() {
    // Fields not set here keep the defaults of TBeleg, and the tests read them from the object
    // instead of repeating them. The name has an "&" and umlauts to exercise escaping and
    // encoding. The amount 1234.5 shows grouping and padding: "1.234,50" in the window, "1234.50"
    // in the document. Termin is 13 days after the tests' today, so a test that leaves it alone
    // gets no question about the date.
    TBeleg B;
    B.ID = 17;
    B.Name = "M\xFCller & S\xF6hne";
    B.Betrag = 1234.5;
    B.Termin = fw::EncodeDate(2014, 3, 20);
    B.Mandatsdatum = fw::EncodeDate(2013, 11, 4);
    B.Datum = fw::EncodeDate(2014, 3, 1);
    return B;
  }
  // Records 3, 8 and 12 of "Kunde 3" ... with 1.25 EUR times the ID.
  static std::vector<TBeleg> ThreeCustomers() {
    std::vector<TBeleg> Rows;
    // The IDs have gaps so that a position in the table cannot pass for an ID: the second row is
    // record 8. The amounts are 3.75, 10.00 and 15.00.
    for (int Id : {3, 8, 12}) {
      TBeleg B = Record17();
      B.ID = Id;
      B.Name = "Kunde " + std::to_string(Id);
      B.Betrag = Id * 1.25;
      Rows.push_back(B);
    }
    return Rows;
  }
  const fw::TDateTime Today = fw::EncodeDate(2014, 3, 7);
};

// Looks at the window before Button5 of the IBAN window is clicked. Tbl_DTA is still closed, so
// these are the window's own initial values and no record has changed them yet.
TEST_F(Form2Test, StartsHiddenWithTransferChosenAndTheDirectDebitBoxesHidden) {
  EXPECT_FALSE(Form2->Showing());
  EXPECT_EQ(Form2->Caption(), "SEPA Testform");
  EXPECT_TRUE(Form2->RadioButton4->Checked());
  EXPECT_FALSE(Form2->RB_Lastschrift->Checked());
  EXPECT_TRUE(Form2->RB_LABASIS->Checked());
  EXPECT_FALSE(Form2->RB_LA_B2B->Checked());
  EXPECT_FALSE(Form2->GB_Lastschrift->Visible());
  EXPECT_FALSE(Form2->GB_Lastschrift2->Visible());
  EXPECT_EQ(Form2->ED_GL_ID->Text(), "DE98ZZZ09999999999");
  EXPECT_EQ(Form2->DBComboBox1->Items(), (std::vector<std::string>{"OOFF", "FRST", "RCUR", "FNAL"}));
  EXPECT_TRUE(Form2->DBCB_Mandat->Items().empty());
  EXPECT_EQ(Form2->Memo1->Text(), "");
  EXPECT_FALSE(Form2->Tbl_DTA->Active());
}

TEST_F(Form2Test, RadioButtonsShowTheDirectDebitBoxesOnlyForADirectDebit) {
  OpenWith({Record17()});
  // The last three steps carry the point. B2B is chosen in the step before, a transfer hides the
  // boxes but leaves B2B checked, and going back to direct debit shows them with B2B still chosen.
  constexpr struct {
    int Click;  // 0 Überweisung, 1 Lastschrift, 2 Basis, 3 Firmen (B2B)
    bool BoxesShown;
    bool B2BChecked;
  } kSteps[] = {{1, true, false}, {3, true, true}, {2, true, false}, {3, true, true},
                {0, false, true}, {1, true, true}, {0, false, true}};
  fw::TRadioButton* Buttons[] = {Form2->RadioButton4, Form2->RB_Lastschrift, Form2->RB_LABASIS, Form2->RB_LA_B2B};
  int Step = 0;
  for (const auto& S : kSteps) {
    Click(Buttons[S.Click]);
    EXPECT_EQ(Form2->GB_Lastschrift->Visible(), S.BoxesShown) << "Schritt " << Step;
    EXPECT_EQ(Form2->GB_Lastschrift2->Visible(), S.BoxesShown) << "Schritt " << Step;
    // Visible() is the framework's own property, while isVisible() of Qt is true only if the
    // parents are on screen too. This check therefore needs the window opened by OpenWith.
    EXPECT_EQ(Form2->GB_Lastschrift->Widget()->isVisible(), S.BoxesShown) << "Schritt " << Step;
    EXPECT_EQ(Form2->RB_LA_B2B->Checked(), S.B2BChecked) << "Schritt " << Step;
    EXPECT_NE(Form2->RB_LA_B2B->Checked(), Form2->RB_LABASIS->Checked()) << "Schritt " << Step;
    ++Step;
  }
}

TEST_F(Form2Test, DataControlsShowTheirColumnsOfTheRecordOnScreen) {
  // Tage gets a value because the loop below demands a non-empty field for each row, including the
  // one of DBEdit11.
  TBeleg B = Record17();
  B.Tage = 3;
  OpenWith({B});
  const struct {
    fw::TControl* Control;
    // The text is read through the concrete control class, so each row brings its own function for
    // the cast. EDIT and COMBO expand to two initialisers, the control and that function. The
    // static_cast is not checked at run time, so a new row has to use the macro that fits the
    // class of its control.
    std::string (*TextOf)(fw::TControl*);
    const char* Column;
    const char* Hint;
  } kControls[] = {
#define EDIT(C) Form2->C, [](fw::TControl* X) { return static_cast<fw::TDBEdit*>(X)->Text(); }
#define COMBO(C) Form2->C, [](fw::TControl* X) { return static_cast<fw::TDBComboBox*>(X)->Text(); }
      {EDIT(DBEdit1), "Name", "Name"},
      {EDIT(DBEdit2), "IBAN", "Kontonummer"},
      {EDIT(DBEdit3), "BIC", "Bankleitzahl"},
      {EDIT(DBEdit5), "Betrag", "Betrag"},
      {EDIT(DBEdit6), "Verwendungszweck1", "1. Verwendungszweck"},
      {EDIT(DBEdit7), "Verwendungszweck2", "2. Verwendungszweck"},
      {EDIT(DBEdit8), "Name2", ""},
      {EDIT(DBEdit10), "IBAN2", "Auftraggeber Name"},
      {COMBO(DBCB_Mandat), "MandatsID", "Lastschriftmandatsnummer"},
      {EDIT(DBEdit11), "Tage", ""},
      {EDIT(DBEdit12), "Mandatsdatum", ""},
      {COMBO(DBComboBox1), "Lastschriftart", ""},
      {EDIT(DBEdit4), "BIC2", "Bankleitzahl"},
      {EDIT(DBEdit9), "Termin", ""},
      {EDIT(DBEdit13), "Datum", ""},
#undef EDIT
#undef COMBO
  };
  for (const auto& C : kControls) {
    fw::TField* F = Form2->Tbl_DTA->FieldByName(C.Column);
    // Without this check an empty field would compare equal to an empty control, and a control
    // bound to nothing would pass. The next line compares with Text(), the display form of the
    // field, which for Betrag is "1.234,50".
    EXPECT_FALSE(F->AsString().empty()) << C.Column;
    EXPECT_EQ(C.TextOf(C.Control), F->Text()) << C.Control->Name;
    EXPECT_EQ(C.Control->Hint(), C.Hint) << C.Control->Name;
  }
  EXPECT_EQ(Form2->DBEdit1->Text(), B.Name);
  EXPECT_EQ(Form2->DBEdit5->Text(), "1.234,50");
  EXPECT_EQ(Form2->DBEdit9->Text(), "20.03.2014");
}

TEST_F(Form2Test, SepaAusgabeWritesTheChosenDocumentForTheRecordOnScreen) {
  OpenWith({Record17()});
  Click(Form2->RB_Format2009);  // the lines below are those of the 2009 format
  const struct {
    TChoice Choice;
    const char* Root;
    const char* Method;
    const char* Instrument;  // "" for none
  } kCases[] = {{TChoice::Transfer, "CstmrCdtTrfInitn", "TRF", ""},
                {TChoice::Basis, "CstmrDrctDbtInitn", "DD", "CORE"},
                {TChoice::B2B, "CstmrDrctDbtInitn", "DD", "B2B"},
                {TChoice::B2BThenTransfer, "CstmrCdtTrfInitn", "TRF", ""}};
  const TBeleg B = Record17();
  // The window stays open between the cases, so each one starts from the choice and the document
  // the previous one left. That makes the last case meaningful: it goes through B2B and must still
  // end as a plain transfer.
  for (const auto& C : kCases) {
    Choose(C.Choice);
    Click(Form2->Button1);
    const std::string X = Memo();
    const bool Debit = std::string(C.Method) == "DD";
    SCOPED_TRACE(C.Root + std::string("/") + C.Instrument);
    EXPECT_EQ(Count(X, std::string("<") + C.Root + ">"), 1);
    EXPECT_EQ(Element(X, "PmtMtd"), C.Method);
    EXPECT_EQ(Element(X, "MsgId"), "17");
    EXPECT_EQ(Element(X, "PmtInfId"), "17");
    // The application's clock stands still in these tests, which is why a creation time can be
    // compared literally, down to the second.
    EXPECT_EQ(Element(X, "CreDtTm"), "2014-03-07T09:05:03.000Z");
    EXPECT_EQ(Element(X, "NbOfTxs"), "1");
    EXPECT_EQ(Element(X, "CtrlSum"), "1234.50");
    EXPECT_EQ(Element(X, "BtchBookg"), "false");
    EXPECT_EQ(Element(X, "InstdAmt"), "1234.50");
    EXPECT_EQ(Element(X, "EndToEndId"), B.MandatsID);
    // The remittance text starts with a blank and has one blank between its two parts, and the
    // expected string pins that down.
    EXPECT_EQ(Element(X, "Ustrd"), " " + B.Verwendungszweck1 + " " + B.Verwendungszweck2);
    // The counterparty's name, made fit for the document.
    EXPECT_EQ(Count(X, "<Nm>" + nvx_SEPA::EscapeXmlText(B.Name, false) + "</Nm>"), 1);
    EXPECT_EQ(Count(X, "<Nm>" + B.Name2 + "</Nm>"), 2);  // initiating party and sender
    EXPECT_EQ(Count(X, "<IBAN>" + B.IBAN2 + "</IBAN>"), 1);
    EXPECT_EQ(Count(X, "<BIC>" + B.BIC2 + "</BIC>"), 1);
    EXPECT_EQ(Count(X, "<IBAN>" + B.IBAN + "</IBAN>"), 1);
    EXPECT_EQ(Count(X, "<BIC>" + B.BIC + "</BIC>"), 1);
    if (Debit) {
      // Element returns the child element with its line breaks and indentation, so this line also
      // fixes the CRLF line ends and the nesting depth of the layout.
      EXPECT_EQ(Element(X, "LclInstrm"), "\r\n      <Cd>" + std::string(C.Instrument) + "</Cd>\r\n     ");
      EXPECT_EQ(Element(X, "SeqTp"), "FRST");
      EXPECT_EQ(Element(X, "ReqdColltnDt"), "2014-03-20");
      EXPECT_EQ(Element(X, "MndtId"), B.MandatsID);
      EXPECT_EQ(Element(X, "DtOfSgntr"), "2013-11-04");
      EXPECT_NE(X.find("<Id>DE98ZZZ09999999999</Id>"), std::string::npos);
      EXPECT_EQ(Count(X, "<DrctDbtTxInf>"), 1);
    } else {
      // Here "?" is the wanted result: a transfer without this element.
      EXPECT_EQ(Element(X, "LclInstrm"), "?");
      EXPECT_EQ(Element(X, "ReqdExctnDt"), "2014-03-20");
      EXPECT_EQ(Count(X, "<CdtTrfTxInf>"), 1);
      // ED_GL_ID still holds the creditor id while its boxes are hidden, so the whole text is
      // searched to show that it is not written into a transfer.
      EXPECT_EQ(X.find("DE98ZZZ09999999999"), std::string::npos);
    }
    EXPECT_TRUE(fw::EndsText("</Document>", X));
    EXPECT_EQ(SchemaErrors(X, nvx_test::SchemaFile(Debit ? "pain.008.002.02" : "pain.001.002.03")), "");
  }
  EXPECT_TRUE(Boxes->Errors.empty());
}

TEST_F(Form2Test, TheCreditorIdOfTheWindowGoesIntoADirectDebit) {
  OpenWith({Record17()});
  Form2->ED_GL_ID->SetText("DE02ZZZ01234567890");
  Choose(TChoice::Basis);
  Click(Form2->Button1);
  EXPECT_NE(Memo().find("<Id>DE02ZZZ01234567890</Id>"), std::string::npos);
}

// Today is Friday, 7 March 2014; a direct debit is due on Monday, 10 March, at the earliest. A date
// the bank does not take is moved there when the user says "Ja".
TEST_F(Form2Test, RequestedDateFollowsTageTerminAndToday) {
  // The tests' today is Friday, 7 March 2014. Tage counts calendar days from it, so 5 gives the
  // 12th, across the weekend. Tage 0 or empty leaves the date to Termin, and with both empty today
  // is requested, which is too early for a direct debit and moves to Monday the 10th. Saturday the
  // 15th moves to Monday the 17th.
  const struct {
    std::optional<int> Tage;
    std::optional<fw::TDateTime> Termin;
    fw::TDateTime Expected;
    bool Asked;  // the date is not taken: the window offers to move it
  } kCases[] = {
      {5, fw::EncodeDate(2030, 1, 1), fw::EncodeDate(2014, 3, 12), false},  // Tage wins over Termin
      {5, std::nullopt, fw::EncodeDate(2014, 3, 12), false},
      {0, fw::EncodeDate(2014, 4, 1), fw::EncodeDate(2014, 4, 1), false},
      {std::nullopt, fw::EncodeDate(2014, 3, 6), fw::EncodeDate(2014, 3, 10), true},  // yesterday
      {std::nullopt, std::nullopt, fw::EncodeDate(2014, 3, 10), true},                // today
      {0, fw::EncodeDate(2014, 3, 15), fw::EncodeDate(2014, 3, 17), true},            // a Saturday
  };
  std::vector<TBeleg> Rows;
  int Id = 1;
  for (const auto& C : kCases) {
    TBeleg B = Record17();
    B.ID = Id++;
    // The choice of document follows the kind of the record on screen. With "L" in each row,
    // stepping to the next record keeps the direct debit chosen.
    B.Belegart = "L";
    B.Tage = C.Tage;
    B.Termin = C.Termin;
    Rows.push_back(B);
  }
  OpenWith(Rows);
  Choose(TChoice::Basis);
  for (const auto& C : kCases) {
    // Cleared for each record, so that the size below counts the questions of this click alone.
    // The expected dates also rely on the date question being answered with yes, which this test
    // leaves at its default.
    Boxes->Questions.clear();
    Click(Form2->Button1);
    // Read from the table and not counted along, so the question is checked against the record
    // that is really on screen.
    const std::string Id = Form2->Tbl_DTA->Fields[0]->AsString();
    EXPECT_EQ(Element(Memo(), "ReqdColltnDt"), IsoDate(C.Expected)) << "ID " << Id;
    // An ASSERT, because the lines below index Questions[0], which must not happen on an empty
    // list.
    ASSERT_EQ(Boxes->Questions.size(), C.Asked ? 1u : 0u) << "ID " << Id;
    if (C.Asked) {
      EXPECT_NE(Boxes->Questions[0].find("Beleg " + Id + ": "), std::string::npos) << Boxes->Questions[0];
      EXPECT_NE(Boxes->Questions[0].find("fr\xFChestens m\xF6glich ist der " + fw::DateToStr(C.Expected)),
                std::string::npos)
          << Boxes->Questions[0];
    }
    // The window records the date of the file from Termin, or now when Termin is empty.
    EXPECT_DOUBLE_EQ(Form2->NVX_SEPA1->Datum, C.Termin ? *C.Termin : Clock.Moment);
    // The rows were stored with ascending IDs in the order of kCases, so one step here goes with
    // one step of the loop.
    Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbNext);
  }
}

// "Nein" keeps the date, which is then a warning like any other; "Abbrechen" writes nothing. The
// 2009 format writes today for a date in the past and says so.
TEST_F(Form2Test, ADateTheBankDoesNotTakeIsKeptOnNoAndWarnedAbout) {
  TBeleg B = Record17();
  // Four days before the tests' today. The record is a transfer, for which today itself is the
  // earliest date, so the message names the 07.03. and not the 10.03. as for a direct debit.
  B.Termin = fw::EncodeDate(2014, 3, 3);
  OpenWith({B});
  Form2->Memo1->SetText("vorher");
  Boxes->Answer = fw::TMsgAnswer::Cancel;
  Click(Form2->Button1);
  EXPECT_EQ(Boxes->Questions.size(), 1u);
  EXPECT_EQ(Memo(), "vorher") << "nothing written";

  Boxes->Questions.clear();
  Boxes->Answer = fw::TMsgAnswer::No;
  Click(Form2->Button1);
  // Boxes->Answer replies to the date question, which has three answers. The list of warnings is a
  // yes-or-no question and goes by ConfirmAnswer, which is why the document is written although
  // Answer is No.
  ASSERT_EQ(Boxes->Questions.size(), 2u) << "the dates, then the warnings";
  EXPECT_NE(Boxes->Questions[1].find("Warnung: Beleg 17: der Ausf\xFChrungstermin 03.03.2014 liegt vor heute; "
                                     "fr\xFChestens m\xF6glich ist der 07.03.2014"),
            std::string::npos)
      << Boxes->Questions[1];
  // The 2019 format wraps the date in a <Dt> child of ReqdExctnDt. In the 2009 format below, the
  // date is the text of ReqdExctnDt itself, so the two halves of this test read different
  // elements.
  EXPECT_EQ(Element(Memo(), "Dt"), "2014-03-03") << "written as asked";

  Click(Form2->RB_Format2009);
  Boxes->Questions.clear();
  Click(Form2->Button1);
  ASSERT_EQ(Boxes->Questions.size(), 2u);
  EXPECT_NE(Boxes->Questions[1].find("03.03.2014 liegt vor heute; das Format 2009 schreibt stattdessen den heutigen "
                                     "Tag (07.03.2014)"),
            std::string::npos)
      << Boxes->Questions[1];
  EXPECT_EQ(Element(Memo(), "ReqdExctnDt"), "2014-03-07");
}

TEST_F(Form2Test, DocumentCoversOnlyTheRecordOnScreen) {
  OpenWith(ThreeCustomers());
  Click(Form2->RB_Format2009);  // its message id is the record's ID
  // A real mouse click on the navigator's button, where other tests call BtnClick directly. It
  // moves from record 3 to record 8.
  QTest::mouseClick(Form2->DBNavigator1->Button(fw::TNavigateBtn::nbNext), Qt::LeftButton);
  Click(Form2->Button1);
  EXPECT_EQ(Element(Memo(), "MsgId"), "8");
  EXPECT_EQ(Element(Memo(), "NbOfTxs"), "1");
  // Record 8 has the amount 8 * 1.25 = 10.00. The sum over the three records would be 28.75, so a
  // document that took in the whole table would show here as well.
  EXPECT_EQ(Element(Memo(), "CtrlSum"), "10.00");
  EXPECT_EQ(Count(Memo(), "<CdtTrfTxInf>"), 1);
  // The data set stays on that record.
  EXPECT_EQ(Form2->DBEdit1->Text(), "Kunde 8");
}

TEST_F(Form2Test, EditedFieldsGoIntoTheDocumentAndThePostIntoTheDatabase) {
  OpenWith({Record17()});
  auto* Line = static_cast<QLineEdit*>(Form2->DBEdit1->Widget());
  Line->setFocus();
  Line->selectAll();
  QTest::keyClicks(Line, "Neuer Name");
  // The first key puts the table into edit state, although the field itself gets the text only
  // when the edit is finished. The click on Button1 below does that without Enter having been
  // pressed.
  EXPECT_EQ(Form2->Tbl_DTA->State(), fw::dsEdit);
  Click(Form2->Button1);
  EXPECT_NE(Memo().find("<Nm>Neuer Name</Nm>"), std::string::npos);
  // Button1 has already saved the record, so the navigator's post comes to a table with nothing
  // pending and must not report an error for it.
  Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbPost);
  EXPECT_TRUE(Boxes->Errors.empty()) << (Boxes->Errors.empty() ? "" : Boxes->Errors[0]);
  // Closing and showing again reads the record back from the file.
  Form2->Close();
  Click(Form1->Button5);
  EXPECT_EQ(Form2->DBEdit1->Text(), "Neuer Name");
}

TEST_F(Form2Test, EmptyTableSaysSo) {
  OpenWith({});
  // The marker text shows whether the click touched the memo. For an empty table the memo is
  // cleared, whereas a cancelled or failed output leaves "vorher" in place in the other tests.
  Form2->Memo1->SetText("vorher");
  Click(Form2->Button1);
  EXPECT_EQ(Memo(), "");
  EXPECT_EQ(Boxes->Messages, (std::vector<std::string>{"Keine Belege vorhanden"}));
  EXPECT_TRUE(Boxes->Errors.empty());
}

// Whatever moved the table, the document is the one of the record the window shows; the
// navigator's last-record button and a step past the end leave the table at its end.
TEST_F(Form2Test, DocumentIsOfTheRecordShownAfterEveryMove) {
  OpenWith(ThreeCustomers());
  Click(Form2->RB_Format2009);  // its message id is the record's ID
  using B = fw::TNavigateBtn;
  const struct {
    std::vector<B> Moves;
    bool PastTheEnd;
    const char* Shown;
  } kCases[] = {{{B::nbLast}, false, "12"},
                {{B::nbFirst}, false, "3"},
                {{B::nbFirst, B::nbNext}, false, "8"},
                {{B::nbLast, B::nbPrior}, false, "8"},
                {{B::nbLast}, true, "12"},
                {{B::nbFirst, B::nbLast, B::nbNext}, false, "12"}};
  for (const auto& C : kCases) {
    // Resets the memo so that a document from the case before cannot pass for a new one. Two
    // neighbouring cases both expect record 8, and without this a click that wrote nothing would
    // go unnoticed.
    Form2->Memo1->SetText("vorher");
    for (B Move : C.Moves) Form2->DBNavigator1->BtnClick(Move);
    // Moves the table directly, without the navigator. The controls and the document must still
    // agree on the last record.
    if (C.PastTheEnd) Form2->Tbl_DTA->Next();
    SCOPED_TRACE(C.Shown);
    ASSERT_EQ(Form2->DBEdit1->Text(), std::string("Kunde ") + C.Shown);
    Click(Form2->Button1);
    EXPECT_EQ(Element(Memo(), "MsgId"), C.Shown);
    EXPECT_EQ(Count(Memo(), "<Nm>Kunde " + std::string(C.Shown) + "</Nm>"), 1);
    EXPECT_EQ(Element(Memo(), "NbOfTxs"), "1");
  }
  // The message after << is evaluated only when the check fails, so Errors[0] is not touched while
  // the list is empty. The same form is used in other tests here.
  EXPECT_TRUE(Boxes->Errors.empty()) << Boxes->Errors[0];
}

// The Belegart choice is the record's kind: it follows the record shown, a click changes the
// record, and a record without a kind is written only when the user says so.
TEST_F(Form2Test, TheBelegartChoiceShowsAndChangesTheRecordsKind) {
  TBeleg Transfer = Record17(), Debit = Record17(), NoKind = Record17();
  Debit.ID = 18;
  Debit.Belegart = "L";
  NoKind.ID = 19;
  NoKind.Belegart = "";
  OpenWith({Transfer, Debit, NoKind});
  EXPECT_TRUE(Form2->RadioButton4->Checked());
  Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbNext);
  EXPECT_TRUE(Form2->RB_Lastschrift->Checked());
  EXPECT_TRUE(Form2->GB_Lastschrift->Visible());
  Click(Form2->Button1);
  EXPECT_EQ(Count(Memo(), "<CstmrDrctDbtInitn>"), 1);
  EXPECT_EQ(Form2->Tbl_DTA->State(), fw::dsBrowse);  // showing the kind changed nothing

  // Record 18 becomes a transfer; "SEPA Ausgabe" saves that with the document.
  Click(Form2->RadioButton4);
  // The radio button writes into the field at once, "U" for a transfer and "L" for a direct debit,
  // but the record in the file changes only with the save done by Button1.
  EXPECT_EQ(Form2->Tbl_DTA->FieldByName("Belegart")->AsString(), "U");
  Click(Form2->Button1);
  EXPECT_EQ(Count(Memo(), "<CstmrCdtTrfInitn>"), 1);
  Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbFirst);
  Click(Form2->RB_Lastschrift);  // record 17, left unsaved by the move back...
  // Cancel has to come before the move, because moving to another record saves a pending edit.
  // Without it record 17 would be stored as a direct debit.
  Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbCancel);
  Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbNext);
  EXPECT_TRUE(Form2->RadioButton4->Checked());  // ...and record 18 holds its new kind

  // Record 19 has no kind: the choice stays, and writing it is asked about.
  Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbNext);
  // A record without a kind does not change the radio buttons, so what is checked here is the
  // choice of record 18, shown just before.
  EXPECT_TRUE(Form2->RadioButton4->Checked());
  Form2->Memo1->SetText("vorher");
  Boxes->ConfirmAnswer = false;
  Click(Form2->Button1);
  ASSERT_EQ(Boxes->Questions.size(), 1u);
  EXPECT_NE(Boxes->Questions[0].find("Der Beleg 19 hat keine Belegart"), std::string::npos) << Boxes->Questions[0];
  EXPECT_TRUE(fw::EndsText("Trotzdem schreiben?", Boxes->Questions[0])) << Boxes->Questions[0];
  EXPECT_EQ(Memo(), "vorher");
  Boxes->ConfirmAnswer = true;
  Click(Form2->Button1);
  EXPECT_EQ(Count(Memo(), "<CstmrCdtTrfInitn>"), 1);
  EXPECT_TRUE(Boxes->Errors.empty()) << Boxes->Errors[0];
}

// A BELEGE without the column Belegart is offered it on opening, once per database.
TEST_F(Form2Test, ATableWithoutTheKindColumnIsOfferedIt) {
  // The last argument leaves the column Belegart out of the table.
  WriteDatabase(DefaultDatabase(), {Record17()}, {}, false);
  Boxes->ConfirmAnswer = false;
  Click(Form1->Button5);
  ASSERT_EQ(Boxes->Questions.size(), 1u);
  EXPECT_NE(Boxes->Questions[0].find("fehlt die Spalte Belegart"), std::string::npos) << Boxes->Questions[0];
  EXPECT_EQ(Form2->Tbl_DTA->FindField("Belegart"), nullptr);
  // Written as chosen, and said so.
  Click(Form2->Button1);
  // With the offer declined there is no field to take the kind from, so the radio buttons alone
  // decide. The window says this in a message and does not ask, so the document is written without
  // a further answer.
  EXPECT_EQ(Count(Memo(), "<CstmrCdtTrfInitn>"), 1);
  ASSERT_EQ(Boxes->Messages.size(), 1u);
  EXPECT_NE(Boxes->Messages[0].find("keine Spalte Belegart"), std::string::npos) << Boxes->Messages[0];
  Form2->Close();
  Click(Form1->Button5);
  // Still the one question from the first opening: the refusal is remembered for this database
  // while the program runs, and closing the window does not forget it.
  EXPECT_EQ(Boxes->Questions.size(), 1u);
  Form2->Close();

  // Another database is asked about anew.
  const std::string Other = DefaultDatabase() + ".neu";
  WriteDatabase(Other, {Record17()}, {}, false);
  Form1->Edit6->SetText(Other);
  Boxes->ConfirmAnswer = true;
  Click(Form1->Button5);
  // The list was not cleared, so this is the first database's question plus one for the new file.
  // ConfirmAnswer is true this time, and the column is there when the table has been opened.
  ASSERT_EQ(Boxes->Questions.size(), 2u);
  ASSERT_TRUE(Form2->Tbl_DTA->Active());
  ASSERT_NE(Form2->Tbl_DTA->FindField("Belegart"), nullptr);
  EXPECT_TRUE(Form2->Tbl_DTA->FindField("Belegart")->IsNull());  // the user sets it
  Click(Form2->RB_Lastschrift);
  Click(Form2->Button1);
  EXPECT_EQ(Count(Memo(), "<CstmrDrctDbtInitn>"), 1);
  EXPECT_TRUE(Boxes->Errors.empty()) << Boxes->Errors[0];
}

TEST_F(Form2Test, SaveWritesTheMemoByteForByte) {
  OpenWith({Record17()});
  Choose(TChoice::B2B);
  Click(Form2->Button1);
  // The memo holds exactly the writer's document.
  std::string Direct;
  // NVX_SEPA1 still holds what the click on Button1 gave it, so a direct call can produce the
  // document a second time. The two texts can only be equal because the clock stands still, as the
  // creation time is part of the document.
  Form2->NVX_SEPA1->WriteSepaXml(11, Direct);
  ASSERT_EQ(Memo(), Direct);

  const std::string Target = Folder() + "lastschrift.xml";
  fw::WriteFileBytes(Target, std::string(20000, 'x'));  // replaced, not appended to
  Boxes->SaveAs = Target;
  Click(Form2->Button2);
  const std::string Saved = fw::ReadFileBytes(Target);
  EXPECT_EQ(Saved, Direct);
  EXPECT_TRUE(fw::EndsText("\r\n  </CstmrDrctDbtInitn>\r\n</Document>", Saved));
  // Equal counts mean that no line feed stands alone without its carriage return. The next line is
  // needed with it, since a text without any line end would also have equal counts.
  EXPECT_EQ(Count(Saved, "\n"), Count(Saved, "\r\n"));
  EXPECT_NE(Saved.find("\r\n"), std::string::npos);

  // The user's changes to the memo are what is saved.
  Form2->Memo1->SetText(Memo() +
                        "\r\n<!-- gepr\xFC"
                        "ft -->");
  Click(Form2->Button2);
  // The memo's single byte FC for the umlaut arrives as the two UTF-8 bytes C3 BC. The literals
  // are split after the escape because "f" is a hex digit and would otherwise be read as part of
  // it. The same split appears wherever a letter from a to f follows such an escape.
  EXPECT_EQ(fw::ReadFileBytes(Target), Direct +
                                           "\r\n<!-- gepr\xC3\xBC"
                                           "ft -->")
      << "UTF-8, as declared";

  // Cancelling writes nothing.
  Boxes->SaveAs = "";
  Form2->Memo1->SetText("anders");
  Click(Form2->Button2);
  EXPECT_EQ(fw::ReadFileBytes(Target), Direct +
                                           "\r\n<!-- gepr\xC3\xBC"
                                           "ft -->");
  // Counts the dialogs opened by the three clicks on Button2, including the cancelled one.
  // Cancelling happens in the dialog, not before it.
  EXPECT_EQ(Boxes->SaveDialogRuns, 3);
  EXPECT_TRUE(Boxes->Errors.empty());
}

TEST_F(Form2Test, SaveToAnImpossiblePathReachesTheErrorBox) {
  OpenWith({Record17()});
  Click(Form2->Button1);
  // The folders "gibt/es" do not exist, so the file cannot be created. The failure has to end in
  // one error box with the window still open.
  Boxes->SaveAs = Folder() + "gibt/es/nicht.xml";
  Click(Form2->Button2);
  EXPECT_EQ(Boxes->Errors.size(), 1u);
  EXPECT_TRUE(Form2->Showing());
}

TEST_F(Form2Test, MissingDatabaseReachesTheErrorBoxAndTheWindowStaysUsable) {
  Form1->Edit6->SetText(Folder() + "nirgends.mdb");
  Click(Form1->Button5);
  ASSERT_EQ(Boxes->Errors.size(), 1u);
  EXPECT_TRUE(Form2->Showing());
  EXPECT_FALSE(Form2->Tbl_DTA->Active());
  // Opening a path that does not exist must not leave a new, empty database behind under the
  // mistyped name.
  EXPECT_FALSE(fw::FileExists(Folder() + "nirgends.mdb"));
  // "SEPA Ausgabe" on the closed table fails as well and says what failed.
  Form2->Memo1->SetText("vorher");
  Click(Form2->Button1);
  ASSERT_EQ(Boxes->Errors.size(), 2u);
  EXPECT_NE(Boxes->Errors[1].find("BELEGE ist nicht ge\xF6"
                                  "ffnet"),
            std::string::npos)
      << Boxes->Errors[1];
  // The second error repeats the text of the first one, so the user learns again why the table
  // could not be opened. The check after it makes sure that the message is about the closed table
  // and not about a field index.
  EXPECT_NE(Boxes->Errors[1].find(Boxes->Errors[0]), std::string::npos) << Boxes->Errors[1];
  EXPECT_EQ(Boxes->Errors[1].find("Feldindex"), std::string::npos) << Boxes->Errors[1];
  EXPECT_EQ(Memo(), "vorher");
  // The window still answers.
  Click(Form2->RB_Lastschrift);
  EXPECT_TRUE(Form2->GB_Lastschrift->Visible());

  // Closed and shown again, the connection is built anew from the IBAN window's path.
  Form2->Close();
  WriteDatabase(Folder() + "da.mdb", {Record17()}, {});
  Form1->Edit6->SetText(Folder() + "da.mdb");
  Click(Form1->Button5);
  // Still the two errors from before: opening the window with a good path adds none, and the
  // earlier failure does not stick to the connection.
  EXPECT_EQ(Boxes->Errors.size(), 2u);
  EXPECT_TRUE(Form2->Tbl_DTA->Active());
  EXPECT_EQ(Form2->DBEdit1->Text(), Record17().Name);
}

TEST_F(Form2Test, DatabasePathIsTheFilesNameWhateverItHolds) {
  // Both windows open the file the path names; an ordinary path goes into the connection string
  // as it is, one with a ";" (which would end the value) or a quote in quotes.
  constexpr struct {
    // The last case shows why quoting matters: unquoted, the text after the ";" would be read as a
    // second Data Source and another file would be opened. The third case has both kinds of quotes
    // in one name, so wrapping it in either kind is not enough by itself.
    const char* Folder;
    bool Quoted;
  } kCases[] = {{"Kasse 2014", false},
                {"Kasse=2014", false},
                {"O'Neil \"Verein\"", true},
                {"Kasse;2014", true},
                {"a;Data Source=b", true}};
  TBeleg B = Record17();
  for (const auto& C : kCases) {
    SCOPED_TRACE(C.Folder);
    const std::string Dir = Folder() + C.Folder + "/";
    std::filesystem::create_directories(Dir);
    B.Name = std::string("Beleg aus ") + C.Folder;
    // Written at a plain path first, then moved where the case needs it.
    WriteDatabase(Folder() + "neu.mdb", {B}, {{"53260145", "GENODE51BIK", "Bank", "Ort"}});
    std::filesystem::rename(Folder() + "neu.mdb", Dir + "bic.mdb");
    Form1->Edit6->SetText(Dir + "bic.mdb");

    // Cleared so that the BIC found below comes from the database of this case and is not left
    // over from the previous one.
    Form1->Edit4->SetText("");
    Click(Form1->Button3);
    EXPECT_EQ(Form1->Edit4->Text(), "GENODE51BIK");
    Click(Form1->Button5);
    ASSERT_TRUE(Form2->Tbl_DTA->Active());
    EXPECT_EQ(Form2->DBEdit1->Text(), B.Name);
    // For the quoted paths the exact form of the string is left open. That they work is shown by
    // the record read back, whose name contains the folder of the case.
    if (!C.Quoted) {
      EXPECT_EQ(Form2->Tbl_DTA->ConnectionString(), JetConnectionString(Dir + "bic.mdb"));
    }
    Form2->Close();
  }
  EXPECT_TRUE(Boxes->Errors.empty()) << Boxes->Errors.front();
}

TEST_F(Form2Test, MissingColumnReachesTheErrorBox) {
  NewDatabase(DefaultDatabase());
  ExecSql(DefaultDatabase(), "CREATE TABLE BELEGE (ID INTEGER PRIMARY KEY, Name VARCHAR(70))");
  ExecSql(DefaultDatabase(), "INSERT INTO BELEGE (ID, Name) VALUES (1, 'Nur Name')");
  Click(Form1->Button5);
  // Opening a table that lacks most of the columns is not an error, and the controls that have
  // their column work. The missing column is reported when the document is made, with its name.
  EXPECT_TRUE(Boxes->Errors.empty());
  EXPECT_EQ(Form2->DBEdit1->Text(), "Nur Name");
  Click(Form2->Button1);
  ASSERT_EQ(Boxes->Errors.size(), 1u);
  EXPECT_NE(Boxes->Errors[0].find("Name2"), std::string::npos) << Boxes->Errors[0];
}

TEST_F(Form2Test, ClosingTheWindowClosesTheTable) {
  OpenWith({Record17()});
  Form2->Close();
  EXPECT_FALSE(Form2->Showing());
  EXPECT_FALSE(Form2->Tbl_DTA->Active());
  // The controls empty themselves when the table closes, so a closed window does not keep the data
  // of an old record.
  EXPECT_EQ(Form2->DBEdit1->Text(), "");
}

TEST_F(Form2Test, TabSequenceFollowsTheWindowsOrder) {
  OpenWith({Record17()});
  // Makes the direct debit boxes visible. The walk below skips controls that are not visible, so
  // without this click theirs would be missing from the chain.
  Click(Form2->RB_Lastschrift);
  std::vector<std::string> Chain;
  QWidget* Start = Form2->DBEdit1->Widget();
  QWidget* W = Start;
  // Qt keeps the focus chain as a ring, so the walk ends when it is back at DBEdit1. The limit of
  // 60 names, above the 44 expected, stops it if the start is never reached again.
  do {
    // Takes only what the Tab key can reach and what has a name. Unnamed helper widgets inside the
    // controls are part of Qt's chain too, but say nothing about the window's order.
    if ((W->focusPolicy() & Qt::TabFocus) && !W->objectName().isEmpty() && W->isVisibleTo(Form2->Widget()))
      Chain.push_back(W->objectName().toStdString());
    W = W->nextInFocusChain();
  } while (W != Start && Chain.size() < 60);
  EXPECT_EQ(Chain,
            (std::vector<std::string>{
                "DBEdit1",        "DBEdit2",       "DBEdit3",      "DBEdit5",         "DBEdit6",        "DBEdit7",
                "DBEdit8",        "DBEdit10",      "DBCB_Mandat",  "ED_GL_ID",        "DBEdit11",       "DBEdit12",
                "DBComboBox1",    "DBEdit4",       "DBNavigator1", "RB_Lastschrift",  "RadioButton4",   "DBEdit9",
                "RB_LA_B2B",      "RB_LABASIS",    "Memo1",        "Button1",         "Button2",        "DBEdit13",
                "RB_Format2019",  "RB_Format2009", "Button3",      "DBE_Strasse",     "DBE_Hausnummer", "DBE_PLZ",
                "DBE_Ort",        "DBE_Land",      "DBE_Strasse2", "DBE_Hausnummer2", "DBE_PLZ2",       "DBE_Ort2",
                "DBE_Land2",      "RB_Standard",   "RB_Echtzeit",  "RB_SammelNein",   "RB_SammelJa",    "RB_SammelBank",
                "RB_ZeichenSepa", "RB_ZeichenDk"}));
}

TEST_F(Form2Test, MemoFollowsTheWindowSize) {
  OpenWith({Record17()});
  const int W = Form2->Memo1->Width();
  const int H = Form2->Memo1->Height();
  // The memo takes up the whole growth of the window in both directions while its top left corner
  // stays where it is. processEvents is needed for pending resize events to be delivered before
  // the sizes are read.
  Form2->Widget()->resize(Form2->Width() + 100, Form2->Height() + 50);
  QApplication::processEvents();
  EXPECT_EQ(Form2->Memo1->Width(), W + 100);
  EXPECT_EQ(Form2->Memo1->Height(), H + 50);
  EXPECT_EQ(Form2->Memo1->Left(), 505);
  EXPECT_EQ(Form2->Memo1->Top(), 65);
}

// ---------------------------------------------------------------------------------------------
// The format choice, the checks before writing and saving the file

TEST_F(Form2Test, FormatBanksTakeIsChosenAtStartAndTheOtherOneIsAClickAway) {
  OpenWith({Record17()});
  EXPECT_TRUE(Form2->RB_Format2019->Checked());
  EXPECT_FALSE(Form2->RB_Format2009->Checked());
  const struct {
    fw::TRadioButton* Format;
    TChoice Choice;
    const char* Namespace;
  } kCases[] = {{Form2->RB_Format2019, TChoice::Transfer, "pain.001.001.09"},
                {Form2->RB_Format2019, TChoice::Basis, "pain.008.001.08"},
                {Form2->RB_Format2019, TChoice::B2B, "pain.008.001.08"},
                {Form2->RB_Format2009, TChoice::Transfer, "pain.001.002.03"},
                {Form2->RB_Format2009, TChoice::B2B, "pain.008.002.02"}};
  for (const auto& C : kCases) {
    Click(C.Format);
    Choose(C.Choice);
    Click(Form2->Button1);
    const std::string X = Memo();
    EXPECT_NE(X.find(std::string("xmlns=\"urn:iso:std:iso:20022:tech:xsd:") + C.Namespace + "\""), std::string::npos)
        << C.Namespace;
    // The schema file is found by the same name as the namespace, so a row ties the format, the
    // namespace and the schema together.
    EXPECT_EQ(SchemaErrors(X, nvx_test::SchemaFile(C.Namespace)), "") << C.Namespace;
  }
  EXPECT_TRUE(Boxes->Questions.empty()) << "nothing to warn about";
  EXPECT_TRUE(Boxes->Errors.empty());
}

// The address columns are optional; with them the group "Anschrift" edits them, and the choices
// of instant transfer, batch booking and letters go into the document.
TEST_F(Form2Test, AddressesAndTheWritersChoicesGoIntoTheDocument) {
  OpenWith({Record17()});
  // The controls of the address group exist even without their columns, but are read-only then.
  // The columns are added below and the window is opened again, which makes them editable.
  EXPECT_TRUE(Form2->DBE_Ort->ReadOnly()) << "no such column";
  Form2->Close();

  WriteDatabase(DefaultDatabase(), {Record17()}, {});
  for (const char* C : {"Strasse", "Hausnummer", "PLZ", "Ort", "Land"})
    for (const std::string& Column : {std::string(C), std::string(C) + "2"})
      ExecSql(DefaultDatabase(), "ALTER TABLE BELEGE ADD COLUMN " + Column + " VARCHAR(70)");
  // The house number of the payee and both postcodes stay NULL, so the document also has to be
  // valid with incomplete addresses. The town with the umlaut is passed as a parameter and not as
  // part of the SQL text.
  ExecSql(DefaultDatabase(),
          "UPDATE BELEGE SET Strasse = 'Freie Strasse', Ort = 'Basel', Land = 'CH', Strasse2 = 'Am Sportpark', "
          "Hausnummer2 = '7', Ort2 = :Ort2, Land2 = 'DE'",
          {{"Ort2", fw::Variant(std::string("K\xF6ln"))}});
  Click(Form1->Button5);
  ASSERT_TRUE(Form2->Tbl_DTA->Active());
  EXPECT_FALSE(Form2->DBE_Ort->ReadOnly());
  EXPECT_EQ(Form2->DBE_Ort->Text(), "Basel");
  EXPECT_EQ(Form2->DBE_Ort2->Text(), "K\xF6ln");

  EXPECT_TRUE(Form2->RB_Standard->Checked());
  EXPECT_TRUE(Form2->RB_SammelNein->Checked());
  EXPECT_TRUE(Form2->RB_ZeichenSepa->Checked());
  Click(Form2->RB_Echtzeit);
  Click(Form2->RB_SammelBank);
  Click(Form2->RB_ZeichenDk);
  Choose(TChoice::Transfer);
  Click(Form2->Button1);
  std::string X = Memo();
  EXPECT_EQ(Count(X, "<Cd>INST</Cd>"), 1);
  // RB_SammelBank leaves the choice to the bank, which is expressed by leaving the element out,
  // unlike a written "false".
  EXPECT_EQ(Count(X, "<BtchBookg>"), 0);
  EXPECT_EQ(Count(X, "<Nm>M\xFCller &amp; S\xF6hne</Nm>"), 1) << X;
  EXPECT_EQ(Count(X, "<TwnNm>K\xF6ln</TwnNm>"), 1);
  EXPECT_EQ(Count(X, "<TwnNm>Basel</TwnNm>"), 1);
  // The memo now carries real umlauts in Windows-1252 while the document declares UTF-8, so it is
  // converted here as it is on saving. Unconverted, those bytes would not be well-formed.
  EXPECT_EQ(SchemaErrors(fw::Cp1252ToUtf8(X), nvx_test::SchemaFile("pain.001.001.09")), "");

  // Instant transfer is a choice of transfers only; batch booking as asked.
  Click(Form2->RB_SammelJa);
  Choose(TChoice::Basis);
  Click(Form2->Button1);
  X = Memo();
  // RB_Echtzeit was chosen above and has not been taken back. The direct debit must ignore it.
  EXPECT_EQ(Count(X, "INST"), 0);
  EXPECT_EQ(Element(X, "BtchBookg"), "false") << "a single payment";
  EXPECT_EQ(SchemaErrors(fw::Cp1252ToUtf8(X), nvx_test::SchemaFile("pain.008.001.08")), "");
  EXPECT_TRUE(Boxes->Errors.empty());
}

TEST_F(Form2Test, WarningsAreListedWithTheChoiceToWriteAnyway) {
  TBeleg Paid = Record17();
  Paid.Gebucht = true;
  Paid.IBAN = "DE00120300000000202051";  // wrong check digits, in the form the schema takes
  OpenWith({Paid});
  Form2->Memo1->SetText("vorher");
  Boxes->ConfirmAnswer = false;
  Click(Form2->Button1);
  ASSERT_EQ(Boxes->Questions.size(), 1u);
  // A reference into the list, so Q must not be used after the next click: that adds a question,
  // and the vector may move its elements. Both warnings stand in this single question.
  const std::string& Q = Boxes->Questions[0];
  EXPECT_NE(Q.find("Warnung: Beleg 17: der Beleg ist schon als ausgef\xFChrt markiert (bereits bezahlt)"),
            std::string::npos)
      << Q;
  EXPECT_NE(Q.find("Warnung: Beleg 17: IBAN \"DE00120300000000202051\" ist ung\xFCltig"), std::string::npos) << Q;
  EXPECT_NE(Q.find("Trotzdem schreiben?"), std::string::npos) << Q;
  EXPECT_EQ(Memo(), "vorher") << "not written";

  Boxes->ConfirmAnswer = true;
  Click(Form2->Button1);
  EXPECT_EQ(Boxes->Questions.size(), 2u);
  EXPECT_EQ(Element(Memo(), "EndToEndId"), Paid.MandatsID) << "written anyway";
  EXPECT_TRUE(Boxes->Errors.empty());
}

TEST_F(Form2Test, SavingOffersXmlAsksBeforeReplacingAndConfirms) {
  OpenWith({Record17()});
  EXPECT_EQ(Form2->SaveDialog1->DefaultExt, "xml");
  EXPECT_NE(Form2->SaveDialog1->Filter.find("*.xml"), std::string::npos);

  // An empty memo: nothing asked, nothing written, and the window says so.
  Form2->Memo1->SetText("");
  Boxes->SaveAs = Folder() + "leer.xml";
  Click(Form2->Button2);
  // The empty memo is noticed before the dialog is opened, so the user does not pick a name for
  // nothing.
  EXPECT_EQ(Boxes->SaveDialogRuns, 0);
  EXPECT_FALSE(fw::FileExists(Folder() + "leer.xml"));
  ASSERT_EQ(Boxes->Messages.size(), 1u);
  EXPECT_NE(Boxes->Messages[0].find("leer"), std::string::npos) << Boxes->Messages[0];

  // A name without extension gets ".xml"; an umlaut typed into the memo arrives as UTF-8.
  Click(Form2->Button1);
  std::string Edited = Memo();
  const size_t At = Edited.find("<Ustrd> Rechnung 1");
  ASSERT_NE(At, std::string::npos);
  // 18 is the length of the text searched for above, "<Ustrd> Rechnung 1", so exactly that piece
  // is replaced and the rest of the document stays as it was.
  Edited.replace(At, 18, "<Ustrd> Rechnung f\xFCr M\xE4rz");
  Form2->Memo1->SetText(Edited);
  Boxes->SaveAs = Folder() + "Zahlung_M\xC3\xA4rz";
  Click(Form2->Button2);
  const std::string Saved = Folder() + "Zahlung_M\xC3\xA4rz.xml";
  ASSERT_TRUE(fw::FileExists(Saved));
  const std::string Bytes = fw::ReadFileBytes(Saved);
  EXPECT_NE(Bytes.find("Rechnung f\xC3\xBCr M\xC3\xA4rz"), std::string::npos);
  EXPECT_EQ(Bytes, fw::Cp1252ToUtf8(Memo()));
  xmlDocPtr Doc = xmlReadMemory(Bytes.data(), static_cast<int>(Bytes.size()), "saved.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  EXPECT_NE(Doc, nullptr) << "well-formed UTF-8";
  // xmlFreeDoc accepts a null pointer, so the check above can be an EXPECT and the test goes on if
  // parsing failed.
  xmlFreeDoc(Doc);
  ASSERT_EQ(Boxes->Messages.size(), 2u);
  // File names are UTF-8, where the umlaut is C3 A4, while texts for the window are Windows-1252
  // with the single byte E4. The message therefore shows the path in converted form, including the
  // extension that was added.
  EXPECT_EQ(Boxes->Messages[1], "Gespeichert: " + Folder() + "Zahlung_M\xE4rz.xml");
  EXPECT_TRUE(Boxes->Questions.empty()) << "a new file needs no question";

  // Replacing asks first; "no" keeps the file.
  Boxes->SaveAs = Saved;
  Boxes->ConfirmAnswer = false;
  Form2->Memo1->SetText("anders");
  Click(Form2->Button2);
  ASSERT_EQ(Boxes->Questions.size(), 1u);
  EXPECT_NE(Boxes->Questions[0].find("gibt es schon"), std::string::npos) << Boxes->Questions[0];
  // The file must be untouched after "no", byte for byte. The question comes before anything is
  // written to the target.
  EXPECT_EQ(fw::ReadFileBytes(Saved), Bytes);
  Boxes->ConfirmAnswer = true;
  Click(Form2->Button2);
  EXPECT_EQ(fw::ReadFileBytes(Saved), "anders");
  EXPECT_TRUE(Boxes->Errors.empty());
}

TEST_F(Form2Test, FailedSaveKeepsThePreviousFile) {
  OpenWith({Record17()});
  Click(Form2->Button1);
  const std::string Target = Folder() + "zahlung.xml";
  fw::WriteFileBytes(Target, "vorher");
  Boxes->SaveAs = Target;
  {
    // Files of at most 1 KiB: the document does not fit.
    rlimit Old{};
    getrlimit(RLIMIT_FSIZE, &Old);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and that is the failure this test needs.
    auto* OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights. The limit and the signal handler apply to the whole process, so both
    // are restored before the first ASSERT, which could leave the test early.
    Small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &Small);
    Click(Form2->Button2);
    setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldHandler);
  }
  ASSERT_EQ(Boxes->Errors.size(), 1u);
  EXPECT_NE(Boxes->Errors[0].find("zahlung.xml"), std::string::npos) << Boxes->Errors[0];
  EXPECT_EQ(fw::ReadFileBytes(Target), "vorher");
  size_t Files = 0;
  // The comparison adds 1 for each entry that is not a database. The one left must be zahlung.xml
  // with its old content; a leftover from the failed save would make it 2.
  for (const auto& E : std::filesystem::directory_iterator(Folder())) Files += E.path().extension() != ".mdb";
  EXPECT_EQ(Files, 1u) << "no temporary file left";
}

// What the screen shows is what the document carries: the typing is written when the edit is
// finished, and every button that reads the record finishes it first.
class Form2EditTest : public Form2Test {
 protected:
  // Hides the function of the base class, so tests of this class get it under the same name.
  // Without an active window Qt does not report a widget as focused, and the checks for hasFocus()
  // below would fail.
  void OpenWith(const std::vector<TBeleg>& Rows) {
    Form2Test::OpenWith(Rows);
    // The window a user types in is the active one: the focus moves inside it.
    QApplication::setActiveWindow(Form2->Widget());
  }
  QLineEdit* Line(fw::TDBEdit* E) { return static_cast<QLineEdit*>(E->Widget()); }
  // Replaces the text of the field as the keyboard does, one key at a time.
  void Retype(fw::TDBEdit* E, const char* Text) {
    // Leaves the edit pending on purpose: no Enter and no change of focus at the end. The test
    // decides what finishes it, whether a button, Enter, the next field or closing the window.
    QLineEdit* L = Line(E);
    L->setFocus();
    L->selectAll();
    QTest::keyClick(L, Qt::Key_Delete);
    QTest::keyClicks(L, QString::fromLatin1(Text));
  }
  double StoredBetrag() {
    double V = 0;
    // Reads through a data set of its own, so the result is what the database file holds and not
    // what the window's table has in memory. It needs a record with ID 17.
    fw::TADODataSet Check(nullptr);
    Check.SetConnectionString(JetConnectionString(DefaultDatabase()));
    Check.SetCommandText("SELECT Betrag FROM BELEGE WHERE ID = 17");
    Check.Open();
    V = Check.Fields[0]->AsFloat();
    return V;
  }
  std::string StoredName() {
    fw::TADODataSet Check(nullptr);
    Check.SetConnectionString(JetConnectionString(DefaultDatabase()));
    Check.SetCommandText("SELECT Name FROM BELEGE WHERE ID = 17");
    Check.Open();
    return Check.Fields[0]->AsString();
  }
};

TEST_F(Form2EditTest, TypedAmountsInGermanFormsGoIntoTheDocumentAsTyped) {
  OpenWith({Record17()});
  constexpr struct {
    // The same amount in three spellings must give one document. A point before two last digits is
    // a decimal point, as in "1234.56", while points before groups of three digits are grouping,
    // as in "1.000.000".
    const char* Typed;
    const char* Document;  // InstdAmt and CtrlSum
    const char* Shown;     // Betrag after the click
  } kCases[] = {{"1234.56", "1234.56", "1.234,56"},
                {"1.234,56", "1234.56", "1.234,56"},
                {"1234,56", "1234.56", "1.234,56"},
                {"99,9", "99.90", "99,90"},
                {"1.000.000", "1000000.00", "1.000.000,00"},
                {"7", "7.00", "7,00"},
                {"0,05", "0.05", "0,05"}};
  for (const auto& C : kCases) {
    SCOPED_TRACE(C.Typed);
    Retype(Form2->DBEdit5, C.Typed);
    // Nothing is written while typing: no prefix ("1234") reaches the field.
    EXPECT_EQ(Form2->DBEdit5->Text(), C.Typed);
    // Clicked twice: the first click finishes the edit, the second reads the same value.
    for (int I = 0; I < 2; ++I) {
      Click(Form2->Button1);
      QApplication::processEvents();
      EXPECT_EQ(Element(Memo(), "InstdAmt"), C.Document);
      EXPECT_EQ(Element(Memo(), "CtrlSum"), C.Document);
    }
    // Finishing the edit also replaces the typed text with the formatted amount, so "99,9" becomes
    // "99,90".
    EXPECT_EQ(Form2->DBEdit5->Text(), C.Shown);
  }
  EXPECT_TRUE(Boxes->Errors.empty()) << Boxes->Errors.front();
}

// The document and the database agree: the edit is saved before the document is made, and a
// post that fails stops it with the database's error.
TEST_F(Form2EditTest, SepaAusgabeSavesTheEditFirstAndStopsWhenThatFails) {
  TBeleg Other = Record17();
  Other.ID = 18;
  OpenWith({Record17(), Other});
  // A new record left empty is not saved; the document is the one of the record shown then.
  Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbInsert);
  Click(Form2->Button1);
  EXPECT_EQ(Form2->Tbl_DTA->State(), fw::dsBrowse);
  EXPECT_EQ(Form2->Tbl_DTA->RecordCount(), 2);
  EXPECT_EQ(Element(Memo(), "NbOfTxs"), "1");
  Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbFirst);
  Retype(Form2->DBEdit5, "999,99");
  Click(Form2->Button1);
  EXPECT_EQ(Element(Memo(), "InstdAmt"), "999.99");
  EXPECT_EQ(Form2->Tbl_DTA->State(), fw::dsBrowse);
  EXPECT_DOUBLE_EQ(StoredBetrag(), 999.99);
  EXPECT_TRUE(Boxes->Errors.empty()) << Boxes->Errors[0];

  // The record takes the key of the other one: the post fails, the memo keeps the document before.
  Form2->Memo1->SetText("vorher");
  Form2->Tbl_DTA->Edit();
  // ID is the primary key and 18 belongs to the other record, so the database refuses the post.
  // The amount typed next is valid, which shows that it is the save that fails here and not the
  // conversion.
  Form2->Tbl_DTA->FieldByName("ID")->SetAsInteger(18);
  Retype(Form2->DBEdit5, "5,00");
  Click(Form2->Button1);
  QApplication::processEvents();
  ASSERT_EQ(Boxes->Errors.size(), 1u);
  EXPECT_EQ(Memo(), "vorher");
  // The failed post keeps the record in edit state, so the user's input is not lost and can be
  // corrected. The file still has 999.99, not the 5.00 typed.
  EXPECT_NE(Form2->Tbl_DTA->State(), fw::dsBrowse);
  EXPECT_DOUBLE_EQ(StoredBetrag(), 999.99);
}

TEST_F(Form2EditTest, NothingIsWrittenWhileTyping) {
  OpenWith({Record17()});
  QLineEdit* L = Line(Form2->DBEdit5);
  L->setFocus();
  L->selectAll();
  QTest::keyClick(L, Qt::Key_Delete);
  for (char C : std::string("1234.56")) {
    QTest::keyClick(L, C);
    // Prefixes such as "1234" would convert to a valid amount, so the field would change here if
    // the text were taken over at each key. It keeps 1234.5 until Enter.
    EXPECT_DOUBLE_EQ(Form2->Tbl_DTA->FieldByName("Betrag")->AsFloat(), 1234.5) << L->text().toStdString();
  }
  EXPECT_EQ(Form2->Tbl_DTA->State(), fw::dsEdit);
  QTest::keyClick(L, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(Form2->Tbl_DTA->FieldByName("Betrag")->AsFloat(), 1234.56);
  EXPECT_EQ(Form2->DBEdit5->Text(), "1.234,56");
  // Leaving a field writes it as well.
  Retype(Form2->DBEdit1, "Anders");
  EXPECT_EQ(Form2->Tbl_DTA->FieldByName("Name")->AsString(), Record17().Name);
  // Setting the focus on the next field makes DBEdit1 lose it, and that finishes the edit. The
  // line before shows that the field had the old name up to then.
  Line(Form2->DBEdit6)->setFocus();
  EXPECT_EQ(Form2->Tbl_DTA->FieldByName("Name")->AsString(), "Anders");
  EXPECT_TRUE(Boxes->Errors.empty());
}

TEST_F(Form2EditTest, ATextThatDoesNotConvertStopsTheDocumentWithItsGermanError) {
  OpenWith({Record17()});
  Click(Form2->Button1);
  const std::string Before = Memo();
  // The amounts break different rules: three digits after the comma, a group after a leading zero,
  // a group of two digits, and letters. The dates are a month 13 and a 30 February, which look
  // right but do not exist.
  const struct {
    fw::TDBEdit* Edit;
    const char* Typed;
    const char* Error;
  } kCases[] = {{Form2->DBEdit5, "12,345", "ist kein g\xFCltiger Betrag"},
                {Form2->DBEdit5, "0.500", "ist kein g\xFCltiger Betrag"},
                {Form2->DBEdit5, "1.23,4", "ist kein g\xFCltiger Betrag"},
                {Form2->DBEdit5, "zwoelf", "ist kein g\xFCltiger Betrag"},
                {Form2->DBEdit9, "31.13.2027", "ist kein g\xFCltiges Datum"},
                {Form2->DBEdit9, "30.02.2027", "ist kein g\xFCltiges Datum"}};
  for (const auto& C : kCases) {
    SCOPED_TRACE(C.Typed);
    Boxes->Errors.clear();
    Retype(C.Edit, C.Typed);
    Click(Form2->Button1);
    QApplication::processEvents();
    // One error, at the click, naming the text; the memo keeps the last document.
    ASSERT_EQ(Boxes->Errors.size(), 1u);
    EXPECT_NE(Boxes->Errors[0].find(C.Error), std::string::npos) << Boxes->Errors[0];
    EXPECT_NE(Boxes->Errors[0].find(C.Typed), std::string::npos) << Boxes->Errors[0];
    EXPECT_EQ(Memo(), Before);
    // The text stays for correcting, and the field keeps its value.
    EXPECT_EQ(C.Edit->Text(), C.Typed);
    EXPECT_TRUE(C.Edit->Widget()->hasFocus());
    EXPECT_DOUBLE_EQ(Form2->Tbl_DTA->FieldByName("Betrag")->AsFloat(), 1234.5);
    EXPECT_DOUBLE_EQ(Form2->Tbl_DTA->FieldByName("Termin")->AsDateTime(), fw::EncodeDate(2014, 3, 20));
    // Drops the refused text and ends the edit state, so the next case starts from the stored
    // record.
    Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbCancel);
  }
  // Corrected, the document carries the new date.
  Retype(Form2->DBEdit9, "31.12.2027");
  Click(Form2->Button1);
  // In the 2019 format ReqdExctnDt contains a <Dt> child, so the date is searched for inside the
  // element and not compared with its whole content.
  EXPECT_NE(Element(Memo(), "ReqdExctnDt").find("2027-12-31"), std::string::npos) << Element(Memo(), "ReqdExctnDt");
  EXPECT_EQ(Form2->DBEdit9->Text(), "31.12.2027");
}

TEST_F(Form2EditTest, ARefusedTextOnLeavingTheFieldIsReportedOnceAndTheFieldTakesTheFocusBack) {
  OpenWith({Record17()});
  Retype(Form2->DBEdit5, "12x");
  Line(Form2->DBEdit6)->setFocus();
  EXPECT_TRUE(Boxes->Errors.empty());  // shown once the focus change is done
  // The message is put off until the focus change is over and appears when the pending events are
  // processed. An error box in the middle of the change would itself take the focus.
  QApplication::processEvents();
  ASSERT_EQ(Boxes->Errors.size(), 1u);
  EXPECT_NE(Boxes->Errors[0].find("'12x' ist kein g\xFCltiger Betrag f\xFCr das Feld 'Betrag'"), std::string::npos)
      << Boxes->Errors[0];
  EXPECT_TRUE(Form2->DBEdit5->Widget()->hasFocus());
  // Enter reports it at once.
  QTest::keyClick(Line(Form2->DBEdit5), Qt::Key_Return);
  EXPECT_EQ(Boxes->Errors.size(), 2u);
  // The navigator's post refuses as well; the record in the file keeps its amount.
  Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbPost);
  // The counts add up over the test: one error for leaving the field, one for Enter, one for post.
  // A refused text is reported again at each new attempt, but once per attempt.
  EXPECT_EQ(Boxes->Errors.size(), 3u);
  EXPECT_EQ(Form2->Tbl_DTA->State(), fw::dsEdit);
  EXPECT_DOUBLE_EQ(StoredBetrag(), 1234.5);
}

TEST_F(Form2EditTest, SaveFinishesThePendingEditFirst) {
  OpenWith({Record17()});
  Click(Form2->Button1);
  Retype(Form2->DBEdit5, "abc");
  Boxes->SaveAs = Folder() + "datei.xml";
  Click(Form2->Button2);
  QApplication::processEvents();
  EXPECT_EQ(Boxes->Errors.size(), 1u);
  // The refused amount stops the save before the dialog, although the memo holds a complete
  // document from the click before.
  EXPECT_EQ(Boxes->SaveDialogRuns, 0);
  EXPECT_FALSE(fw::FileExists(Folder() + "datei.xml"));
}

// The memo holds the document of the moment "SEPA Ausgabe" was clicked. Saving it after the record
// or a choice changed asks first, so that a file with the old amount is not taken for the new one.
TEST_F(Form2EditTest, SavingAnOlderDocumentThanTheScreenShowsAsksFirst) {
  TBeleg Second = Record17();
  Second.ID = 18;
  const struct {
    const char* Change;
    // The changes are functions because they must run after the window has been opened and the
    // document made, not when the table is built. The first one does nothing and shows that an
    // unchanged screen is saved without a question.
    std::function<void()> Make;
  } kCases[] = {
      {"nothing", [] {}},
      {"amount typed", [this] { Retype(Form2->DBEdit5, "99,00"); }},
      {"date typed", [this] { Retype(Form2->DBEdit9, "31.12.2027"); }},
      {"direct debit chosen", [this] { Click(Form2->RB_Lastschrift); }},
      {"2009 chosen", [this] { Click(Form2->RB_Format2009); }},
      {"next record", [] { Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbNext); }},
  };
  for (const auto& C : kCases) {
    SCOPED_TRACE(C.Change);
    OpenWith({Record17(), Second});
    Click(Form2->Button1);
    const std::string Shown = Memo();
    C.Make();
    const bool Changed = std::string(C.Change) != "nothing";
    const std::string Target = Folder() + "zahlung.xml";
    // An existing file would bring the question about replacing it, which would be counted
    // together with the one about the older document.
    std::filesystem::remove(Target);
    Boxes->SaveAs = Target;
    Boxes->Questions.clear();
    // Answered "no": nothing is written.
    Boxes->ConfirmAnswer = false;
    Click(Form2->Button2);
    EXPECT_EQ(Boxes->Questions.size(), Changed ? 1u : 0u);
    if (Changed) {
      EXPECT_NE(Boxes->Questions[0].find("das vorige Dokument"), std::string::npos) << Boxes->Questions[0];
      EXPECT_FALSE(fw::FileExists(Target));
      // Answered "yes": the memo as it stands.
      Boxes->ConfirmAnswer = true;
      Click(Form2->Button2);
    }
    // Holds for both paths: without a change the first click has already saved, with one the
    // second click has. In either case the file is the memo as it was shown, not a document made
    // anew.
    EXPECT_EQ(fw::ReadFileBytes(Target), Shown);
    // A new "SEPA Ausgabe" matches the screen again: saved without a question.
    std::filesystem::remove(Target);
    Boxes->Questions.clear();
    // With "no" as the prepared answer, a question at this point would keep the file from being
    // written, so the comparison below would fail too.
    Boxes->ConfirmAnswer = false;
    Click(Form2->Button1);
    Click(Form2->Button2);
    EXPECT_TRUE(Boxes->Questions.empty()) << Boxes->Questions.front();
    EXPECT_EQ(fw::ReadFileBytes(Target), Memo());
    Form2->Close();
  }
  EXPECT_TRUE(Boxes->Errors.empty()) << Boxes->Errors.front();
}

TEST_F(Form2EditTest, MovingToAnotherRecordSavesTheEdit) {
  TBeleg Second = Record17();
  Second.ID = 18;
  OpenWith({Record17(), Second});
  Retype(Form2->DBEdit1, "Gespeichert");
  Retype(Form2->DBEdit5, "10,01");
  Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbNext);
  // Moving on saves without asking, unlike closing the window, which asks about a pending edit.
  EXPECT_TRUE(Boxes->Questions.empty());
  EXPECT_EQ(StoredName(), "Gespeichert");
  EXPECT_DOUBLE_EQ(StoredBetrag(), 10.01);
}

TEST_F(Form2EditTest, ClosingWithAnUnsavedEditAsks) {
  constexpr struct {
    // The cases share one database, so their order matters: "No" has to run while the file still
    // holds the old name, and "Yes" changes it. The null pointer for Cancel is not read, since
    // that case takes the branch for the open window.
    fw::TMsgAnswer Answer;
    bool StaysOpen;
    const char* Stored;
  } kCases[] = {{fw::TMsgAnswer::Cancel, true, nullptr},
                {fw::TMsgAnswer::No, false, "M\xFCller & S\xF6hne"},
                {fw::TMsgAnswer::Yes, false, "Neu gespeichert"}};
  OpenWith({Record17()});
  for (const auto& C : kCases) {
    SCOPED_TRACE(static_cast<int>(C.Answer));
    if (!Form2->Showing()) Click(Form1->Button5);
    Retype(Form2->DBEdit1, "Neu gespeichert");  // pending in the field, not yet written
    Boxes->Questions.clear();
    Boxes->Answer = C.Answer;
    Form2->Close();
    EXPECT_EQ(Boxes->Questions, (std::vector<std::string>{"\xC4nderungen speichern?"}));
    EXPECT_EQ(Form2->Showing(), C.StaysOpen);
    if (C.StaysOpen) {
      EXPECT_EQ(Form2->Tbl_DTA->State(), fw::dsEdit);
      EXPECT_EQ(Form2->DBEdit1->Text(), "Neu gespeichert");
      // Drops the edit first, because the prepared answer is still Cancel and the window would
      // stay open a second time. The next case then opens it again from the file.
      Form2->DBNavigator1->BtnClick(fw::TNavigateBtn::nbCancel);
      Form2->Close();
    } else {
      EXPECT_EQ(StoredName(), C.Stored);
    }
  }
  // Without a change nothing is asked.
  Click(Form1->Button5);
  Boxes->Questions.clear();
  Form2->Close();
  EXPECT_TRUE(Boxes->Questions.empty());
  EXPECT_TRUE(Boxes->Errors.empty());
}

TEST_F(Form2EditTest, ClosingTheMainWindowAsksForTheSepaWindowsEdit) {
  OpenWith({Record17()});
  Retype(Form2->DBEdit1, "Nicht verloren");
  Boxes->Answer = fw::TMsgAnswer::Cancel;
  // Closing the main window passes the question on to the SEPA window. Cancel there keeps both
  // windows open.
  Form1->Close();
  EXPECT_TRUE(Form1->Showing());
  EXPECT_TRUE(Form2->Showing());
  Boxes->Answer = fw::TMsgAnswer::Yes;
  Form1->Close();
  EXPECT_FALSE(Form1->Showing());
  EXPECT_EQ(StoredName(), "Nicht verloren");
}

TEST_F(Form2EditTest, ARefusedTextKeepsTheWindowOpenOnClosing) {
  OpenWith({Record17()});
  Retype(Form2->DBEdit9, "31.13.2027");
  Form2->Close();
  QApplication::processEvents();
  EXPECT_TRUE(Form2->Showing());
  ASSERT_FALSE(Boxes->Errors.empty());
  EXPECT_NE(Boxes->Errors.back().find("31.13.2027"), std::string::npos);
  // The text is checked before the question about saving, because a value that does not convert
  // could not be saved whatever the answer. The window stays open with it.
  EXPECT_TRUE(Boxes->Questions.empty());
}

TEST_F(Form2Test, TheBanksAnswerIsReadInAndTheRecordsStatusShownUnderTheNavigator) {
  TBeleg One = Record17(), Two = Record17();
  One.ID = 1;
  // MandatsID is written as the EndToEndId, so the two payments carry different references. Both
  // records start as already paid, which lets the test see the rejection clear that mark.
  One.MandatsID = "REF-1";
  One.Gebucht = true;
  Two.ID = 2;
  Two.MandatsID = "REF-2";
  Two.Name = "Erika Muster";
  Two.Gebucht = true;
  OpenWith({One, Two});
  EXPECT_EQ(Form2->LB_Rueckmeldung->Caption(), "");
  EXPECT_EQ(Form2->Button3->Caption(),
            "R\xFC"
            "ckmeldung einlesen");

  // The bank rejects the first record's transfer.
  Click(Form2->Button1);
  // The simulator gets the memo converted to UTF-8, the same bytes a saved file would have, and
  // builds its answer from that document.
  const nvx_test::TBankSimulator First(fw::Cp1252ToUtf8(Memo()));
  const std::string File = Folder() + "antwort.xml";
  fw::WriteFileBytes(File, First.StatusReport({{"RJCT", "AC04"}}));
  Boxes->OpenAs = File;
  Click(Form2->Button3);
  ASSERT_TRUE(Boxes->Errors.empty()) << Boxes->Errors.front();
  ASSERT_EQ(Boxes->Messages.size(), 1u);
  EXPECT_NE(Boxes->Messages[0].find("1 Beleg ge\xE4ndert"), std::string::npos) << Boxes->Messages[0];
  EXPECT_NE(Boxes->Messages[0].find("Beleg 1 (" + One.Name + "): abgelehnt, AC04 Konto aufgel\xF6st"),
            std::string::npos)
      << Boxes->Messages[0];
  EXPECT_EQ(Form2->Tbl_DTA->FieldByName("ID")->AsInteger(), 1) << "der Beleg bleibt angezeigt";
  EXPECT_EQ(Form2->LB_Rueckmeldung->Caption(),
            "R\xFC"
            "ckmeldung: abgelehnt \x96 AC04 Konto aufgel\xF6st (05.01.2027)");
  EXPECT_EQ(Form2->LB_Rueckmeldung->Font().Color, fw::clRed);
  EXPECT_FALSE(Form2->Tbl_DTA->FieldByName("Gebucht")->AsBoolean());

  // The payee check of the second one: a close match, taken over after the question.
  Form2->Tbl_DTA->Next();
  EXPECT_EQ(Form2->LB_Rueckmeldung->Caption(), "") << "der zweite Beleg hat keine R\xFC"
                                                      "ckmeldung";
  Click(Form2->Button1);
  const nvx_test::TBankSimulator Second(fw::Cp1252ToUtf8(Memo()));
  fw::WriteFileBytes(File, Second.StatusReport({{"RVMC", "", "Erika Mustermann"}}));
  Boxes->Messages.clear();
  // The second record is marked as paid too, so making its document has just asked a question of
  // its own. It is removed so that the payee question can be counted alone.
  Boxes->Questions.clear();
  Boxes->ConfirmAnswer = true;
  Click(Form2->Button3);
  ASSERT_TRUE(Boxes->Errors.empty()) << Boxes->Errors.front();
  ASSERT_EQ(Boxes->Questions.size(), 1u);
  EXPECT_NE(Boxes->Questions[0].find("Beleg 2 als \x84"
                                     "Erika Mustermann\x93; im Beleg steht \x84"
                                     "Erika Muster\x93"),
            std::string::npos)
      << Boxes->Questions[0];
  EXPECT_EQ(Form2->Tbl_DTA->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(Form2->Tbl_DTA->FieldByName("Name")->AsString(), "Erika Mustermann");
  EXPECT_EQ(Form2->LB_Rueckmeldung->Caption(),
            "R\xFC"
            "ckmeldung: Empf\xE4nger passt fast (05.01.2027), Name bei der Bank: "
            "Erika Mustermann");
  EXPECT_EQ(Form2->LB_Rueckmeldung->Font().Color, fw::clGreen);
  // Taking over the bank's name is logged in the record as column, old value and new value.
  EXPECT_NE(Form2->Tbl_DTA->FieldByName("NVX_CHANGE_LOG")->AsString().find("Name:Erika Muster->Erika Mustermann;"),
            std::string::npos);

  // A file that is no answer of the bank reaches the error box and changes nothing.
  fw::WriteFileBytes(File, "<Document>");
  // OpenAs still names the same file, whose content has just been replaced by an element without
  // an end tag, which is not well-formed.
  Click(Form2->Button3);
  ASSERT_EQ(Boxes->Errors.size(), 1u);
  EXPECT_NE(Boxes->Errors[0].find("antwort.xml"), std::string::npos) << Boxes->Errors[0];
  EXPECT_EQ(Form2->Tbl_DTA->FieldByName("Name")->AsString(), "Erika Mustermann");
}

TEST(BetragText, GermanFormsInAndOut) {
  constexpr struct {
    // A comma is the decimal sign and takes one or two digits after it. A single point before
    // exactly three digits groups, so "1.234" is 1234, and before one or two digits it is decimal,
    // so "12.5" is 12.5. Grouped numbers must not start with 0, which refuses "0.500" and
    // "012.345" while "0.05" is accepted.
    const char* Text;
    bool Ok;
    double Value;
  } kIn[] = {{"1234.56", true, 1234.56}, {"1.234,56", true, 1234.56}, {"1234,56", true, 1234.56},
             {" 12,5 ", true, 12.5},     {"1.234", true, 1234},       {"12.5", true, 12.5},
             {"-3,10", true, -3.1},      {"0,01", true, 0.01},        {"1.234.567,8", true, 1234567.8},
             {"12,345", false, 0},       {"1.23,4", false, 0},        {"12,", false, 0},
             {"1,2,3", false, 0},        {"1.2.3", false, 0},         {"", false, 0},
             {"abc", false, 0},          {"1e5", false, 0},           {"12.345.6", false, 0},
             {"0.500", false, 0},        {"0.05", true, 0.05},        {"0.500,00", false, 0},
             {"012.345", false, 0}};
  for (const auto& C : kIn) {
    // Starts from a value that no row expects, so an accepted text that left V unset would fail
    // the comparison.
    double V = -1;
    EXPECT_EQ(TryParseBetrag(C.Text, V), C.Ok) << C.Text;
    if (C.Ok) {
      EXPECT_DOUBLE_EQ(V, C.Value) << C.Text;
    }
  }
  EXPECT_EQ(FormatBetrag(1234.56), "1.234,56");
  EXPECT_EQ(FormatBetrag(1234.5), "1.234,50");
  EXPECT_EQ(FormatBetrag(0.05), "0,05");
  EXPECT_EQ(FormatBetrag(999), "999,00");
  EXPECT_EQ(FormatBetrag(-1000000), "-1.000.000,00");
  // Values of more than two decimals (from the database) show as the document rounds them.
  for (double V : {1234.565, 0.005, 2.675, 100.505, -0.004, 1e14 + 0.125}) {
    std::string Shown;
    // Turns the German form into the document's: grouping points are dropped and the comma becomes
    // a point, so "1.234,50" is compared as "1234.50".
    for (char C : FormatBetrag(V))
      if (C != '.') Shown += C == ',' ? '.' : C;
    EXPECT_EQ(Shown, nvx_SEPA::WrittenAmount(V)) << V;
  }
}

}  // namespace
