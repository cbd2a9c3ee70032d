// sepatool xml --markieren killed with SIGKILL at many moments, and two runs at once, on every
// database kind: afterwards either the file exists and exactly its records carry its message id
// and are marked, or there is no file and nothing is marked; no record is in two files.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DbTest.h"
#include "tests/support/XmlElements.h"

namespace {

using nvx_test::Elements;

std::vector<std::string> TempFilesIn(const std::string& Dir) {
  std::vector<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(Dir)) {
    const std::string N = E.path().filename();
    if (N.rfind(".nvx-tmp-", 0) == 0) Names.push_back(N);
  }
  return Names;
}

class PaymentRunCrash : public nvx_test::TDbTest {
 protected:
  void SetUp() override {
    TDbTest::SetUp();
    if (!Db) return;
    nvx_test::CreatePaymentsTable(*Db);
    const nvx_test::TProcessResult Added = Sepatool({"spalten-ergaenzen", "--verbindung", Db->ConnectionString()});
    ASSERT_EQ(Added.Exit, 0) << Added.Err;
    // Transfers with a reference each, so that a file names its records.
    constexpr int kRows = 3000, kPerInsert = 250;
    for (int First = 1; First <= kRows; First += kPerInsert) {
      std::string Sql =
          "INSERT INTO BELEGE (Name, IBAN, BIC, Betrag, Verwendungszweck1, Name2, IBAN2, BIC2, MandatsID, Tage, "
          "Gebucht, Belegart) VALUES ";
      for (int I = First; I < First + kPerInsert; ++I)
        Sql += std::string(I == First ? "" : ", ") + "('Lieferant " + std::to_string(I) +
               "', 'DE02120300000000202051', 'BYLADEM1001', " + std::to_string(I % 500 + 1) +
               ".25, 'Rechnung', 'Verein', 'DE89370400440532013000', 'COBADEFFXXX', 'REF-" + std::to_string(I) +
               "', 0, 0, 'U')";
      Db->Exec(Sql);
    }
    // A business day banks take: no warning keeps a run from marking.
    Db->ExecWith("UPDATE BELEGE SET Termin = ?", {fw::Variant::FromDateTime(fw::EncodeDate(2099, 6, 2))});
  }

  nvx_test::TProcessResult Sepatool(const std::vector<std::string>& Args) {
    return nvx_test::RunProcess(NVX_SEPATOOL, Args);
  }
  std::vector<std::string> MarkingRun(const std::string& File) {
    return {"xml", "--verbindung", Db->ConnectionString(), "--alle", "--nur-offene", "--markieren", "--ausgabe", File};
  }

  // Reference -> (marked, batch) of every record.
  std::map<std::string, std::pair<bool, std::string>> Records() {
    std::map<std::string, std::pair<bool, std::string>> R;
    for (const auto& Row : Db->Query("SELECT MandatsID, Gebucht, SEPA_Ausgabe FROM BELEGE"))
      R[Row[0].AsString()] = {!Row[1].IsNullOrEmpty() && Row[1].AsBool(),
                              Row[2].IsNullOrEmpty() ? std::string() : Row[2].AsString()};
    return R;
  }

  void Reset() {
    Db->Exec("UPDATE BELEGE SET Gebucht = 0, SEPA_Ausgabe = NULL");
    for (const auto& E : std::filesystem::directory_iterator(Folder.Path()))
      if (E.path().extension() == ".xml") std::filesystem::remove(E.path());
  }

  // The records of each file carry its message id and are marked; every other record is open and
  // carries no id; no record is in two files; no run is left unfinished.
  void ExpectFilesAndRecordsAgree(const std::vector<std::string>& Files, const std::string& Context) {
    std::map<std::string, std::string> IdOfReference;
    for (const std::string& F : Files) {
      if (!fw::FileExists(F)) continue;
      const std::string Xml = fw::ReadFileBytes(F);
      ASSERT_GE(Xml.size(), 11u) << Context;
      ASSERT_EQ(Xml.substr(Xml.size() - 11), "</Document>") << Context << ": " << F << " is cut";
      const std::string MsgId = Elements(Xml, "MsgId").at(0);
      for (const std::string& Ref : Elements(Xml, "EndToEndId"))
        EXPECT_TRUE(IdOfReference.emplace(Ref, MsgId).second) << Context << ": " << Ref << " in two files";
    }
    int Wrong = 0;
    for (const auto& [Ref, State] : Records()) {
      const auto It = IdOfReference.find(Ref);
      const bool InFile = It != IdOfReference.end();
      if (State.first != InFile || State.second != (InFile ? It->second : std::string())) ++Wrong;
    }
    EXPECT_EQ(Wrong, 0) << Context << ": records whose state does not match the files";
    EXPECT_EQ(Db->Scalar("SELECT COUNT(*) FROM SEPA_AUSGABEN WHERE Status IN ('begonnen', 'Datei')").AsInt(), 0)
        << Context;
  }
};

TEST_P(PaymentRunCrash, AKilledRunIsCompletedOrRolledBackByTheNext) {
  if (!Db) return;
  const std::string File = Folder.Path() + "zahlung.xml", Next = Folder.Path() + "naechste.xml";
  // How long a whole run takes here: the kills are spread over it.
  const auto Start = std::chrono::steady_clock::now();
  const nvx_test::TProcessResult Whole = Sepatool(MarkingRun(File));
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  ASSERT_EQ(Whole.Exit, 0) << Whole.Err;
  ExpectFilesAndRecordsAgree({File}, "whole run");

  constexpr int kMoments = 16;
  int WithFile = 0, WithoutFile = 0, Completed = 0, RolledBack = 0;
  // A loaded machine runs slower than the measured run: the moments go on until one came after
  // the file.
  for (int K = 0; K < kMoments || (WithFile == 0 && K < 4 * kMoments); ++K) {
    Reset();
    const auto Delay = std::chrono::microseconds(static_cast<long long>(Ms * 1000 * K / (kMoments - 2)));
    const std::string Moment = "killed after " + std::to_string(Delay.count() / 1000) + " ms";
    {
      nvx_test::TChildProcess Run(NVX_SEPATOOL, MarkingRun(File));
      ASSERT_TRUE(Run.Started());
      std::this_thread::sleep_for(Delay);
      Run.Kill(SIGKILL);
      Run.Finish();
    }
    // The next run (without marking) first settles the killed one and says which way.
    // It writes the records left open, or finds none (exit 1).
    const nvx_test::TProcessResult After =
        Sepatool({"xml", "--verbindung", Db->ConnectionString(), "--alle", "--nur-offene", "--ausgabe", Next});
    ASSERT_TRUE(After.Exit == 0 || After.Exit == 1) << Moment << ": " << After.Err;
    ASSERT_EQ(After.Err.find("Fehler"), std::string::npos) << Moment << ": " << After.Err;
    std::filesystem::remove(Next);
    if (After.Err.find("ist abgeschlossen") != std::string::npos) ++Completed;
    if (After.Err.find("ist zur\xC3\xBC"
                       "ckgenommen") != std::string::npos)
      ++RolledBack;
    (fw::FileExists(File) ? WithFile : WithoutFile)++;
    ExpectFilesAndRecordsAgree({File}, Moment);
    EXPECT_EQ(TempFilesIn(Folder.Path()), std::vector<std::string>{}) << Moment;
  }
  // The kills hit before the file and after it.
  EXPECT_GT(WithFile, 0);
  EXPECT_GT(WithoutFile, 0);
  EXPECT_GT(RolledBack, 0);
  RecordProperty("Completed", Completed);
}

TEST_P(PaymentRunCrash, TwoRunsAtOnceNeverWriteOneRecordTwice) {
  if (!Db) return;
  const std::string A = Folder.Path() + "a.xml", B = Folder.Path() + "b.xml";
  for (int Round = 0; Round < 3; ++Round) {
    Reset();
    nvx_test::TChildProcess First(NVX_SEPATOOL, MarkingRun(A));
    nvx_test::TChildProcess Second(NVX_SEPATOOL, MarkingRun(B));
    const nvx_test::TProcessResult RA = First.Finish(), RB = Second.Finish();
    const std::string Context = "round " + std::to_string(Round) + "\n" + RA.Err + RB.Err;
    // Each run writes a whole file or, finding the records taken, nothing.
    for (const auto* R : {&RA, &RB}) EXPECT_TRUE(R->Exit == 0 || R->Exit == 1) << Context;
    EXPECT_TRUE(fw::FileExists(A) || fw::FileExists(B)) << Context;
    ExpectFilesAndRecordsAgree({A, B}, Context);
    int Marked = 0;
    for (const auto& [Ref, State] : Records()) Marked += State.first;
    EXPECT_EQ(Marked, 3000) << Context;
  }
}

INSTANTIATE_TEST_SUITE_P(Db, PaymentRunCrash, nvx_test::AllDbKinds, nvx_test::DbKindName);

}  // namespace
