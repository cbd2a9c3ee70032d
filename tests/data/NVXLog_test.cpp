// The daily SQL error file in a fresh program folder, with a simulated clock.
#include "data/NVXLog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/NVXQuery.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestDatabases.h"

namespace {

// Gives each test a temporary program folder of its own and a clock set to 02.01.2013 14:05:09, so
// that the log's name, SQLERROR_20130102.LOG, and the stamp before each text are known to the byte
// and whole files can be compared.
class SqlErrorLog : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::SetProgramFolder(Folder_);
    At(2013, 1, 2, 14, 5, 9);
  }
  // The program folder is a global setting and outlives the fixture, whereas Temp_ goes away with
  // it.
  void TearDown() override { fw::SetProgramFolder(""); }
  void At(int Y, int M, int D, int H, int N, int S) {
    Clock_.Moment = fw::EncodeDate(Y, M, D) + fw::EncodeTime(H, N, S, 0);
  }
  std::string FileText(const std::string& Name) { return fw::ReadFileBytes(Folder_ + Name); }

  // Must stay above Folder_: members are initialised in the order of declaration, and Folder_
  // reads Temp_.Path().
  nvx_test::TTempFolder Temp_;
  const std::string Folder_ = Temp_.Path();  // with a trailing '/'
  nvx_test::TSimulatedClock Clock_;
};

TEST_F(SqlErrorLog, FirstLineCreatesTheDaysFileAndLaterLinesAppend) {
  EXPECT_FALSE(fw::FileExists(Folder_ + "SQLERROR_20130102.LOG"));
  NVXQuery::WriteSqlErrorLog("Open Fehler: Query1; Tabelle fehlt");
  EXPECT_EQ(FileText("SQLERROR_20130102.LOG"), "02.01.2013 14:05:09: Open Fehler: Query1; Tabelle fehlt\r\n");
  At(2013, 1, 2, 23, 59, 59);
  NVXQuery::WriteSqlErrorLog("SELECT * FROM kunden");
  EXPECT_EQ(FileText("SQLERROR_20130102.LOG"),
            "02.01.2013 14:05:09: Open Fehler: Query1; Tabelle fehlt\r\n"
            "02.01.2013 23:59:59: SELECT * FROM kunden\r\n");
}

TEST_F(SqlErrorLog, ALineAfterMidnightGoesToTheNextDaysFile) {
  // One second lies between the two calls, yet day, month and year change in both the file name
  // and the stamp.
  At(2013, 12, 31, 23, 59, 59);
  NVXQuery::WriteSqlErrorLog("alt");
  At(2014, 1, 1, 0, 0, 0);
  NVXQuery::WriteSqlErrorLog("neu");
  EXPECT_EQ(FileText("SQLERROR_20131231.LOG"), "31.12.2013 23:59:59: alt\r\n");
  EXPECT_EQ(FileText("SQLERROR_20140101.LOG"), "01.01.2014 00:00:00: neu\r\n");
}

TEST_F(SqlErrorLog, TextIsWrittenUnchanged) {
  // An empty text still gets its stamp, colon and blank. The bytes FC and 80 would change under a
  // conversion to UTF-8, and a CR LF inside the text is not doubled.
  const struct {
    const char* Text;
    const char* Line;
  } kCases[] = {
      {"", "02.01.2013 14:05:09: \r\n"},
      {"M\xFCller \x80 'x' \"y\"", "02.01.2013 14:05:09: M\xFCller \x80 'x' \"y\"\r\n"},
      {"SELECT *\r\nFROM t", "02.01.2013 14:05:09: SELECT *\r\nFROM t\r\n"},
  };
  // The clock stands still, so the three lines gather in one file and the expected text grows with
  // them.
  std::string Expected;
  for (const auto& C : kCases) {
    NVXQuery::WriteSqlErrorLog(C.Text);
    Expected += C.Line;
    EXPECT_EQ(FileText("SQLERROR_20130102.LOG"), Expected) << C.Text;
  }
}

TEST_F(SqlErrorLog, UnwritableFolderRaisesInOutError) {
  // This folder is not created, so the file inside it cannot be created either.
  fw::SetProgramFolder(Folder_ + "fehlt/");
  EXPECT_THROW(NVXQuery::WriteSqlErrorLog("x"), fw::EInOutError);
  // The file name itself is a folder: creating it fails as well.
  fw::SetProgramFolder(Folder_);
  std::filesystem::create_directory(Folder_ + "SQLERROR_20130102.LOG");
  EXPECT_THROW(NVXQuery::WriteSqlErrorLog("x"), fw::EInOutError);
}

TEST_F(SqlErrorLog, LongLinesOfTwoProcessesLoggingAtOnceNeverMix) {
  // Each process writes lines of 60,000 equal characters of its own; a line written in pieces
  // would show the other process's characters inside it or break it up.
  constexpr int kLines = 150;
  constexpr size_t kLength = 60000;
  pid_t Children[2];
  for (int P = 0; P < 2; ++P) {
    Children[P] = fork();
    ASSERT_GE(Children[P], 0);
    if (Children[P] == 0) {
      const std::string Text(kLength, P == 0 ? 'A' : 'B');
      int Rc = 0;
      for (int I = 0; I < kLines; ++I) {
        // An exception that left the loop would carry the child back into the test runner, so it
        // becomes the exit code instead.
        try {
          NVXQuery::WriteSqlErrorLog(Text);
        } catch (...) {
          Rc = 1;
        }
      }
      // Ends the child without destructors or exit handlers; the fixture and the test report
      // belong to the parent.
      _exit(Rc);
    }
  }
  for (pid_t C : Children) {
    int Status = 0;
    ASSERT_EQ(waitpid(C, &Status, 0), C);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  }
  const std::string All = FileText("SQLERROR_20130102.LOG");
  const std::string Prefix = "02.01.2013 14:05:09: ";
  int Count[2] = {0, 0};
  size_t Pos = 0;
  // Pos stands at the start of a line. The texts hold no CR LF, so the first one found ends the
  // line, which must be 21 + 60,000 characters long.
  while (Pos < All.size()) {
    const size_t End = All.find("\r\n", Pos);
    ASSERT_NE(End, std::string::npos) << "the file ends inside a line";
    const std::string Line = All.substr(Pos, End - Pos);
    ASSERT_EQ(Line.size(), Prefix.size() + kLength) << "line " << Count[0] + Count[1] + 1;
    ASSERT_EQ(Line.substr(0, Prefix.size()), Prefix);
    const char C = Line[Prefix.size()];
    ASSERT_TRUE(C == 'A' || C == 'B');
    ASSERT_EQ(Line.find_first_not_of(C, Prefix.size()), std::string::npos) << "mixed line " << Count[0] + Count[1] + 1;
    ++Count[C == 'A' ? 0 : 1];
    Pos = End + 2;
  }
  EXPECT_EQ(Count[0], kLines);
  EXPECT_EQ(Count[1], kLines);
}

TEST_F(SqlErrorLog, AnUnwritableLogKeepsTheDatabasesMessageInTheError) {
  nvx_test::TTempJetDatabase Db;
  // Two failures meet here: the table does not exist, and the missing folder keeps the log from
  // being written. The one exception must tell of both.
  fw::SetProgramFolder(Folder_ + "fehlt/");
  NVXQuery::TNVXQuery Q(nullptr);
  Q.Name = "Query1";
  Q.SetConnectionString(Db.ConnectionString());
  Q.SQL.SetText("SELECT * FROM BELEGE");
  std::string Msg;
  try {
    Q.OpenQuery();
  } catch (const fw::Exception& E) {
    Msg = E.Message;
  }
  EXPECT_NE(Msg.find("SQL-Fehlerprotokoll"), std::string::npos) << Msg;
  EXPECT_NE(Msg.find("fehlt/SQLERROR_20130102.LOG"), std::string::npos) << Msg;
  EXPECT_NE(Msg.find("Open Fehler: Query1; "), std::string::npos) << Msg;
  EXPECT_NE(Msg.find("Tabelle BELEGE nicht gefunden (no such table: BELEGE)"), std::string::npos) << Msg;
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
