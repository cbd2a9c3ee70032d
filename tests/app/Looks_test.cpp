// How both windows look with the fonts of this desktop: captions fit, labels keep clear of the
// fields, disabled controls look disabled. Checked on widgets and their geometry.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "tests/app/AppFixture.h"

namespace {

// Fixture that brings both windows on screen, then lets the tests walk the control tree and
// compare the framework's controls with the Qt widgets behind them. Sizes are checked against the
// font metrics at run time, so a change of desktop font can change the outcome.
class LooksTest : public TAppTest {
 protected:
  // The order matters: the base set-up runs first, the database is written before Button5 is
  // clicked, and Form2 is only used after that click. The final processEvents delivers pending
  // show and layout events, so the tests read settled geometry.
  void SetUp() override {
    TAppTest::SetUp();
    WriteDatabase(DefaultDatabase(), {TBeleg{}}, {});
    Form1->Button5->Click();
    Form2->RB_Lastschrift->Click();  // both direct-debit boxes on screen
    QApplication::processEvents();
  }
  // Direct children only; Containers does the descent. The pointers are borrowed from the parent.
  static std::vector<fw::TControl*> ControlsOf(fw::TWinControl* Parent) {
    std::vector<fw::TControl*> R;
    for (int I = 0; I < Parent->ControlCount(); ++I) R.push_back(Parent->Controls(I));
    return R;
  }
  // Every container of a window, the window first.
  static std::vector<fw::TWinControl*> Containers(fw::TWinControl* W) {
    std::vector<fw::TWinControl*> R{W};
    for (fw::TControl* C : ControlsOf(W))
      if (auto* Sub = dynamic_cast<fw::TWinControl*>(C)) {
        // Recursion puts each container ahead of its own descendants; controls that cannot hold
        // others are left out of the result.
        auto More = Containers(Sub);
        R.insert(R.end(), More.begin(), More.end());
      }
    return R;
  }
};

TEST_F(LooksTest, EveryCaptionFitsAtTheFontUsed) {
  // The casts give the braced list one element type, which the range-for needs to deduce it.
  for (fw::TForm* Form : {static_cast<fw::TForm*>(Form1), static_cast<fw::TForm*>(Form2)}) {
    for (fw::TWinControl* Parent : Containers(Form)) {
      for (fw::TControl* C : ControlsOf(Parent)) {
        QWidget* W = C->Widget();
        SCOPED_TRACE(Form->Name + "." + C->Name);
        // Nothing is cut off by its group box or window.
        EXPECT_LE(W->x() + W->width(), Parent->Width());
        // A widget's position is relative to its parent, so adding its size gives an edge directly
        // comparable with the parent's size. Hidden controls are measured too.
        EXPECT_LE(W->y() + W->height(), Parent->Height());
        if (auto* L = qobject_cast<QLabel*>(W)) {
          EXPECT_GE(W->width(), L->sizeHint().width());
          EXPECT_GE(W->height(), L->fontMetrics().height());
        } else if (auto* R = qobject_cast<QRadioButton*>(W)) {
          EXPECT_GE(W->width(), R->sizeHint().width()) << R->text().toStdString();
        } else if (auto* B = qobject_cast<QPushButton*>(W)) {
          // Strictly more than the text plus 4 pixels: a caption 60 pixels wide needs a button of
          // at least 65.
          EXPECT_GT(W->width(), B->fontMetrics().horizontalAdvance(B->text()) + 4) << B->text().toStdString();
        } else if (auto* G = qobject_cast<QGroupBox*>(W)) {
          EXPECT_GT(W->width(), G->fontMetrics().horizontalAdvance(G->title()) + 8) << G->title().toStdString();
        }
      }
    }
  }
  // The two the first look found cut off.
  EXPECT_GE(Form2->RB_LA_B2B->Width(), static_cast<QRadioButton*>(Form2->RB_LA_B2B->Widget())->sizeHint().width());
  EXPECT_GE(Form2->RadioButton4->Width(),
            static_cast<QRadioButton*>(Form2->RadioButton4->Widget())->sizeHint().width());
}

TEST_F(LooksTest, LabelsKeepClearOfTheControlsAroundThem) {
  for (fw::TForm* Form : {static_cast<fw::TForm*>(Form1), static_cast<fw::TForm*>(Form2)}) {
    for (fw::TWinControl* Parent : Containers(Form)) {
      const auto Controls = ControlsOf(Parent);
      for (fw::TControl* L : Controls) {
        // A label without a caption draws nothing, so it may lie over other controls.
        if (!dynamic_cast<fw::TLabel*>(L) || static_cast<fw::TLabel*>(L)->Caption().empty()) continue;
        for (fw::TControl* Other : Controls) {
          if (Other == L || !Other->Visible()) continue;
          // Both rectangles share the parent's coordinates because only siblings are paired.
          // Touching is allowed: a label ending at pixel 99 passes beside a field starting at 100.
          EXPECT_FALSE(L->Widget()->geometry().intersects(Other->Widget()->geometry()))
              << Form->Name << ": " << L->Name << " reaches into " << Other->Name;
        }
      }
    }
  }
}

TEST_F(LooksTest, DisabledNavigatorButtonsLookDisabled) {
  // On the first record "Erster Datensatz" cannot be pressed, "Nächster Datensatz" can.
  ASSERT_FALSE(Form2->DBNavigator1->ButtonEnabled(fw::TNavigateBtn::nbFirst));
  ASSERT_TRUE(Form2->DBNavigator1->ButtonEnabled(fw::TNavigateBtn::nbNext));
  QWidget* Off = Form2->DBNavigator1->Button(fw::TNavigateBtn::nbFirst);
  QWidget* On = Form2->DBNavigator1->Button(fw::TNavigateBtn::nbNext);
  EXPECT_FALSE(Off->isEnabled());
  // The colour group is named explicitly, so the lookup does not depend on the widget's current
  // state.
  const QColor OffText = Off->palette().color(QPalette::Disabled, QPalette::ButtonText);
  const QColor OnText = On->palette().color(QPalette::Active, QPalette::ButtonText);
  EXPECT_NE(OffText, OnText);
  EXPECT_EQ(OffText, QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText));
}

TEST_F(LooksTest, TheMemoStaysAboveDatei_speichernWhenTheWindowGrows) {
  for (const QSize Grow : {QSize(0, 0), QSize(200, 150), QSize(600, 400)}) {
    // Each size is counted from the 1054 by 670 base, not from the previous round.
    Form2->Widget()->resize(1054 + Grow.width(), 670 + Grow.height());
    QApplication::processEvents();
    const QRect Memo = Form2->Memo1->Widget()->geometry();
    const QRect Save = Form2->Button2->Widget()->geometry();
    EXPECT_EQ(Memo.height(), 401 + Grow.height());
    EXPECT_EQ(Memo.width(), 521 + Grow.width());
    EXPECT_LT(Memo.bottom(), Save.top()) << Grow.height();
    // QRect::bottom() is top plus height minus 1, hence the + 1. At base size the memo ends at 65
    // + 401 - 1 = 465 and the button starts at 490, a gap of 25 that must stay the same as both
    // move.
    EXPECT_EQ(Save.top() - Memo.bottom(), 490 - (65 + 401) + 1);
    EXPECT_EQ(Save.left(), 510);
  }
}

}  // namespace

namespace {

// LB_Warnung is read where it stands: every line of a long note inside the window, nothing
// hidden under the fields around it.
void ExpectWarningReadable() {
  QApplication::processEvents();
  auto* L = static_cast<QLabel*>(Form1->LB_Warnung->Widget());
  const QRect G = L->geometry();
  SCOPED_TRACE(fw::Cp1252ToUtf8(Form1->LB_Warnung->Caption()));
  EXPECT_LE(G.right(), Form1->Widget()->width());
  // heightForWidth gives the height the wrapped text needs at the label's present width, so a
  // smaller label would lose its last lines.
  EXPECT_GE(G.height(), L->heightForWidth(G.width()));
  for (fw::TControl* Other : {static_cast<fw::TControl*>(Form1->Edit5), static_cast<fw::TControl*>(Form1->Edit6),
                              static_cast<fw::TControl*>(Form1->Button6), static_cast<fw::TControl*>(Form1->Button4)})
    EXPECT_FALSE(G.intersects(Other->Widget()->geometry())) << Other->Name;
}

}  // namespace

TEST_F(LooksTest, LongWarningsBreakIntoLinesInsideTheWindow) {
  // Account numbers that give one, two and three notes after "IBAN Berechnen".
  for (const char* Account : {"206891", "1234567x", "12345678901x"}) {
    Form1->Edit1->SetText(Account);
    Form1->Button1->Click();
    // An empty caption would make the readability check pass without testing anything, so the test
    // stops here.
    ASSERT_FALSE(Form1->LB_Warnung->Caption().empty()) << Account;
    ExpectWarningReadable();
  }
  // This click still works on the last account from the loop; the new one is entered afterwards.
  Form1->Button1->Click();
  Form1->Edit1->SetText("206890");
  Form1->Button1->Click();
  EXPECT_EQ(Form1->LB_Warnung->Caption(), "");
  // The label must be back at this top position once the long notes are gone.
  EXPECT_EQ(Form1->LB_Warnung->Top(), 230);
}

class LooksCyrillicFolderTest : public TAppTest {
  // Five Cyrillic letters in UTF-8, two bytes each, and a slash; Windows-1252 has none of these
  // letters.
  std::string ProgramSubfolder() const override { return "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8/"; }
};

TEST_F(LooksCyrillicFolderTest, TheFolderWarningCanBeReadWhole) {
  // The warning must already be there after set-up, before any button is clicked.
  ASSERT_NE(Form1->LB_Warnung->Caption().find("Programmordner"), std::string::npos);
  ExpectWarningReadable();
}
