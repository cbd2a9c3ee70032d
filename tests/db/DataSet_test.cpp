// Navigation, states, editing and events of the data set, on the in-memory payment table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Text.h"
#include "framework/db/DataSource.h"
#include "tests/db/DbFixture.h"

using namespace fw;
using dbtest::Ids;
using dbtest::MakePayments;

namespace {

enum class Op { First, Last, Next, Prior, MoveBy, SetRecNo };

// One action together with the state expected after it. The steps run in sequence on the same data
// set, so a row starts from the record the row before it left, and inserting or reordering rows
// changes what the later ones must expect.
struct NavStep {
  Op Action;
  // Read for MoveBy and SetRecNo; the other actions leave it at 0.
  int Arg;
  int Moved;  // MoveBy result (checked for Next/Prior/MoveBy)
  int RecNo;
  bool Bof, Eof;
  long long Id;
};

TEST(DataSetNavigation, StepsThroughTheRecords) {
  auto D = MakePayments();
  D->Open();
  EXPECT_EQ(D->RecNo(), 1);
  EXPECT_TRUE(D->Bof());
  EXPECT_FALSE(D->Eof());
  // A move past an end stops there and returns the distance really covered: MoveBy -10 from record
  // 4 gives -3 and sets Bof, MoveBy 7 from record 3 gives 2 and sets Eof. SetRecNo clamps as well
  // (99 becomes 5, -4 becomes 1) but sets neither flag, unlike First and Last, which reach the
  // same records.
  const NavStep Steps[] = {
      {Op::Next, 0, 1, 2, false, false, 20},      {Op::Next, 0, 1, 3, false, false, 30},
      {Op::Last, 0, 0, 5, false, true, 50},       {Op::Next, 0, 0, 5, false, true, 50},
      {Op::Prior, 0, -1, 4, false, false, 40},    {Op::MoveBy, -10, -3, 1, true, false, 10},
      {Op::Prior, 0, 0, 1, true, false, 10},      {Op::MoveBy, 2, 2, 3, false, false, 30},
      {Op::MoveBy, 0, 0, 3, false, false, 30},    {Op::MoveBy, 7, 2, 5, false, true, 50},
      {Op::SetRecNo, 2, 0, 2, false, false, 20},  {Op::SetRecNo, 99, 0, 5, false, false, 50},
      {Op::SetRecNo, -4, 0, 1, false, false, 10}, {Op::First, 0, 0, 1, true, false, 10},
  };
  int Index = 0;
  for (const NavStep& S : Steps) {
    int Moved = 0;
    switch (S.Action) {
      case Op::First:
        D->First();
        break;
      case Op::Last:
        D->Last();
        break;
      case Op::Next:
        // Next and Prior go through MoveBy with 1 and -1 because the distance it returns is
        // compared below.
        Moved = D->MoveBy(1);
        break;
      case Op::Prior:
        Moved = D->MoveBy(-1);
        break;
      case Op::MoveBy:
        Moved = D->MoveBy(S.Arg);
        break;
      case Op::SetRecNo:
        D->SetRecNo(S.Arg);
        break;
    }
    SCOPED_TRACE("step " + std::to_string(Index++));
    if (S.Action == Op::Next || S.Action == Op::Prior || S.Action == Op::MoveBy) {
      EXPECT_EQ(Moved, S.Moved);
    }
    EXPECT_EQ(D->RecNo(), S.RecNo);
    EXPECT_EQ(D->Bof(), S.Bof);
    EXPECT_EQ(D->Eof(), S.Eof);
    EXPECT_EQ(D->FieldByName("ID")->AsInteger(), S.Id);
  }
}

TEST(DataSetNavigation, EmptyAndClosedDataSets) {
  TMemDataSet D(nullptr);
  D.AddField("ID", ftInteger);
  // The field is attached by hand and its pointer kept, so that it can still be read after Close
  // at the end of the test.
  TField* Id = Create<TField>(&D);
  Id->FieldName = "ID";
  Id->SetDataSet(&D);
  EXPECT_TRUE(D.IsEmpty());
  EXPECT_EQ(D.RecordCount(), 0);
  EXPECT_EQ(D.RecNo(), 0);
  D.AddField("Name", ftString, 10);
  D.Open();
  // Counting starts after Open, whose own AfterScroll would otherwise be included. Neither MoveBy
  // nor Prior may add to it, as there is no record to move to.
  int Scrolls = 0;
  D.AfterScroll = [&](TDataSet*) { ++Scrolls; };
  // With no records the data set stands at its beginning and its end at once.
  EXPECT_TRUE(D.Bof());
  EXPECT_TRUE(D.Eof());
  EXPECT_TRUE(D.IsEmpty());
  EXPECT_EQ(D.RecNo(), 0);
  EXPECT_EQ(D.MoveBy(1), 0);
  D.Prior();
  EXPECT_EQ(Scrolls, 0);
  // Open but empty, a field reads as null; on a closed data set the same read raises, as the end
  // of the test shows.
  EXPECT_TRUE(D.FieldByName("ID")->IsNull());
  try {
    D.Delete();
    FAIL() << "Delete on an empty data set must raise";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(E.Message.find("leer"), std::string::npos) << E.Message;
  }
  // Edit on an empty data set begins a new record.
  D.Edit();
  EXPECT_EQ(D.State(), dsInsert);
  D.FieldByName("ID")->SetAsInteger(1);
  D.Post();
  EXPECT_EQ(D.RecordCount(), 1);
  D.Close();
  // The count is that of the open data set: the record just posted no longer shows in it once the
  // data set is closed.
  EXPECT_EQ(D.RecordCount(), 0);
  try {
    Id->AsString();
    FAIL() << "reading a field of a closed data set must raise";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(E.Message.find("geschlossener Datenmenge"), std::string::npos) << E.Message;
  }
}

TEST(DataSetEvents, FireInTheFrameworkOrder) {
  auto D = MakePayments();
  std::vector<std::string> Log;
  // Builds a handler that appends its name to Log. N is captured by value because the parameter is
  // gone when the handler runs; Log is captured by reference and has to outlive the calls.
  auto Rec = [&](const char* N) { return [&Log, N](TDataSet*) { Log.push_back(N); }; };
  D->BeforeOpen = Rec("BeforeOpen");
  D->AfterOpen = Rec("AfterOpen");
  D->BeforeClose = Rec("BeforeClose");
  D->AfterClose = Rec("AfterClose");
  D->BeforeScroll = Rec("BeforeScroll");
  D->AfterScroll = Rec("AfterScroll");
  D->BeforeEdit = Rec("BeforeEdit");
  D->AfterEdit = Rec("AfterEdit");
  D->BeforePost = Rec("BeforePost");
  D->AfterPost = Rec("AfterPost");
  D->BeforeInsert = Rec("BeforeInsert");
  D->AfterInsert = Rec("AfterInsert");
  D->OnNewRecord = Rec("OnNewRecord");
  D->BeforeCancel = Rec("BeforeCancel");
  D->AfterCancel = Rec("AfterCancel");
  D->BeforeDelete = Rec("BeforeDelete");
  D->AfterDelete = Rec("AfterDelete");

  // The cases share one data set and build on each other: the second Next fires only BeforeScroll
  // because Last has already reached the end, and Post needs the Edit before it. Cancel drops the
  // appended record without scroll events, while Delete scrolls because another record becomes
  // current.
  const struct {
    std::function<void()> Action;
    std::vector<std::string> Events;
  } Cases[] = {
      {[&] { D->Open(); }, {"BeforeOpen", "AfterOpen", "AfterScroll"}},
      {[&] { D->Next(); }, {"BeforeScroll", "AfterScroll"}},
      {[&] { D->Last(); }, {"BeforeScroll", "AfterScroll"}},
      {[&] { D->Next(); }, {"BeforeScroll"}},
      {[&] { D->Edit(); }, {"BeforeEdit", "AfterEdit"}},
      {[&] { D->Post(); }, {"BeforePost", "AfterPost"}},
      {[&] { D->Append(); }, {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {[&] { D->Cancel(); }, {"BeforeCancel", "AfterCancel"}},
      {[&] { D->Delete(); }, {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {[&] { D->Close(); }, {"BeforeClose", "AfterClose"}},
  };
  int I = 0;
  for (const auto& C : Cases) {
    // Emptied before the action, so that the comparison sees the events of this case alone.
    Log.clear();
    C.Action();
    EXPECT_EQ(Log, C.Events) << "case " << I;
    ++I;
  }
}

TEST(DataSetEditing, EditPostCancelKeepTheRecords) {
  auto D = MakePayments();
  D->Open();
  D->SetRecNo(2);
  D->Edit();
  EXPECT_EQ(D->State(), dsEdit);
  // Entering edit state does not count as a modification; assigning a field does.
  EXPECT_FALSE(D->Modified());
  D->FieldByName("Ort")->SetAsString("Hamburg");
  EXPECT_TRUE(D->Modified());
  // During the edit OldValue still gives the text as read and NewValue the pending one. After Post
  // the saved text becomes the old value, so both reads below return Hamburg.
  EXPECT_EQ(D->FieldByName("Ort")->OldValue().AsString(), "Bonn");
  EXPECT_EQ(D->FieldByName("Ort")->NewValue().AsString(), "Hamburg");
  D->Post();
  EXPECT_EQ(D->State(), dsBrowse);
  EXPECT_EQ(D->RecNo(), 2);
  EXPECT_EQ(D->FieldByName("Ort")->AsString(), "Hamburg");
  EXPECT_EQ(D->FieldByName("Ort")->OldValue().AsString(), "Hamburg");

  D->Edit();
  D->FieldByName("Ort")->SetAsString("Trier");
  D->Cancel();
  EXPECT_EQ(D->FieldByName("Ort")->AsString(), "Hamburg");

  // Moving while editing posts the edit first.
  D->Edit();
  D->FieldByName("Betrag")->SetAsFloat(99.5);
  D->Next();
  EXPECT_EQ(D->State(), dsBrowse);
  D->Prior();
  EXPECT_DOUBLE_EQ(D->FieldByName("Betrag")->AsFloat(), 99.5);

  // Closing discards a pending edit; the rows of the memory data set survive the close.
  D->Edit();
  D->FieldByName("Ort")->SetAsString("verworfen");
  D->Close();
  D->Open();
  // Opening starts at the first record again, so the edited one has to be selected anew.
  D->SetRecNo(2);
  EXPECT_EQ(D->FieldByName("Ort")->AsString(), "Hamburg");
}

TEST(DataSetEditing, InsertAppendAndDeletePositions) {
  auto D = MakePayments();
  D->Open();
  D->SetRecNo(2);
  // Insert puts the new record in front of the current one: 15 takes position 2 and 20 moves to 3.
  D->Insert();
  EXPECT_EQ(D->State(), dsInsert);
  EXPECT_TRUE(D->FieldByName("ID")->IsNull());
  EXPECT_TRUE(D->FieldByName("ID")->OldValue().IsNull());
  D->FieldByName("ID")->SetAsInteger(15);
  D->Post();
  EXPECT_EQ(D->RecNo(), 2);
  EXPECT_EQ(Ids(*D), (std::vector<long long>{10, 15, 20, 30, 40, 50}));

  // Moving to the first record shows that Append ignores the position: 60 becomes record 7 of 7.
  D->First();
  D->Append();
  D->FieldByName("ID")->SetAsInteger(60);
  D->Post();
  EXPECT_EQ(D->RecNo(), 7);
  EXPECT_EQ(D->FieldByName("ID")->AsInteger(), 60);

  // An unmodified new record is dropped by CheckBrowseMode, a modified one posted.
  D->Insert();
  D->CheckBrowseMode();
  EXPECT_EQ(D->RecordCount(), 7);
  D->Append();
  D->FieldByName("ID")->SetAsInteger(70);
  D->CheckBrowseMode();
  EXPECT_EQ(D->RecordCount(), 8);

  // Delete in the middle makes the next record current; at the end the new last one.
  D->SetRecNo(3);
  D->Delete();
  EXPECT_EQ(D->FieldByName("ID")->AsInteger(), 30);
  D->Last();
  D->Delete();
  EXPECT_EQ(D->FieldByName("ID")->AsInteger(), 60);
  EXPECT_EQ(Ids(*D), (std::vector<long long>{10, 15, 30, 40, 50, 60}));

  // Delete while inserting only drops the new record.
  D->Append();
  D->Delete();
  EXPECT_EQ(D->RecordCount(), 6);

  // The list has no value for Datum, so that field stays null.
  D->AppendRecord({80, "Neu", "Ulm", 1.0});
  EXPECT_EQ(D->FieldByName("Name")->AsString(), "Neu");
  EXPECT_TRUE(D->FieldByName("Datum")->IsNull());
}

TEST(DataSetEditing, RefusedWrites) {
  auto D = MakePayments();
  D->Open();
  try {
    D->FieldByName("Name")->SetAsString("x");
    FAIL() << "writing in browse state must raise";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(E.Message.find("Bearbeitungs- oder Einf\xFCgemodus"), std::string::npos) << E.Message;
  }
  // A read-only field does not keep the data set from entering edit state; only the assignment to
  // that field raises.
  D->FieldByName("ID")->ReadOnly = true;
  D->Edit();
  EXPECT_THROW(D->FieldByName("ID")->SetAsInteger(1), EDatabaseError);
  D->Cancel();
  // A read-only data set already refuses the change of state, so it is still browsing after the
  // three refused calls.
  D->ReadOnly = true;
  EXPECT_THROW(D->Edit(), EDatabaseError);
  EXPECT_THROW(D->Append(), EDatabaseError);
  EXPECT_THROW(D->Delete(), EDatabaseError);
  EXPECT_EQ(D->State(), dsBrowse);
}

TEST(DataSetEditing, NewRecordDefaultsAndValidation) {
  auto D = MakePayments();
  D->OnNewRecord = [](TDataSet* S) { S->FieldByName("Ort")->SetAsString("Bonn"); };
  D->Open();
  // The handler sees the new value through the field itself. When it raises, the field gets its
  // former value back: -1 is refused and 5 remains.
  D->FieldByName("Betrag")->OnValidate = [](TField* F) {
    if (F->AsFloat() < 0) throw EDatabaseError("Betrag darf nicht negativ sein");
  };
  D->Append();
  EXPECT_EQ(D->FieldByName("Ort")->AsString(), "Bonn");
  // A default set in OnNewRecord leaves the record unmodified, so a new record holding nothing but
  // defaults still counts as untouched.
  EXPECT_FALSE(D->Modified());
  D->FieldByName("Betrag")->SetAsFloat(5);
  EXPECT_THROW(D->FieldByName("Betrag")->SetAsFloat(-1), EDatabaseError);
  EXPECT_DOUBLE_EQ(D->FieldByName("Betrag")->AsFloat(), 5);
  D->Post();
  EXPECT_EQ(D->RecordCount(), 6);
}

TEST(DataSetFields, AttachedFieldsAreBoundByNameAndFreedFieldsLeaveTheList) {
  auto D = MakePayments();
  TField* Ort = Create<TField>(D.get());
  // Differs in case from the column Ort on purpose: fields are bound to columns without regard to
  // case.
  Ort->FieldName = "ORT";
  Ort->SetDataSet(D.get());
  TField* Extra = Create<TField>(D.get());
  Extra->FieldName = "Anzeige";
  Extra->DataType = ftString;
  // Marks the field for the loop below, which deletes fields by this tag.
  Extra->Tag = -99;
  Extra->SetDataSet(D.get());
  D->Open();
  // Fields attached before Open replace the automatic ones: only these two exist, and ID is not
  // found although the table has that column.
  ASSERT_EQ(D->FieldCount(), 2);
  EXPECT_EQ(Ort->DataType, ftString);
  EXPECT_EQ(Ort->AsString(), "K\xF6ln");
  EXPECT_EQ(D->FindField("ID"), nullptr);
  // A field without a column keeps a value of its own.
  Extra->SetAsString("frei");
  EXPECT_EQ(Extra->AsString(), "frei");
  EXPECT_THROW(Ort->SetDataSet(nullptr), EDatabaseError);  // the data set is open
  D->Close();
  // Runs backwards because a deleted field leaves the list and shortens it, which keeps the lower
  // indexes valid. It stops at the first field with another tag: Anzeige at index 1 is deleted,
  // ORT at index 0 ends the loop.
  for (int I = D->FieldCount() - 1; I >= 0 && D->Fields(I)->Tag == -99; --I) delete D->Fields(I);
  EXPECT_EQ(D->FieldCount(), 1);
  D->Open();
  EXPECT_EQ(D->Fields(0)->FieldName, "ORT");
}

// A data source that counts what its data set tells it.
struct CountingSource {
  TDataSource Source{nullptr};
  int Changes = 0;
  int States = 0;
  // The handlers hold a pointer to this object, so it must not be copied or moved while Source can
  // still call them.
  explicit CountingSource(TDataSet* D) {
    Source.OnDataChange = [this](TDataSource*, TField*) { ++Changes; };
    Source.OnStateChange = [this](TDataSource*) { ++States; };
    Source.SetDataSet(D);
  }
};

TEST(DataSetControls, DisableControlsIsCountedAndEnableReportsOneChange) {
  auto D = MakePayments();
  D->Open();
  CountingSource C(D.get());
  // Attaching the source may already have reported a change, so the count starts afresh here.
  C.Changes = 0;
  D->Next();
  EXPECT_EQ(C.Changes, 1);
  // Disabled twice, so the first EnableControls reports nothing. The second one reports the two
  // moves as a single change, and the count goes from 1 to 2.
  D->DisableControls();
  D->DisableControls();
  EXPECT_TRUE(D->ControlsDisabled());
  D->Next();
  D->Next();
  D->EnableControls();
  EXPECT_TRUE(D->ControlsDisabled());
  EXPECT_EQ(C.Changes, 1);
  D->EnableControls();
  EXPECT_FALSE(D->ControlsDisabled());
  EXPECT_EQ(C.Changes, 2);
  // Nothing changed while disabled: nothing to report.
  D->DisableControls();
  D->EnableControls();
  EXPECT_EQ(C.Changes, 2);
  // A surplus EnableControls does not go below zero.
  D->EnableControls();
  // Had the surplus call taken the counter to -1, this one would only bring it back to 0 and the
  // controls would not count as disabled.
  D->DisableControls();
  EXPECT_TRUE(D->ControlsDisabled());
  D->EnableControls();
  const int States = C.States;
  D->Edit();
  EXPECT_EQ(C.States, States + 1);
  D->Cancel();
}

TEST(DataSetControls, FieldDataLinkFollowsTheFieldAndWritesPendingText) {
  auto D = MakePayments();
  TDataSource S(nullptr);
  S.SetDataSet(D.get());
  TFieldDataLink L;
  std::string Shown, Typed;
  L.SetFieldName("Name");
  // The link has no field while the data set is closed, so the handler must test for null before
  // reading the text.
  L.OnDataChange = [&] { Shown = L.Field() ? L.Field()->DisplayText() : std::string("<kein Feld>"); };
  // Hands the typed text to the field; this is the only place where Typed reaches the data set.
  L.OnUpdateData = [&] { L.Field()->SetAsString(Typed); };
  L.SetDataSource(&S);
  L.Reset();
  EXPECT_EQ(Shown, "<kein Feld>");
  D->Open();
  EXPECT_EQ(Shown, "Meier");
  D->Next();
  EXPECT_EQ(Shown, "M\xFCller");
  EXPECT_TRUE(L.Edit());
  // The literal is split after the escape because a hex escape takes in as many hex digits as
  // follow, and the d would be read as one of them.
  Typed =
      "M\xFCller-L\xFC"
      "densch"
      "eid";
  // Tells the link that text is waiting which the field does not have yet. Post then fetches it
  // through OnUpdateData before the record is saved.
  L.SetModified(true);
  D->Post();
  EXPECT_EQ(D->FieldByName("Name")->AsString(), Typed);
  EXPECT_EQ(Shown, Typed);
  D->Close();
  EXPECT_EQ(Shown, "<kein Feld>");
}

TEST(DataSetOwnerTree, DataSetFreesItsFieldsAndSourcesForgetIt) {
  TComponent Form(nullptr);
  auto* D = Create<TMemDataSet>(&Form);
  D->Name = "Tbl";
  D->AddField("A", ftInteger);
  D->AddRow({1});
  auto* S = Create<TDataSource>(&Form);
  S->SetDataSet(D);
  D->Open();
  // Components are found by name without regard to case.
  EXPECT_EQ(Form.FindComponent("tbl"), D);
  // The data set goes before the form and the source. The source has to drop its pointer at this
  // moment, or the two calls below would reach a freed object.
  delete D;
  EXPECT_EQ(S->DataSet(), nullptr);
  EXPECT_EQ(S->State(), dsInactive);
}

}  // namespace

namespace {

TEST(DataSetCursor, ResyncShowsTheRecordUnderTheCursor) {
  auto D = MakePayments();
  D->Open();
  D->SetRecNo(2);
  int Scrolls = 0;
  D->AfterScroll = [&](TDataSet*) { ++Scrolls; };
  // A record set moves its cursor; the data set shows that record only after Resync.
  D->SetCursorRow(4);
  EXPECT_EQ(D->CursorRow(), 4);
  EXPECT_EQ(D->FieldByName("ID")->AsInteger(), 20);
  D->CursorPosChanged();
  D->Resync();
  EXPECT_EQ(D->FieldByName("ID")->AsInteger(), 50);
  EXPECT_EQ(D->RecNo(), 5);
  // Resync changes the shown record without firing AfterScroll; the event comes only from the
  // explicit DoAfterScroll.
  EXPECT_EQ(Scrolls, 0);
  D->DoAfterScroll();
  EXPECT_EQ(Scrolls, 1);
  // UpdateCursorPos puts the cursor back under the shown record.
  D->SetCursorRow(-7);
  EXPECT_EQ(D->CursorRow(), 0);
  D->UpdateCursorPos();
  EXPECT_EQ(D->CursorRow(), 4);
  // A cursor that does not count its rows reports -1; navigation still works.
  D->ReportsRecNo = false;
  EXPECT_EQ(D->RecNo(), -1);
  D->First();
  EXPECT_EQ(D->FieldByName("ID")->AsInteger(), 10);
}

}  // namespace
