// The daily SQL error file in a fresh program folder, with a simulated clock.
#include "data/NVXLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"

namespace {

// A clock standing at a settable moment.
struct FixedClock : fw::TClock {
  fw::TDateTime Moment = 0;
  unsigned long Ticks = 0;
  unsigned long TickCount() override { return Ticks; }
  void Sleep(unsigned long Ms) override { Ticks += Ms; }
  fw::TDateTime Now() override { return Moment; }
};

class SqlErrorLog : public ::testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/nvxlog_XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    Folder_ = Template;
    fw::SetProgramFolder(Folder_ + "/");
    Previous_ = fw::SetClock(&Clock_);
    At(2013, 1, 2, 14, 5, 9);
  }
  void TearDown() override {
    fw::SetClock(Previous_);
    fw::SetProgramFolder("");
    std::filesystem::remove_all(Folder_);
  }
  void At(int Y, int M, int D, int H, int N, int S) { Clock_.Moment = fw::EncodeDate(Y, M, D) + fw::EncodeTime(H, N, S, 0); }
  std::string FileText(const std::string& Name) { return fw::ReadFileBytes(Folder_ + "/" + Name); }

  std::string Folder_;
  FixedClock Clock_;
  fw::TClock* Previous_ = nullptr;
};

TEST_F(SqlErrorLog, FirstLineCreatesTheDaysFileAndLaterLinesAppend) {
  EXPECT_FALSE(fw::FileExists(Folder_ + "/SQLERROR_20130102.LOG"));
  NVXQuery::WriteSqlErrorLog("Open Fehler: Query1; Tabelle fehlt");
  EXPECT_EQ(FileText("SQLERROR_20130102.LOG"), "02.01.2013 14:05:09: Open Fehler: Query1; Tabelle fehlt\r\n");
  At(2013, 1, 2, 23, 59, 59);
  NVXQuery::WriteSqlErrorLog("SELECT * FROM kunden");
  EXPECT_EQ(FileText("SQLERROR_20130102.LOG"),
            "02.01.2013 14:05:09: Open Fehler: Query1; Tabelle fehlt\r\n"
            "02.01.2013 23:59:59: SELECT * FROM kunden\r\n");
}

TEST_F(SqlErrorLog, ALineAfterMidnightGoesToTheNextDaysFile) {
  At(2013, 12, 31, 23, 59, 59);
  NVXQuery::WriteSqlErrorLog("alt");
  At(2014, 1, 1, 0, 0, 0);
  NVXQuery::WriteSqlErrorLog("neu");
  EXPECT_EQ(FileText("SQLERROR_20131231.LOG"), "31.12.2013 23:59:59: alt\r\n");
  EXPECT_EQ(FileText("SQLERROR_20140101.LOG"), "01.01.2014 00:00:00: neu\r\n");
}

TEST_F(SqlErrorLog, TextIsWrittenUnchanged) {
  const struct {
    const char* Text;
    const char* Line;
  } kCases[] = {
      {"", "02.01.2013 14:05:09: \r\n"},
      {"M\xFCller \x80 'x' \"y\"", "02.01.2013 14:05:09: M\xFCller \x80 'x' \"y\"\r\n"},
      {"SELECT *\r\nFROM t", "02.01.2013 14:05:09: SELECT *\r\nFROM t\r\n"},
  };
  std::string Expected;
  for (const auto& C : kCases) {
    NVXQuery::WriteSqlErrorLog(C.Text);
    Expected += C.Line;
    EXPECT_EQ(FileText("SQLERROR_20130102.LOG"), Expected) << C.Text;
  }
}

TEST_F(SqlErrorLog, UnwritableFolderRaisesInOutError) {
  fw::SetProgramFolder(Folder_ + "/fehlt/");
  EXPECT_THROW(NVXQuery::WriteSqlErrorLog("x"), fw::EInOutError);
  // The file name itself is a folder: creating it fails as well.
  fw::SetProgramFolder(Folder_ + "/");
  std::filesystem::create_directory(Folder_ + "/SQLERROR_20130102.LOG");
  EXPECT_THROW(NVXQuery::WriteSqlErrorLog("x"), fw::EInOutError);
}

TEST(Trace, OkIsAppendedToTheLabel) {
  NVXQuery::TraceBegin("Query Open", "SELECT 1");
  EXPECT_EQ(NVXQuery::LastAction, "Query Open");
  EXPECT_EQ(NVXQuery::LastSql, "SELECT 1");
  NVXQuery::TraceOk();
  EXPECT_EQ(NVXQuery::LastAction, "Query Open OK");
  EXPECT_EQ(NVXQuery::LastSql, "SELECT 1");
}

}  // namespace
