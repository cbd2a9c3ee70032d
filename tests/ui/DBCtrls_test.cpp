// Data-aware edit, combo box and navigator on an in-memory data set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "framework/db/DataSource.h"
#include "framework/db/MemDataSet.h"
#include "framework/ui/DBCtrls.h"
#include "framework/ui/Forms.h"
#include "tests/ui/UiFixture.h"

namespace {

using fw::TNavigateBtn;

// Fixture with a window holding two edits, a combo box and a navigator, all bound through one
// TDataSource to one in-memory data set. GoogleTest builds a new fixture for each test, so changes
// to the records do not carry over. The data set starts closed; a test opens it itself and can set
// properties or handlers before that.
class DBCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = new fw::TForm(nullptr);
    Form->SetBounds(0, 0, 500, 200);
    Data = fw::Create<fw::TMemDataSet>(Form);
    // The size of 27 is what TypingStopsAtTheFieldsSize counts against; Betrag has no size and so
    // no such limit.
    Data->AddField("Name", fw::ftString, 27);
    Data->AddField("Betrag", fw::ftFloat);
    Data->AddField("Lastschriftart", fw::ftString, 4);
    Data->AddRow({fw::Variant("M\xFCller"), fw::Variant(12.5), fw::Variant("FRST")});
    // XXXX is deliberately missing from the combo box list below, and the third record has a Null
    // amount; the first test checks how both are shown.
    Data->AddRow({fw::Variant("Schmidt"), fw::Variant(3.0), fw::Variant("XXXX")});
    Data->AddRow({fw::Variant("Wei\xDF"), fw::Variant::Null(), fw::Variant("RCUR")});
    Source = fw::Create<fw::TDataSource>(Form);
    Source->SetDataSet(Data);

    NameEdit = Place<fw::TDBEdit>(10, 10, 200, 22);
    NameEdit->SetDataSource(Source);
    NameEdit->SetDataField("Name");
    AmountEdit = Place<fw::TDBEdit>(10, 40, 200, 22);
    AmountEdit->SetDataSource(Source);
    AmountEdit->SetDataField("Betrag");
    Kind = Place<fw::TDBComboBox>(10, 70, 100, 21);
    Kind->SetItems({"OOFF", "FRST", "RCUR", "FNAL"});
    Kind->SetDataSource(Source);
    Kind->SetDataField("Lastschriftart");
    Nav = Place<fw::TDBNavigator>(10, 100, 280, 25);
    Nav->SetDataSource(Source);
    Form->AfterConstruction();
    Form->Show();
    // Focus changes happen in the active window only.
    QApplication::setActiveWindow(Form->Widget());
  }
  // Deletes just the window; the data set, the source and the controls were created with it as
  // their owner.
  void TearDown() override { delete Form; }

  // Creates a control owned by the window and also parented to it, so that it appears there; the
  // data binding is left to the caller.
  template <class T>
  T* Place(int L, int T_, int W, int H) {
    T* C = fw::Create<T>(Form);
    C->SetParent(Form);
    C->SetBounds(L, T_, W, H);
    return C;
  }
  // The cast is unchecked: it relies on the widget behind a TDBEdit being a QLineEdit.
  QLineEdit* Line(fw::TDBEdit* E) { return static_cast<QLineEdit*>(E->Widget()); }
  // Types Text at the end of the field, as the keyboard does.
  void TypeInto(QLineEdit* L, const char* Text) {
    L->setFocus();
    // Moves the cursor to the end without selecting, so the typed text is appended and replaces
    // nothing.
    L->end(false);
    QTest::keyClicks(L, QString::fromLatin1(Text));
  }
  // Collects the button states in the numeric order of TNavigateBtn; the expected vectors in the
  // navigator test use the same order.
  std::vector<bool> Enabled() {
    std::vector<bool> R;
    for (int I = 0; I < fw::kNavigateButtonCount; ++I) R.push_back(Nav->ButtonEnabled(static_cast<TNavigateBtn>(I)));
    return R;
  }

  // Stands in for the message boxes: it records errors and questions and answers confirmations
  // with ConfirmAnswer. As a member it lives until after TearDown has deleted the window.
  TDialogRecorder Boxes;
  fw::TForm* Form = nullptr;
  fw::TMemDataSet* Data = nullptr;
  fw::TDataSource* Source = nullptr;
  fw::TDBEdit* NameEdit = nullptr;
  fw::TDBEdit* AmountEdit = nullptr;
  fw::TDBComboBox* Kind = nullptr;
  fw::TDBNavigator* Nav = nullptr;
};

TEST_F(DBCtrlsTest, ControlsShowTheCurrentRecordAndNothingWhileClosed) {
  EXPECT_EQ(NameEdit->Text(), "");
  Data->Open();
  struct Row {
    const char* Name;
    const char* Amount;
    const char* Kind;
  };
  // Amounts appear with a decimal comma and without needless decimals: 12.5 becomes 12,5 and 3.0
  // becomes 3.
  const Row kRows[] = {{"M\xFCller", "12,5", "FRST"}, {"Schmidt", "3", "XXXX"}, {"Wei\xDF", "", "RCUR"}};
  for (const Row& R : kRows) {
    EXPECT_EQ(NameEdit->Text(), R.Name);
    EXPECT_EQ(AmountEdit->Text(), R.Amount) << R.Name;
    EXPECT_EQ(Kind->Text(), R.Kind) << R.Name;  // a text outside the list is shown as well
    // The third call finds no further record; the last one stays current, which the check after
    // the loop relies on.
    Data->Next();
  }
  // Looks at the Qt side too: the byte DF of the field must be the character U+00DF in the widget.
  EXPECT_EQ(Line(NameEdit)->text(), QString::fromUtf16(u"Wei\u00DF"));
  Data->Close();
  EXPECT_EQ(NameEdit->Text(), "");
  EXPECT_EQ(Kind->Text(), "");
}

// Follows a text through its three places: the widget while typing, the field once the edit is
// finished, the stored row after the post. StoredRow reads the record as last posted, so it shows
// whether a change got that far.
TEST_F(DBCtrlsTest, TypingPutsTheDataSetIntoEditStateAndTheFinishedEditWritesTheField) {
  Data->Open();
  TypeInto(Line(NameEdit), " jun.");
  EXPECT_EQ(Data->State(), fw::dsEdit);
  EXPECT_EQ(NameEdit->Text(), "M\xFCller jun.");
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "M\xFCller");  // pending while typing
  // No Return key and no focus change came before this, so the post itself has to bring the
  // pending text into the field first.
  Nav->BtnClick(TNavigateBtn::nbPost);
  EXPECT_EQ(Data->State(), fw::dsBrowse);
  EXPECT_EQ(Data->StoredRow(0).at(0).AsString(), "M\xFCller jun.");
  EXPECT_TRUE(Boxes.Errors.empty());
}

TEST_F(DBCtrlsTest, EnterAndLeavingTheFieldWriteIt) {
  Data->Open();
  TypeInto(Line(AmountEdit), "5");
  EXPECT_DOUBLE_EQ(Data->FieldByName("Betrag")->AsFloat(), 12.5);
  // Return finishes the edit: 12,5 with a 5 appended is read as 12.55 and shown again as 12,55.
  // The data set is not posted by it.
  QTest::keyClick(Line(AmountEdit), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(Data->FieldByName("Betrag")->AsFloat(), 12.55);
  EXPECT_EQ(AmountEdit->Text(), "12,55");
  TypeInto(Line(NameEdit), "!");
  Line(AmountEdit)->setFocus();
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "M\xFCller!");
  EXPECT_EQ(Data->StoredRow(0).at(0).AsString(), "M\xFCller");  // written to the field, not posted
  EXPECT_TRUE(Boxes.Errors.empty());
}

// A text that is no number is rejected at three points: leaving the field, posting and moving on.
// The error count rises by one at each, from 1 to 3, while the field and the stored row keep 12.5.
TEST_F(DBCtrlsTest, ARefusedTextWritesNothingAndItsErrorComesOnce) {
  Data->Open();
  Line(AmountEdit)->clear();
  TypeInto(Line(AmountEdit), "7,25x");
  // Leaving the field: the error is shown once the focus change is done, the field takes the
  // focus back and keeps its value.
  Line(NameEdit)->setFocus();
  // No box yet: the report waits in the event queue until processEvents runs it.
  EXPECT_TRUE(Boxes.Errors.empty());
  QApplication::processEvents();
  ASSERT_EQ(Boxes.Errors.size(), 1u);
  EXPECT_NE(Boxes.Errors[0].find("'7,25x'"), std::string::npos) << Boxes.Errors[0];
  EXPECT_TRUE(AmountEdit->Widget()->hasFocus());
  EXPECT_DOUBLE_EQ(Data->FieldByName("Betrag")->AsFloat(), 12.5);
  // Leaving again and posting before the report runs: one error, from the post.
  Line(NameEdit)->setFocus();
  Nav->BtnClick(TNavigateBtn::nbPost);
  // Gives a report still queued from the focus change its chance to run; the count of 2 shows that
  // it adds nothing to the error of the post.
  QApplication::processEvents();
  EXPECT_EQ(Boxes.Errors.size(), 2u);
  EXPECT_EQ(Data->State(), fw::dsEdit);
  EXPECT_DOUBLE_EQ(Data->StoredRow(0).at(1).AsFloat(), 12.5);
  // Moving to another record refuses too and stays.
  Nav->BtnClick(TNavigateBtn::nbNext);
  EXPECT_EQ(Boxes.Errors.size(), 3u);
  // Still the first record, so the refused move did not leave it.
  EXPECT_EQ(NameEdit->Text(), "M\xFCller");
  // Corrected, the post goes through.
  EXPECT_TRUE(AmountEdit->Widget()->hasFocus());
  QTest::keyClick(Line(AmountEdit), Qt::Key_End);
  // Removes the x at the end of 7,25x, which leaves a readable number.
  QTest::keyClick(Line(AmountEdit), Qt::Key_Backspace);
  Nav->BtnClick(TNavigateBtn::nbPost);
  EXPECT_EQ(Boxes.Errors.size(), 3u);
  EXPECT_DOUBLE_EQ(Data->StoredRow(0).at(1).AsFloat(), 7.25);
}

TEST_F(DBCtrlsTest, ReadOnlyDataSetRefusesTyping) {
  // Set before opening; the typed character must then reach neither the widget nor the field, and
  // no edit may start.
  Data->ReadOnly = true;
  Data->Open();
  TypeInto(Line(NameEdit), "X");
  EXPECT_EQ(Data->State(), fw::dsBrowse);
  EXPECT_EQ(NameEdit->Text(), "M\xFCller");
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "M\xFCller");
}

TEST_F(DBCtrlsTest, TypingStopsAtTheFieldsSize) {
  Data->Open();
  TypeInto(Line(NameEdit), " und Soehne aus dem Rheinland");  // 6 + 29 characters, the field holds 27
  // Of the 29 typed characters 21 fit after the 6 already there, so the text breaks off after the
  // R.
  EXPECT_EQ(NameEdit->Text(), "M\xFCller und Soehne aus dem R");
  Nav->BtnClick(TNavigateBtn::nbPost);
  EXPECT_TRUE(Boxes.Errors.empty());
  EXPECT_EQ(Data->StoredRow(0).at(0).AsString(), "M\xFCller und Soehne aus dem R");
  // A field without a size takes any length.
  TypeInto(Line(AmountEdit), "0000000000000000000000000000001");
  // Four characters of 12,5 plus the 31 typed ones. The text is not finished or posted here, so
  // its value as a number does not matter.
  EXPECT_EQ(AmountEdit->Text().size(), 35u);
}

// A choice from the list is written to the field at once, whereas typed text waits for Return, as
// in the edits.
TEST_F(DBCtrlsTest, ComboBoxChoiceWritesTheField) {
  Data->Open();
  EXPECT_EQ(Kind->Items(), (std::vector<std::string>{"OOFF", "FRST", "RCUR", "FNAL"}));
  // Positions count from 0, so 3 is FNAL.
  Kind->SelectItem(3);
  EXPECT_EQ(Data->State(), fw::dsEdit);
  EXPECT_EQ(Data->FieldByName("Lastschriftart")->AsString(), "FNAL");
  auto* Box = static_cast<QComboBox*>(Kind->Widget());
  QTest::keyClicks(Box->lineEdit(), "");
  // Selects the old text so that typing replaces it instead of adding to it.
  Box->lineEdit()->selectAll();
  QTest::keyClicks(Box->lineEdit(), "OOFF");
  EXPECT_EQ(Data->FieldByName("Lastschriftart")->AsString(), "FNAL");  // typed: pending
  QTest::keyClick(Box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Data->FieldByName("Lastschriftart")->AsString(), "OOFF");
  Nav->BtnClick(TNavigateBtn::nbCancel);
  // Cancel drops both changes and brings back the value of the stored record.
  EXPECT_EQ(Kind->Text(), "FRST");
}

TEST_F(DBCtrlsTest, NavigatorButtonsFollowPositionAndState) {
  //                                  First  Prior  Next   Last   Ins    Del    Edit   Post   Cancel Refresh
  const std::vector<bool> kClosed = {false, false, false, false, false, false, false, false, false, false};
  const std::vector<bool> kAtFirst = {false, false, true, true, true, true, true, false, false, true};
  const std::vector<bool> kAtLast = {true, true, false, false, true, true, true, false, false, true};
  // Taken on the middle record, so both directions are open. Edit and Refresh are off while
  // editing, Post and Cancel are on.
  const std::vector<bool> kEditing = {true, true, true, true, true, true, false, true, true, false};
  EXPECT_EQ(Enabled(), kClosed);
  Data->Open();
  EXPECT_EQ(Enabled(), kAtFirst);
  QTest::mouseClick(Nav->Button(TNavigateBtn::nbLast), Qt::LeftButton);
  EXPECT_EQ(NameEdit->Text(), "Wei\xDF");
  EXPECT_EQ(Enabled(), kAtLast);
  // Compares the real Qt buttons as well, since ButtonEnabled alone would not show that the
  // widgets follow.
  for (int I = 0; I < fw::kNavigateButtonCount; ++I)
    EXPECT_EQ(Nav->Button(static_cast<TNavigateBtn>(I))->isEnabled(), kAtLast[static_cast<size_t>(I)]) << I;
  QTest::mouseClick(Nav->Button(TNavigateBtn::nbPrior), Qt::LeftButton);
  EXPECT_EQ(NameEdit->Text(), "Schmidt");
  QTest::mouseClick(Nav->Button(TNavigateBtn::nbEdit), Qt::LeftButton);
  EXPECT_EQ(Data->State(), fw::dsEdit);
  EXPECT_EQ(Enabled(), kEditing);
  // Ends the edit before moving, so the last comparison is made in browse state.
  QTest::mouseClick(Nav->Button(TNavigateBtn::nbCancel), Qt::LeftButton);
  QTest::mouseClick(Nav->Button(TNavigateBtn::nbFirst), Qt::LeftButton);
  EXPECT_EQ(NameEdit->Text(), "M\xFCller");
  EXPECT_EQ(Enabled(), kAtFirst);
}

TEST_F(DBCtrlsTest, NavigatorAnswersTheKeyboard) {
  Data->Open();
  QWidget* W = Nav->Widget();
  W->setFocus();
  ASSERT_TRUE(W->hasFocus());
  // The steps build on each other, starting at the first record. Right and Down go forward, Left
  // and Up go back. Escape ends the insert and returns to Schmidt, the record the lines after the
  // loop go on with.
  const struct {
    Qt::Key Key;
    const char* Name;  // shown afterwards
    fw::TDataSetState State;
  } kSteps[] = {{Qt::Key_Right, "Schmidt", fw::dsBrowse}, {Qt::Key_Down, "Wei\xDF", fw::dsBrowse},
                {Qt::Key_Left, "Schmidt", fw::dsBrowse},  {Qt::Key_Home, "M\xFCller", fw::dsBrowse},
                {Qt::Key_End, "Wei\xDF", fw::dsBrowse},   {Qt::Key_Up, "Schmidt", fw::dsBrowse},
                {Qt::Key_Insert, "", fw::dsInsert},       {Qt::Key_Escape, "Schmidt", fw::dsBrowse}};
  for (const auto& S : kSteps) {
    QTest::keyClick(W, S.Key);
    EXPECT_EQ(NameEdit->Text(), S.Name) << S.Key;
    EXPECT_EQ(Data->State(), S.State) << S.Key;
  }
  // Enter posts what was typed; Delete asks and deletes.
  TypeInto(Line(NameEdit), " & Co");
  // Taking the focus away from the edit writes its text to the field; Return on the navigator then
  // posts the record.
  W->setFocus();
  QTest::keyClick(W, Qt::Key_Return);
  EXPECT_EQ(Data->State(), fw::dsBrowse);
  EXPECT_EQ(Data->StoredRow(1).at(0).AsString(), "Schmidt & Co");
  Boxes.ConfirmAnswer = true;
  QTest::keyClick(W, Qt::Key_Delete);
  EXPECT_EQ(Boxes.Questions, (std::vector<std::string>{"Datensatz l\xF6schen?"}));
  EXPECT_EQ(Data->StoredRowCount(), 2);
  // A key whose button cannot be pressed does nothing.
  QTest::keyClick(W, Qt::Key_Escape);
  EXPECT_EQ(Data->State(), fw::dsBrowse);
  EXPECT_TRUE(Boxes.Errors.empty());
}

// Refused, the delete leaves all three records; confirmed, it leaves two and the following record
// becomes the current one. The question is asked both times.
TEST_F(DBCtrlsTest, NavigatorDeleteAsksFirst) {
  Data->Open();
  Boxes.ConfirmAnswer = false;
  Nav->BtnClick(TNavigateBtn::nbDelete);
  EXPECT_EQ(Data->StoredRowCount(), 3);
  Boxes.ConfirmAnswer = true;
  Nav->BtnClick(TNavigateBtn::nbDelete);
  EXPECT_EQ(Data->StoredRowCount(), 2);
  EXPECT_EQ(Boxes.Questions, (std::vector<std::string>{"Datensatz l\xF6schen?", "Datensatz l\xF6schen?"}));
  EXPECT_EQ(NameEdit->Text(), "Schmidt");
}

TEST_F(DBCtrlsTest, NavigatorInsertThenTypingAndPostAddsARecord) {
  Data->Open();
  Nav->BtnClick(TNavigateBtn::nbInsert);
  EXPECT_EQ(Data->State(), fw::dsInsert);
  EXPECT_EQ(NameEdit->Text(), "");
  TypeInto(Line(NameEdit), "Neu");
  Kind->SelectItem(0);
  Nav->BtnClick(TNavigateBtn::nbPost);
  EXPECT_TRUE(Boxes.Errors.empty());
  ASSERT_EQ(Data->StoredRowCount(), 4);
  bool Found = false;
  // Searches all rows, so the test does not depend on where the new record is placed. The amount
  // was never touched and must be Null.
  for (int I = 0; I < 4; ++I) {
    std::vector<fw::Variant> R = Data->StoredRow(I);
    if (R.at(0).AsString() == "Neu") {
      Found = true;
      EXPECT_EQ(R.at(2).AsString(), "OOFF");
      EXPECT_TRUE(R.at(1).IsNull());
    }
  }
  EXPECT_TRUE(Found);
}

TEST_F(DBCtrlsTest, FailingPostReachesTheErrorBoxAndKeepsTheEdit) {
  // Makes the post fail inside the data set. The exception must end in the error box and not leave
  // BtnClick, and the typed text must survive for another try.
  Data->OnInternalPost = [](fw::TMemDataSet*) { throw fw::Exception("Schreiben abgelehnt"); };
  Data->Open();
  TypeInto(Line(NameEdit), "!");
  Nav->BtnClick(TNavigateBtn::nbPost);
  EXPECT_EQ(Boxes.Errors, (std::vector<std::string>{"Schreiben abgelehnt"}));
  EXPECT_EQ(Data->State(), fw::dsEdit);
  EXPECT_EQ(NameEdit->Text(), "M\xFCller!");
}

}  // namespace
