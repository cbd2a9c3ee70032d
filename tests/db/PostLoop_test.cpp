// The post loop: what the post-error handler's answer does, and the retry rule (a retry given
// after the handler set browse state counts as done).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/db/DbFixture.h"

using namespace fw;
using dbtest::MakePayments;

namespace {

enum class Outcome { Raised, Aborted, Done };

struct PostCase {
  const char* Name;
  bool Insert;                       // post a new record instead of an edit
  int Failures;                      // InternalPost fails this many times (-1: always)
  std::vector<TDataAction> Answers;  // the handler's answer per call (the last one repeats)
  int BrowseAt;                      // the handler sets browse state at this call (-1: never)
  Outcome Expected;
  int PostCalls;
  int HandlerCalls;
};

TEST(PostLoop, HandlerAnswers) {
  const PostCase Cases[] = {
      {"fail raises the error", false, -1, {daFail}, -1, Outcome::Raised, 1, 1},
      {"abort is the silent abort", false, -1, {daAbort}, -1, Outcome::Aborted, 1, 1},
      {"retry in edit state repeats the write", false, 1, {daRetry}, -1, Outcome::Done, 2, 1},
      {"retry repeats until the write succeeds", false, 3, {daRetry}, -1, Outcome::Done, 4, 3},
      {"retry in browse state counts as done", false, -1, {daRetry}, 0, Outcome::Done, 1, 1},
      {"retry twice, then the handler writes", false, -1, {daRetry}, 2, Outcome::Done, 3, 3},
      {"retry then fail raises", false, -1, {daRetry, daFail}, -1, Outcome::Raised, 2, 2},
      {"insert written by the handler", true, -1, {daRetry}, 0, Outcome::Done, 1, 1},
      {"insert retried", true, 1, {daRetry}, -1, Outcome::Done, 2, 1},
      {"insert failing", true, -1, {daFail}, -1, Outcome::Raised, 1, 1},
  };
  for (const PostCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto D = MakePayments();
    D->Open();
    D->SetRecNo(2);
    int Failed = 0;
    D->OnInternalPost = [&](TMemDataSet*) {
      if (C.Failures < 0 || Failed < C.Failures) {
        ++Failed;
        throw EDatabaseError("Datensatz kann nicht geschrieben werden (Verkn\xFCpfung)");
      }
    };
    int Calls = 0;
    std::string SeenMessage;
    D->OnPostError = [&](TDataSet* S, const Exception& E, TDataAction& Action) {
      EXPECT_EQ(Action, daFail);  // the framework's preset
      SeenMessage = E.Message;
      Action = C.Answers[std::min<size_t>(static_cast<size_t>(Calls), C.Answers.size() - 1)];
      if (Calls == C.BrowseAt) S->SetState(dsBrowse);
      ++Calls;
    };
    int AfterPosts = 0;
    D->AfterPost = [&](TDataSet*) { ++AfterPosts; };
    if (C.Insert) {
      D->Append();
      D->FieldByName("ID")->SetAsInteger(99);
    } else {
      D->Edit();
    }
    D->FieldByName("Ort")->SetAsString("Hamburg");
    const TDataSetState Editing = D->State();

    Outcome Got = Outcome::Done;
    try {
      D->Post();
    } catch (const EAbort&) {
      Got = Outcome::Aborted;
    } catch (const EDatabaseError& E) {
      Got = Outcome::Raised;
      EXPECT_NE(E.Message.find("kann nicht geschrieben werden"), std::string::npos);
    }
    EXPECT_EQ(Got, C.Expected);
    EXPECT_EQ(D->PostCalls, C.PostCalls);
    EXPECT_EQ(Calls, C.HandlerCalls);
    EXPECT_NE(SeenMessage.find("Verkn\xFCpfung"), std::string::npos);
    if (C.Expected == Outcome::Done) {
      EXPECT_EQ(D->State(), dsBrowse);
      EXPECT_EQ(AfterPosts, 1);
      EXPECT_EQ(D->FieldByName("Ort")->AsString(), "Hamburg");
      EXPECT_EQ(D->RecordCount(), C.Insert ? 6 : 5);
      if (C.Insert) {
        EXPECT_EQ(D->FieldByName("ID")->AsInteger(), 99);
      }
    } else {
      // The record stays in edit or insert state with the typed values; Cancel drops them.
      EXPECT_EQ(D->State(), Editing);
      EXPECT_EQ(AfterPosts, 0);
      EXPECT_EQ(D->FieldByName("Ort")->AsString(), "Hamburg");
      D->Cancel();
      EXPECT_EQ(D->RecordCount(), 5);
      D->SetRecNo(2);
      EXPECT_EQ(D->FieldByName("Ort")->AsString(), "Bonn");
    }
  }
}

TEST(PostLoop, HandlerSeesOldAndNewValuesUntilThePostEnds) {
  auto D = MakePayments();
  D->Open();
  D->SetRecNo(2);
  D->OnInternalPost = [](TMemDataSet*) { throw EDatabaseError("keine eindeutige Basistabelle"); };
  std::vector<std::string> Changed;
  D->OnPostError = [&](TDataSet* S, const Exception&, TDataAction& Action) {
    for (TField* F : S->Fields)
      if (VarToStr(F->OldValue()) != VarToStr(F->NewValue())) Changed.push_back(F->FieldName);
    S->SetState(dsBrowse);
    // After browse state is set the record buffer still holds what is being posted.
    EXPECT_EQ(S->FieldByName("Betrag")->AsString(), "1,25");
    Action = daRetry;
  };
  D->Edit();
  D->FieldByName("Ort")->SetAsString("Bonn");  // unchanged value
  D->FieldByName("Betrag")->SetAsString("1,25");
  D->FieldByName("Name")->SetAsString("M\xFCller & S\xF6hne");
  D->Post();
  EXPECT_EQ(Changed, (std::vector<std::string>{"Name", "Betrag"}));
  EXPECT_DOUBLE_EQ(D->FieldByName("Betrag")->AsFloat(), 1.25);
}

TEST(PostLoop, AbortsOutsideTheHandler) {
  auto D = MakePayments();
  D->Open();
  int HandlerCalls = 0;
  D->OnPostError = [&](TDataSet*, const Exception&, TDataAction& A) {
    ++HandlerCalls;
    A = daRetry;
  };
  // The silent abort from the write itself is not a post error.
  D->OnInternalPost = [](TMemDataSet*) { Abort(); };
  D->Edit();
  D->FieldByName("Ort")->SetAsString("x");
  EXPECT_THROW(D->Post(), EAbort);
  EXPECT_EQ(HandlerCalls, 0);
  EXPECT_EQ(D->State(), dsEdit);
  // BeforePost may stop the post before anything is written.
  D->OnInternalPost = nullptr;
  D->BeforePost = [](TDataSet*) { Abort(); };
  const int Before = D->PostCalls;
  EXPECT_THROW(D->Post(), EAbort);
  EXPECT_EQ(D->PostCalls, Before);
  EXPECT_EQ(D->State(), dsEdit);
}

TEST(PostLoop, DeleteErrorHandlerAnswers) {
  auto D = MakePayments();
  D->Open();
  int Tries = 0;
  D->OnInternalDelete = [&](TMemDataSet*) {
    if (++Tries < 3) throw EDatabaseError("Datensatz gesperrt");
  };
  D->OnDeleteError = [](TDataSet*, const Exception&, TDataAction& A) { A = daRetry; };
  D->Delete();
  EXPECT_EQ(Tries, 3);
  EXPECT_EQ(D->RecordCount(), 4);
  D->OnInternalDelete = [](TMemDataSet*) { throw EDatabaseError("Datensatz gesperrt"); };
  D->OnDeleteError = nullptr;
  EXPECT_THROW(D->Delete(), EDatabaseError);
  EXPECT_EQ(D->RecordCount(), 4);
}

}  // namespace
