// The window toolkit's classes on real Qt widgets (offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/Forms.h"
#include "framework/ui/QtBridge.h"
#include "tests/ui/UiFixture.h"

namespace {

// A window with a few controls, built as a form's constructor builds them.
class TTestForm : public fw::TForm {
 public:
  // The bounds set here are the numbers the tests calculate with. RadioA and RadioB are children
  // of Box, RadioOutside of the window itself, which gives two separate radio groups.
  explicit TTestForm(fw::TComponent* Owner) : fw::TForm(Owner) {
    Name = "TestForm";
    SetBounds(10, 10, 400, 300);
    Edit = Make<fw::TEdit>("Edit", this, 10, 10, 100, 21);
    Memo = Make<fw::TMemo>("Memo", this, 10, 40, 200, 100);
    Button = Make<fw::TButton>("Button", this, 220, 10, 80, 25);
    Box = Make<fw::TGroupBox>("Box", this, 220, 40, 150, 80);
    RadioA = Make<fw::TRadioButton>("RadioA", Box, 5, 20, 100, 17);
    RadioB = Make<fw::TRadioButton>("RadioB", Box, 5, 40, 100, 17);
    RadioOutside = Make<fw::TRadioButton>("RadioOutside", this, 220, 130, 100, 17);
    Label = Make<fw::TLabel>("Label", this, 10, 150, 5, 13);
    RadioA->SetCaption("Erste Wahl");
    RadioB->SetCaption("Zweite Wahl");
    // Split in two because e is a hex digit: in one literal it would be read as part of the escape
    // before it.
    RadioOutside->SetCaption(
        "Drau\xDF"
        "en");
  }
  // Creates a control owned by this window, whatever its parent. The name is set before the parent
  // and the bounds. Public, so tests can add controls of their own.
  template <class T>
  T* Make(const char* CName, fw::TWinControl* Parent, int L, int T_, int W, int H) {
    T* C = fw::Create<T>(this);
    C->Name = CName;
    C->SetParent(Parent);
    C->SetBounds(L, T_, W, H);
    return C;
  }
  fw::TEdit* Edit;
  fw::TMemo* Memo;
  fw::TButton* Button;
  fw::TGroupBox* Box;
  fw::TRadioButton* RadioA;
  fw::TRadioButton* RadioB;
  fw::TRadioButton* RadioOutside;
  fw::TLabel* Label;
};

// Builds a new window for each test but does not show it; tests that need visible widgets or real
// key and mouse input call Show themselves.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = new TTestForm(nullptr);
    // Called by hand after the constructor has finished, because the window is made with plain
    // new.
    Form->AfterConstruction();
  }
  void TearDown() override { delete Form; }
  TTestForm* Form = nullptr;
  TDialogRecorder Boxes;
};

// The byte values 1 to 255 in order; zero is left out.
std::string AllBytes() {
  std::string S;
  for (int I = 1; I < 256; ++I) S.push_back(static_cast<char>(I));
  return S;
}

// Text is kept as Windows-1252 bytes outside and as Unicode inside Qt. The first half checks that
// no byte is lost on the way in and back, the second that each sample shows the right character,
// which a wrong but reversible mapping would fail.
TEST_F(ToolkitTest, EditTextRoundTripsEveryByteAndShowsItsCharacter) {
  const std::string Bytes = AllBytes();
  Form->Edit->SetText(Bytes);
  EXPECT_EQ(Form->Edit->Text(), Bytes);

  auto* Line = static_cast<QLineEdit*>(Form->Edit->Widget());
  // 80, 9C, 8A and 84 are bytes where Windows-1252 differs from Latin-1; E4, DF and A are the same
  // in both.
  constexpr struct {
    const char* Bytes;
    char16_t Shown;
  } kCases[] = {{"\x80", u'\u20AC'}, {"\xE4", u'\u00E4'}, {"\xDF", u'\u00DF'}, {"\x9C", u'\u0153'},
                {"\x8A", u'\u0160'}, {"\x84", u'\u201E'}, {"A", u'A'}};
  for (const auto& C : kCases) {
    Form->Edit->SetText(C.Bytes);
    // Must hold before at(0) is read, hence the assertion that stops the test.
    ASSERT_EQ(Line->text().size(), 1) << C.Bytes;
    EXPECT_EQ(Line->text().at(0).unicode(), C.Shown) << static_cast<int>(static_cast<unsigned char>(C.Bytes[0]));
  }
}

TEST_F(ToolkitTest, TextTypedIntoQtComesBackAsWindows1252) {
  // The opposite direction. A character outside Windows-1252 comes back as one question mark: in
  // the fourth case two of the four letters are replaced and the others kept. The last case is a
  // surrogate pair, two UTF-16 units, and still gives a single question mark.
  constexpr struct {
    const char16_t* Typed;
    const char* Bytes;
  } kCases[] = {{u"Gl\u00E4ubiger", "Gl\xE4ubiger"},
                {u"\u20AC 5", "\x80 5"},
                {u"Stra\u00DFe \u201EA\u201C",
                 "Stra\xDF"
                 "e \x84"
                 "A\x93"},
                {u"\u0141\u00F3d\u017A",
                 "?\xF3"
                 "d?"},  // letters outside the code page
                {u"\U0001F600", "?"}};
  auto* Line = static_cast<QLineEdit*>(Form->Edit->Widget());
  for (const auto& C : kCases) {
    Line->setText(QString::fromUtf16(C.Typed));
    EXPECT_EQ(Form->Edit->Text(), C.Bytes) << C.Bytes;
  }
}

// Line ends of all three kinds are read, and CR LF is what comes back: eins, LF, zwei returns with
// CR LF between the words. A line end after the last word counts as the start of another line, so
// eins and zwei with two line ends make 3 lines.
TEST_F(ToolkitTest, MemoTextKeepsCrLfBetweenLinesAndAddsNoLineEnd) {
  constexpr struct {
    const char* Set;
    const char* Got;
    int Lines;
  } kCases[] = {
      {"<a>\r\n  <b>\xE4</b>\r\n</a>", "<a>\r\n  <b>\xE4</b>\r\n</a>", 3},
      {"eins\r\nzwei\r\n", "eins\r\nzwei\r\n", 3},
      {"eins\nzwei", "eins\r\nzwei", 2},
      {"eins\rzwei", "eins\r\nzwei", 2},
      {"\r\n\r\n", "\r\n\r\n", 3},
      {"", "", 0},
      // A no-break space and the other bytes of the code page stay as they are.
      {"1\xA0"
       "000\xA0\x80\tEUR \x81\x8D\x9F\xFF",
       "1\xA0"
       "000\xA0\x80\tEUR \x81\x8D\x9F\xFF",
       1},
  };
  auto* Edit = static_cast<QPlainTextEdit*>(Form->Memo->Widget());
  for (const auto& C : kCases) {
    Form->Memo->SetText(C.Set);
    EXPECT_EQ(Form->Memo->Text(), C.Got) << C.Set;
    // A QPlainTextEdit keeps one block even without text, while Lines() then counts 0.
    EXPECT_EQ(Edit->blockCount(), C.Lines == 0 ? 1 : C.Lines) << C.Set;
    EXPECT_EQ(static_cast<int>(Form->Memo->Lines().size()), C.Lines) << C.Set;
  }
}

TEST_F(ToolkitTest, MemoTakesTheUsersTyping) {
  Form->Show();
  Form->Memo->SetText("erste");
  auto* Edit = static_cast<QPlainTextEdit*>(Form->Memo->Widget());
  // Puts the cursor behind the text already there, so that Return starts a second line.
  Edit->moveCursor(QTextCursor::End);
  QTest::keyClick(Edit, Qt::Key_Return);
  QTest::keyClicks(Edit, QStringLiteral("zw"));
  // The umlaut is sent as the text of a key event without a key code of its own; it must come back
  // as the byte F6.
  QTest::sendKeyEvent(QTest::Click, Edit, Qt::Key_unknown, QString(QChar(0xF6)), Qt::NoModifier);
  QTest::keyClicks(Edit, QStringLiteral("lf"));
  EXPECT_EQ(Form->Memo->Text(), "erste\r\nzw\xF6lf");
}

// A TColor holds red in its lowest byte, then green, then blue: 11599792 is 176 + 255 * 256 + 176
// * 65536, which gives the light green of the first case.
TEST_F(ToolkitTest, EditColourIsTheBackgroundOfTheField) {
  auto* Line = Form->Edit->Widget();
  constexpr struct {
    fw::TColor Color;
    int R, G, B;
  } kCases[] = {{11599792, 176, 255, 176}, {11579647, 255, 176, 176}, {fw::clRed, 255, 0, 0}};
  for (const auto& C : kCases) {
    Form->Edit->SetColor(C.Color);
    EXPECT_EQ(Form->Edit->Color(), C.Color);
    EXPECT_EQ(Line->palette().color(QPalette::Base), QColor(C.R, C.G, C.B)) << C.Color;
  }
  // A system colour takes the field back to the application's own background instead of a fixed
  // value.
  Form->Edit->SetColor(fw::clWindow);
  EXPECT_EQ(Form->Edit->Color(), fw::clWindow);
  EXPECT_EQ(Line->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Active, QPalette::Base));
}

// Each handler below throws out of a click. The exception must be caught before it reaches Qt's
// event code, its text must go to the error box, and the next click must work as before.
TEST_F(ToolkitTest, ExceptionLeavingAHandlerReachesTheErrorBoxAndTheWindowStaysUsable) {
  Form->Show();
  int Clicks = 0;
  std::vector<std::function<void()>> Throwers = {
      [] { throw fw::Exception("Datei fehlt"); },
      [] { throw fw::EConvertError("'x' ist kein g\xFCltiger Integerwert"); },
      [] { throw std::runtime_error("kaputt"); },
      [] { fw::Abort(); },
  };
  const std::vector<std::string> Expected = {"Datei fehlt", "'x' ist kein g\xFCltiger Integerwert", "kaputt"};
  size_t Which = 0;
  // Which is captured by reference, so one handler runs through all throwers as the loop below
  // counts up.
  Form->Button->OnClick = [&](fw::TComponent*) {
    ++Clicks;
    Throwers.at(Which)();
  };
  for (Which = 0; Which < Throwers.size(); ++Which) QTest::mouseClick(Form->Button->Widget(), Qt::LeftButton);
  // Four clicks but three expected errors: the handler with the abort did run, it just left no
  // message.
  EXPECT_EQ(Clicks, 4);
  // The silent abort adds nothing.
  EXPECT_EQ(Boxes.Errors, Expected);
  // Still alive: another click, another handler.
  Form->Button->OnClick = [&](fw::TComponent*) { Form->Edit->SetText("weiter"); };
  QTest::mouseClick(Form->Button->Widget(), Qt::LeftButton);
  EXPECT_EQ(Form->Edit->Text(), "weiter");
  EXPECT_TRUE(Form->Showing());
}

// Records the sender of each OnClick. A click is reported when a button becomes checked, by code
// or by mouse; the button that loses its mark reports nothing.
TEST_F(ToolkitTest, RadioButtonsOfOneParentExcludeEachOtherAndReportClicks) {
  Form->Show();
  std::vector<std::string> Clicked;
  for (fw::TRadioButton* R : {Form->RadioA, Form->RadioB, Form->RadioOutside})
    R->OnClick = [&Clicked](fw::TComponent* S) { Clicked.push_back(S->Name); };

  Form->RadioA->SetChecked(true);
  Form->RadioOutside->SetChecked(true);
  EXPECT_TRUE(Form->RadioA->Checked());
  EXPECT_TRUE(Form->RadioOutside->Checked());  // another parent, another group

  // Unchecks RadioA through the group of Box, while RadioOutside keeps its mark.
  QTest::mouseClick(Form->RadioB->Widget(), Qt::LeftButton);
  EXPECT_TRUE(Form->RadioB->Checked());
  EXPECT_FALSE(Form->RadioA->Checked());
  EXPECT_TRUE(Form->RadioOutside->Checked());

  Form->RadioB->SetChecked(false);  // unchecking fires nothing
  EXPECT_FALSE(Form->RadioB->Checked());
  Form->RadioB->SetChecked(true);
  Form->RadioB->SetChecked(true);  // no change, no click
  // RadioB appears twice: once for the mouse click and once for being checked again after it was
  // cleared.
  EXPECT_EQ(Clicked, (std::vector<std::string>{"RadioA", "RadioOutside", "RadioB", "RadioB"}));
}

// Visible() is the control's own setting, whereas Qt's isVisible() also depends on the parents.
// Hiding the box therefore changes the second for RadioB but not the first, and showing it again
// needs no work on the children.
TEST_F(ToolkitTest, HiddenGroupBoxHidesItsControlsAndKeepsTheirState) {
  Form->Show();
  Form->RadioB->SetChecked(true);
  Form->Box->SetVisible(false);
  EXPECT_FALSE(Form->Box->Widget()->isVisible());
  EXPECT_FALSE(Form->RadioB->Widget()->isVisible());
  EXPECT_TRUE(Form->RadioB->Visible());
  EXPECT_TRUE(Form->RadioB->Checked());
  Form->Box->SetVisible(true);
  EXPECT_TRUE(Form->RadioB->Widget()->isVisible());
  EXPECT_TRUE(Form->RadioB->Checked());
}

TEST_F(ToolkitTest, ShowRunsOnShowOnceAndBringsAnOpenWindowForward) {
  int Shown = 0;
  Form->OnShow = [&](fw::TComponent*) { ++Shown; };
  EXPECT_FALSE(Form->Showing());
  Form->Show();
  EXPECT_TRUE(Form->Showing());
  Form->Show();
  // The second Show found the window open and must not count; after a Close the event fires again.
  EXPECT_EQ(Shown, 1);
  Form->Close();
  EXPECT_FALSE(Form->Showing());
  Form->Show();
  EXPECT_EQ(Shown, 2);
}

// OnClose receives the action by reference, preset to caHide. A handler that changes it to caNone
// keeps the window open; the second round leaves it at caHide and the window closes.
TEST_F(ToolkitTest, CloseAskOnCloseWhichMayKeepTheWindowOpen) {
  fw::TCloseAction Answer = fw::TCloseAction::caNone;
  int Asked = 0;
  Form->OnClose = [&](fw::TComponent*, fw::TCloseAction& A) {
    ++Asked;
    EXPECT_EQ(A, fw::TCloseAction::caHide);
    A = Answer;
  };
  Form->Show();
  Form->Close();
  EXPECT_TRUE(Form->Showing());
  Answer = fw::TCloseAction::caHide;
  Form->Close();
  EXPECT_FALSE(Form->Showing());
  EXPECT_EQ(Asked, 2);
}

// Tab order numbers count within one parent. Box stands at 1 in the window, so its radio buttons
// come between Button at 0 and Edit at 2, in their own order RadioB, RadioA.
TEST_F(ToolkitTest, TabOrderFollowsTabOrderAndEntersContainers) {
  Form->Button->SetTabOrder(0);
  Form->Box->SetTabOrder(1);
  Form->RadioB->SetTabOrder(0);
  Form->RadioA->SetTabOrder(1);
  Form->Edit->SetTabOrder(2);
  Form->Memo->SetTabOrder(3);
  Form->RadioOutside->SetTabOrder(4);
  // Runs a second time, after SetUp, because the order numbers have changed since.
  Form->AfterConstruction();
  Form->Show();

  std::vector<std::string> Chain;
  QWidget* Start = Form->Button->Widget();
  QWidget* W = Start;
  // Qt links the widgets of a window in a ring, so the walk ends when it is back at Start. The
  // limit of 20 names stops it if a faulty chain never returns there.
  do {
    // Passes over widgets that Tab does not stop at or that are hidden within the window.
    if ((W->focusPolicy() & Qt::TabFocus) && W->isVisibleTo(Form->Widget()))
      Chain.push_back(W->objectName().toStdString());
    W = W->nextInFocusChain();
  } while (W != Start && Chain.size() < 20);
  EXPECT_EQ(Chain, (std::vector<std::string>{"Button", "RadioB", "RadioA", "Edit", "Memo", "RadioOutside"}));
}

// The flags stand for left, top, right and bottom. The window grows from 400 x 300 to 500 x 360,
// that is by 100 and 60. Memo holds on to all four sides and grows from 200 x 100 to 300 x 160.
// Button holds on to the right but not the left, so it moves from 220 to 320 and keeps its width.
TEST_F(ToolkitTest, AnchoredControlFollowsTheWindowSize) {
  Form->Memo->SetAnchors({true, true, true, true});
  Form->Button->SetAnchors({false, true, true, false});
  Form->Show();
  Form->Widget()->resize(500, 360);
  // Lets pending resize events arrive before the bounds are read.
  QApplication::processEvents();
  EXPECT_EQ(Form->Memo->Left(), 10);
  EXPECT_EQ(Form->Memo->Top(), 40);
  EXPECT_EQ(Form->Memo->Width(), 300);
  EXPECT_EQ(Form->Memo->Height(), 160);
  EXPECT_EQ(Form->Button->Left(), 320);
  EXPECT_EQ(Form->Button->Width(), 80);
  // Edit was given no anchors here and keeps its width.
  EXPECT_EQ(Form->Edit->Width(), 100);
}

TEST_F(ToolkitTest, LabelSizesItselfToItsTextInItsFont) {
  fw::TFont F;
  F.Name = "Arial";
  F.Height = 19;
  F.Bold = true;
  F.Color = fw::clRed;
  Form->Label->SetFont(F);
  Form->Label->SetCaption("");
  int Empty = Form->Label->Width();
  Form->Label->SetCaption("Eine lange Warnung");
  // Compares with a margin rather than an exact width, which would depend on the fonts installed.
  EXPECT_GT(Form->Label->Width(), Empty + 50);
  auto* L = static_cast<QLabel*>(Form->Label->Widget());
  EXPECT_EQ(L->text(), QStringLiteral("Eine lange Warnung"));
  EXPECT_EQ(L->font().pixelSize(), 19);
  EXPECT_TRUE(L->font().bold());
  EXPECT_EQ(L->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(Form->Label->Left(), 10);
}

// Colours set on a control apply to its active and inactive state. The disabled state must keep
// the application's colours, or a disabled control would look like an enabled one.
TEST_F(ToolkitTest, DisabledControlsKeepTheStylesDisabledColours) {
  fw::TFont F;
  F.Color = fw::clRed;
  Form->Label->SetFont(F);
  Form->Button->SetFont(F);
  Form->Edit->SetFont(F);
  Form->Edit->SetColor(11599792);
  const QPalette App = QApplication::palette();
  const struct {
    fw::TControl* Control;
    QPalette::ColorRole Role;
    QColor Set;
  } kCases[] = {{Form->Label, QPalette::WindowText, QColor(255, 0, 0)},
                {Form->Button, QPalette::ButtonText, QColor(255, 0, 0)},
                {Form->Edit, QPalette::Text, QColor(255, 0, 0)},
                {Form->Edit, QPalette::Base, QColor(176, 255, 176)}};
  for (const auto& C : kCases) {
    SCOPED_TRACE(C.Control->Name + " " + std::to_string(C.Role));
    C.Control->SetEnabled(false);
    const QPalette P = C.Control->Widget()->palette();
    EXPECT_EQ(P.color(QPalette::Active, C.Role), C.Set);
    EXPECT_EQ(P.color(QPalette::Inactive, C.Role), C.Set);
    EXPECT_EQ(P.color(QPalette::Disabled, C.Role), App.color(QPalette::Disabled, C.Role));
    // Guards the check above: if the set colour happened to equal the application's disabled
    // colour, the comparison would prove nothing.
    EXPECT_NE(P.color(QPalette::Disabled, C.Role), C.Set);
  }
  // Children of a window with colours of its own look disabled as well.
  Form->SetColor(fw::clBtnFace);
  Form->SetFont(F);
  Form->RadioA->SetEnabled(false);
  EXPECT_EQ(Form->RadioA->Widget()->palette().color(QPalette::Disabled, QPalette::WindowText),
            App.color(QPalette::Disabled, QPalette::WindowText));
}

// Captions can need more room than the designed width. The width then grows while the height
// stays, and a wider radio button widens its group box in turn. Text is measured with the widget's
// own font, so the limits hold with any font.
TEST_F(ToolkitTest, ButtonsGrowToFitTheirCaption) {
  Form->RadioA->SetBounds(5, 20, 30, 17);
  Form->RadioA->SetCaption("Firmen (B2B)");
  auto* Radio = static_cast<QRadioButton*>(Form->RadioA->Widget());
  EXPECT_GE(Form->RadioA->Width(), Radio->sizeHint().width());
  EXPECT_EQ(Form->RadioA->Height(), 17);
  Form->Button->SetBounds(220, 10, 20, 25);
  Form->Button->SetCaption("Datei speichern");
  auto* Button = static_cast<QPushButton*>(Form->Button->Widget());
  EXPECT_GT(Form->Button->Width(), Button->fontMetrics().horizontalAdvance(Button->text()));
  // A radio button that outgrows its group box widens the box.
  Form->RadioB->SetBounds(5, 40, 100, 17);
  Form->RadioB->SetCaption("Eine sehr lange Beschriftung, die nicht in den Rahmen passt");
  // Left counts from the edge of the box, so Left plus Width is the room the button needs inside
  // it.
  EXPECT_GE(Form->Box->Width(), Form->RadioB->Left() + Form->RadioB->Width());
  // A caption that fits leaves the designed width alone.
  Form->Button->SetBounds(220, 10, 200, 25);
  Form->Button->SetCaption("OK");
  EXPECT_EQ(Form->Button->Width(), 200);
}

TEST_F(ToolkitTest, HintBecomesTheToolTip) {
  Form->Edit->SetHint("Bankleitzahl");
  EXPECT_EQ(Form->Edit->Widget()->toolTip(), QStringLiteral("Bankleitzahl"));
  // Switching hints off clears the tooltip in Qt but must not lose the stored text.
  Form->Edit->SetShowHint(false);
  EXPECT_TRUE(Form->Edit->Widget()->toolTip().isEmpty());
  EXPECT_EQ(Form->Edit->Hint(), "Bankleitzahl");
}

TEST_F(ToolkitTest, DesignerNamesBecomeObjectNames) {
  // findChild searches all levels, so RadioB is found from the window although it sits inside Box.
  EXPECT_EQ(Form->Widget()->findChild<QLineEdit*>("Edit"), Form->Edit->Widget());
  EXPECT_EQ(Form->Widget()->findChild<QRadioButton*>("RadioB"), Form->RadioB->Widget());
  EXPECT_EQ(Form->Widget()->findChild<QGroupBox*>("Box"), Form->Box->Widget());
}

TEST_F(ToolkitTest, SaveDialogAnswersThroughItsHandler) {
  fw::TSaveDialog* D = fw::Create<fw::TSaveDialog>(Form);
  Boxes.SaveAs = "";
  EXPECT_FALSE(D->Execute());
  EXPECT_TRUE(D->FileName.empty());
  Boxes.SaveAs = "/tmp/ausgabe.xml";
  EXPECT_TRUE(D->Execute());
  EXPECT_EQ(D->FileName, "/tmp/ausgabe.xml");
  // The recorder answers in place of a real dialog and counts both calls, the refused one
  // included.
  EXPECT_EQ(Boxes.SaveDialogRuns, 2);
}

// The two radio buttons and Extra make 3. Deleting Extra must remove it from the toolkit's list
// and from Qt's, and its owner must forget it too, since TearDown deletes Form afterwards.
TEST_F(ToolkitTest, ControlsDestroyedBeforeTheirWindowLeaveIt) {
  fw::TEdit* Extra = fw::Create<fw::TEdit>(Form);
  Extra->SetParent(Form->Box);
  EXPECT_EQ(Form->Box->ControlCount(), 3);
  delete Extra;
  EXPECT_EQ(Form->Box->ControlCount(), 2);
  EXPECT_EQ(Form->Box->Widget()->findChildren<QLineEdit*>().size(), 0);
}

// ---------------------------------------------------------------------------------------------
// The application object

class TNamedForm : public fw::TForm {
 public:
  // Takes just an owner, the form of constructor that CreateForm is used with below; the tests set
  // the name afterwards.
  explicit TNamedForm(fw::TComponent* Owner) : fw::TForm(Owner) { SetBounds(0, 0, 200, 100); }
};

// Runs a real event loop and drives it with timers. The first window created becomes the main one;
// closing another window must leave the loop running, closing the main one must end Run.
TEST(ApplicationTest, FirstFormIsMainAndClosingItEndsTheLoop) {
  int Argc = 1;
  char Arg0[] = "ui_tests";
  char* Argv[] = {Arg0, nullptr};
  // Declared outside the block because the OnDestroy handlers still write to it while the
  // application is being destroyed.
  std::vector<std::string> Destroyed;
  {
    fw::TApplication App(Argc, Argv);
    TDialogRecorder Boxes;
    EXPECT_EQ(fw::Application, &App);
    TNamedForm* First = nullptr;
    TNamedForm* Second = nullptr;
    App.CreateForm(First);
    App.CreateForm(Second);
    First->Name = "First";
    Second->Name = "Second";
    First->OnDestroy = [&](fw::TComponent* S) { Destroyed.push_back(S->Name); };
    Second->OnDestroy = [&](fw::TComponent* S) { Destroyed.push_back(S->Name); };
    EXPECT_EQ(App.MainForm(), First);

    bool SecondShownWhenMainClosed = false;
    // Queued before Run and carried out once the loop turns.
    QTimer::singleShot(0, [&] {
      Second->Show();
      // Closing another window does not end the program.
      Second->Close();
      // A second timer gives the loop a chance to end after Second was closed. If it did end
      // there, this part would not run and SecondShownWhenMainClosed would stay false.
      QTimer::singleShot(0, [&] {
        Second->Show();
        SecondShownWhenMainClosed = Second->Showing();
        First->Close();
      });
    });
    App.Run();
    EXPECT_TRUE(SecondShownWhenMainClosed);
    EXPECT_TRUE(App.Terminated());
    // Closing the main window ends the loop but destroys nothing yet.
    EXPECT_TRUE(Destroyed.empty());
  }
  // The windows go with the application, the last created first.
  EXPECT_EQ(Destroyed, (std::vector<std::string>{"Second", "First"}));
  EXPECT_EQ(fw::Application, nullptr);
}

// The abort is dropped without a message. Other exceptions are shown with their text, including
// those from the standard library that do not derive from fw::Exception.
TEST(ApplicationTest, ShowExceptionSkipsTheSilentAbort) {
  int Argc = 1;
  char Arg0[] = "ui_tests";
  char* Argv[] = {Arg0, nullptr};
  fw::TApplication App(Argc, Argv);
  TDialogRecorder Boxes;
  App.ShowException(fw::EAbort("still"));
  App.ShowException(fw::Exception("Tabelle fehlt"));
  App.ShowException(std::logic_error("logik"));
  EXPECT_EQ(Boxes.Errors, (std::vector<std::string>{"Tabelle fehlt", "logik"}));
}

// ---------------------------------------------------------------------------------------------
// The Qt-free boxes without a handler

TEST(DialogsTest, WithoutHandlersTextsGoToStderrAndQuestionsAreAnsweredYes) {
  // Each setter returns the handler it replaces, and an empty one removes it. The handlers are
  // global to the program, so the previous ones are put back at the end for the tests that follow.
  auto PrevM = fw::SetMessageBoxHandler({});
  auto PrevE = fw::SetErrorBoxHandler({});
  auto PrevC = fw::SetConfirmHandler({});
  // Redirects the error output from here on, so both texts can be compared byte for byte; each
  // must be followed by a line feed.
  testing::internal::CaptureStderr();
  fw::ShowMessage("Hinweis \xE4");
  fw::ShowErrorBox("Fehler");
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Err, "Hinweis \xE4\nFehler\n");
  EXPECT_TRUE(fw::ConfirmMessage("Datensatz l\xF6schen?"));
  fw::SetMessageBoxHandler(std::move(PrevM));
  fw::SetErrorBoxHandler(std::move(PrevE));
  fw::SetConfirmHandler(std::move(PrevC));
}

TEST(DialogsTest, InstalledHandlerReceivesTheBytesAndCanBeRestored) {
  std::vector<std::string> Got;
  auto Prev = fw::SetMessageBoxHandler([&](const std::string& M) { Got.push_back(M); });
  fw::ShowMessage("eins");
  // Replaces the first handler while keeping it in Mine. The prefix zwei: shows which of the two
  // received the text x.
  auto Mine = fw::SetMessageBoxHandler([&](const std::string& M) { Got.push_back("zwei:" + M); });
  fw::ShowMessage("x");
  fw::SetMessageBoxHandler(std::move(Mine));
  fw::ShowMessage("drei");
  // Needed before the test returns, since the handlers hold a reference to the local Got.
  fw::SetMessageBoxHandler(std::move(Prev));
  EXPECT_EQ(Got, (std::vector<std::string>{"eins", "zwei:x", "drei"}));
}

// The file dialogs list each filter once: "Text (*.txt)|*.txt" does not become "Text (*.txt) (*.txt)".
TEST_F(ToolkitTest, FileDialogsShowEachFilterOnce) {
  // The real dialogs, not the recorder's.
  fw::TSaveDialogHandler PrevSave = fw::SetSaveDialogHandler(nullptr);
  fw::TOpenDialogHandler PrevOpen = fw::SetOpenDialogHandler(nullptr);
  std::string Shown;
  // Execute does not return while its dialog is open, so the reading is queued beforehand and runs
  // in the dialog's own event loop. It notes the filters and then rejects the dialog, which lets
  // Execute return false.
  auto ReadAndCancel = [&Shown] {
    QTimer::singleShot(0, [&Shown] {
      if (auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        Shown = D->nameFilters().join(QStringLiteral(" | ")).toStdString();
        D->reject();
      }
    });
  };
  // Pairs of text and pattern separated by bars. A text that already names its pattern is not
  // given it twice, Alle Dateien gets its (*) added, and the semicolon between two patterns
  // becomes a space, as Qt expects.
  const std::string Filter = "SEPA-XML-Dateien (*.xml)|*.xml|Alle Dateien|*|Texte (*.txt;*.csv)|*.txt;*.csv";
  const std::string Expected = "SEPA-XML-Dateien (*.xml) | Alle Dateien (*) | Texte (*.txt *.csv)";
  fw::TSaveDialog Save(nullptr);
  Save.Filter = Filter;
  ReadAndCancel();
  EXPECT_FALSE(Save.Execute());
  EXPECT_EQ(Shown, Expected);
  // Without this, the result of the save dialog could pass for that of the open dialog.
  Shown.clear();
  fw::TOpenDialog Open(nullptr);
  Open.Filter = Filter;
  ReadAndCancel();
  EXPECT_FALSE(Open.Execute());
  EXPECT_EQ(Shown, Expected);
  fw::SetSaveDialogHandler(std::move(PrevSave));
  fw::SetOpenDialogHandler(std::move(PrevOpen));
}

TEST_F(ToolkitTest, ALabelWhoseFontIsTooTallForItsRoomIsDrawnSmallerInsteadOfCoveringTheFieldBelow) {
  // A desktop may put a font with taller lines in place of the window's: here 24 px lines above a
  // field 15 px further down. A label beside the field, and one with nothing below, keep their font.
  fw::TFont Tall;
  Tall.Name = "DejaVu Sans";
  Tall.Height = 24;
  // Above starts at 180 and Field at 195, so it has 15 pixels of room. Beside has the same top as
  // Field but starts at 170, past its right edge at 160. Free lies below them all.
  auto* Above = Form->Make<fw::TLabel>("Above", Form, 10, 180, 5, 14);
  auto* Field = Form->Make<fw::TEdit>("Field", Form, 10, 195, 150, 21);
  auto* Beside = Form->Make<fw::TLabel>("Beside", Form, 170, 195, 5, 14);
  auto* Free = Form->Make<fw::TLabel>("Free", Form, 10, 240, 5, 14);
  for (fw::TLabel* L : {Above, Beside, Free}) {
    L->SetFont(Tall);
    L->SetCaption("Empf\xE4nger (IBAN)");
  }
  const auto PixelSize = [](fw::TLabel* L) { return L->Widget()->font().pixelSize(); };
  // Checks the starting point: if the font already fitted, the checks below would pass without any
  // shrinking.
  ASSERT_GT(Above->Top() + Above->Height(), Field->Top()) << "the test font must be too tall";

  fw::KeepLabelsClear(Form);
  EXPECT_LE(Above->Top() + Above->Height(), Field->Top());
  EXPECT_LT(PixelSize(Above), 24);
  // Shrinking has a lower limit, so the text does not become unreadably small.
  EXPECT_GE(PixelSize(Above), 7);
  auto* Q = static_cast<QLabel*>(Above->Widget());
  EXPECT_GE(Q->width(), Q->sizeHint().width()) << "the whole caption stays readable";
  EXPECT_EQ(PixelSize(Beside), 24);
  EXPECT_EQ(PixelSize(Free), 24);

  // A new colour sets the look again; the label keeps fitting its room.
  Above->SetColor(fw::clRed);
  EXPECT_LE(Above->Top() + Above->Height(), Field->Top());
  // KeepLabelsClear was called once; the label has to keep to its room by itself when the caption
  // changes later.
  Above->SetCaption("L\xE4ngerer Text (max. 70 Stellen)");
  EXPECT_LE(Above->Top() + Above->Height(), Field->Top());
}

}  // namespace
