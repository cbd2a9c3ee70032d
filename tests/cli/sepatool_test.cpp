// Runs the built sepatool as a process from a fresh folder of its own (its program folder, where it
// looks for rule files) and checks exit codes, texts and the batch mode.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "iban/NVX_BIC.h"
#include "iban/NVX_IBAN.h"
#include "iban/NVX_Konto.h"
#include "tests/support/BankData.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

// Exit stays -1 when the fork or the wait failed. A process that ran gives 0 to 255, or 128 plus a
// signal number, so -1 cannot match an expected exit code.
struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

// Expected texts are written as cp1252 bytes and converted here, because sepatool writes UTF-8
// unless told otherwise.
std::string U(std::string_view Cp1252) { return fw::Cp1252ToUtf8(Cp1252); }

// GoogleTest builds a new fixture for each test, so the rule files of one test cannot reach the
// next. Dir_ is joined to file names without a separator and therefore has to end with one.
class SepatoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir_ = Temp_.Path();
    nvx_test::CopyProgram(SEPATOOL_PATH, Dir_);
  }
  // Runs sepatool with Args and the bytes In on stdin; stdout and stderr go through files, so that
  // large outputs cannot block the pipe. With OutPath, stdout goes there instead (Out stays empty).
  TRun Run(const std::vector<std::string>& Args, const std::string& In = "", const std::string& OutPath = "") {
    // The input is complete on disk before the fork, so the parent need not feed the child while
    // it runs and neither can wait for the other.
    fw::WriteFileBytes(Dir_ + "stdin", In);
    const pid_t Pid = fork();
    if (Pid == 0) {
      const int I = open((Dir_ + "stdin").c_str(), O_RDONLY);
      // A given OutPath is opened without O_CREAT, so it must already exist, as /dev/full does. A
      // missing one ends the child with 127.
      const int O = OutPath.empty() ? open((Dir_ + "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                    : open(OutPath.c_str(), O_WRONLY);
      const int E = open((Dir_ + "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // _exit leaves the forked copy without running the test program's exit handlers or flushing
      // its copied buffers, which would otherwise print buffered test output twice.
      if (I < 0 || O < 0 || E < 0) _exit(127);
      dup2(I, 0);
      dup2(O, 1);
      dup2(E, 2);
      std::vector<std::string> Argv = {Dir_ + "sepatool"};
      Argv.insert(Argv.end(), Args.begin(), Args.end());
      std::vector<char*> P;
      // The pointers refer to the strings inside Argv, so Argv must not grow or change after this
      // loop. execv needs the null pointer behind the last argument.
      for (std::string& A : Argv) P.push_back(A.data());
      P.push_back(nullptr);
      // execv returns only when it fails, so the _exit(127) after it marks a program that could
      // not be started.
      execv(P[0], P.data());
      _exit(127);
    }
    TRun R;
    int Status = 0;
    if (Pid < 0 || waitpid(Pid, &Status, 0) != Pid) return R;
    // A crash shows up as a number too: signal 11 gives 128 + 11 = 139.
    R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    if (OutPath.empty()) R.Out = fw::ReadFileBytes(Dir_ + "stdout");
    R.Err = fw::ReadFileBytes(Dir_ + "stderr");
    return R;
  }

  // Call this before Run. Each Run starts a new process, so a rule file counts from the next Run
  // on.
  void WriteRuleFile(const std::string& Name, const std::string& Bytes) { fw::WriteFileBytes(Dir_ + Name, Bytes); }

 private:
  nvx_test::TTempFolder Temp_;
  std::string Dir_;
};

}  // namespace

TEST_F(SepatoolTest, HelpInGermanOnBothSpellings) {
  for (const std::string Flag : {"--hilfe", "--help"}) {
    const TRun R = Run({Flag});
    EXPECT_EQ(R.Exit, 0) << Flag;
    EXPECT_EQ(R.Err, "");
    for (const char* Part : {"Aufruf", "iban --konto KONTO --blz BLZ [--land LAND]", "pruefe-iban IBAN",
                             "pruefe-glaeubiger-id ID", "stapel [--kodierung utf-8|cp1252]"})
      EXPECT_NE(R.Out.find(Part), std::string::npos) << Flag << ": " << Part;
    // The literal is split after \xFC because a hex escape takes in all hex digits that follow,
    // and the f of "ft" is one. The same reason splits the other umlaut texts before b, e or f.
    EXPECT_NE(R.Out.find(U("Pr\xFC"
                           "ft eine Gl\xE4ubiger-ID")),
              std::string::npos)
        << "UTF-8 on the terminal";
  }
  // With --hilfe the missing --konto and --blz are no usage error.
  EXPECT_EQ(Run({"iban", "--hilfe"}).Exit, 0);
}

// Refused input and doubtful results are answers here: they go to stdout with exit code 1, and
// stderr stays empty. For 206890 at 53260145 the account is padded to ten digits, giving DE51 +
// 53260145 + 0000206890. The Bulgarian case joins 4 + 8 + 8 = 20 characters where 22 are due,
// hence its note.
TEST_F(SepatoolTest, SingleCommands) {
  // DECZ370400440532013000 is a deliberate near miss: with C as 12 and Z as 35 the number still
  // leaves remainder 1 modulo 97, so the remainder alone would accept it. It has to be refused
  // because the check digits are letters. The empty IBAN shows that the country is judged before
  // the length.
  const struct {
    std::vector<std::string> Args;
    std::string Out;
    int Exit;
  } kCases[] = {
      {{"iban", "--konto", "206890", "--blz", "53260145"}, "DE51532601450000206890\n", 0},
      {{"iban", "--blz", "53260145", "--konto", "206890", "--land", "DE"}, "DE51532601450000206890\n", 0},
      {{"iban", "--konto=1", "--blz=1", "--land", U("\xD6sterreich")}, "AT500000100000000001\n", 0},
      // A result that is no valid IBAN is printed with its note, but is no success.
      {{"iban", "--konto", "1-2", "--blz", "12345", "--land", "AT"},
       "AT9712345000000001-2\n" + U("Achtung Pr\xFC"
                                    "fziffer liegt au\xDF"
                                    "erhalb des erlaubten Bereichs!\n"),
       1},
      {{"iban", "--konto", "12345678", "--blz", "BNBG9661", "--land", "BG"},
       "BG56BNBG966112345678\n" + U("Achtung IBAN L\xE4nge stimmt nicht \xFC"
                                    "berein! (22)\n"),
       1},
      // Small letters are the IBAN's capitals; a result off the registry's structure is no success.
      {{"iban", "--land", "GB", "--blz", "nwbk601613", "--konto", "31926819"}, "GB29NWBK60161331926819\n", 0},
      {{"iban", "--land", "GB", "--blz", "NWBK60161", "--konto", "31926819"},
       "GB570NWBK6016131926819\n" + U("Achtung IBAN ist ung\xFCltig (Aufbau ist falsch)!\n"),
       1},
      {{"iban", "--konto", "1", "--blz", "5326014"}, U("Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (7)\n"), 1},
      {{"iban", "--konto", "", "--blz", ""}, U("Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (0)\n"), 1},
      {{"pruefe-iban", "DE89370400440532013000"}, U("g\xFCltig\n"), 0},
      {{"pruefe-iban", "BG80BNBG96611020345678"}, U("g\xFCltig\n"), 0},
      {{"pruefe-iban", "DE8937040044053201300"}, U("ung\xFCltig: L\xE4nge ist falsch\n"), 1},
      {{"pruefe-iban", "de89370400440532013000"}, U("ung\xFCltig: Land ist falsch\n"), 1},
      {{"pruefe-iban", "DE88370400440532013000"}, U("ung\xFCltig\n"), 1},
      {{"pruefe-iban", ""}, U("ung\xFCltig: Land ist falsch\n"), 1},
      {{"pruefe-iban", "GB23NWBK6016133192681_"}, U("ung\xFCltig: Aufbau ist falsch\n"), 1},
      {{"pruefe-iban", "DECZ370400440532013000"}, U("ung\xFCltig\n"), 1},
      // Hong Kong is in the country table but not in the IBAN registry.
      {{"pruefe-iban", "HK92001223456789"}, U("g\xFCltig (Land nicht im IBAN-Register)\n"), 0},
      {{"pruefe-glaeubiger-id", "DE98ZZZ09999999999"}, U("g\xFCltig\n"), 0},
      {{"pruefe-glaeubiger-id", "DE97ZZZ09999999999"}, U("ung\xFCltig\n"), 1},
      {{"pruefe-glaeubiger-id", ""}, U("ung\xFCltig\n"), 1},
  };
  for (const auto& C : kCases) {
    const TRun R = Run(C.Args);
    std::string Call;
    for (const auto& A : C.Args) Call += A + " ";
    EXPECT_EQ(R.Out, C.Out) << Call;
    EXPECT_EQ(R.Exit, C.Exit) << Call;
    EXPECT_EQ(R.Err, "") << Call;
  }
}

// Exit code 2 is for calls that cannot be carried out as written and keeps them apart from the 1
// of a negative answer. Stdout must stay empty, so that a script does not take an error text for a
// result.
TEST_F(SepatoolTest, UsageErrorsGoToStderrWithExitCode2) {
  // The first entry is a call with no arguments at all. The last one shows that stapel takes no
  // file name, as its lines come from stdin.
  const std::vector<std::vector<std::string>> kCalls = {
      {},
      {"rechne"},
      {"iban", "--konto", "1"},
      {"iban", "--blz", "53260145"},
      {"iban", "--konto"},
      {"iban", "--konto", "1", "--blz", "53260145", "--farbe", "rot"},
      {"iban", "--konto", "1", "--blz", "53260145", "zuviel"},
      {"pruefe-iban"},
      {"pruefe-iban", "DE89370400440532013000", "DE89370400440532013000"},
      {"pruefe-glaeubiger-id"},
      {"stapel", "--kodierung", "latin1"},
      {"stapel", "datei.txt"},
  };
  for (const auto& Args : kCalls) {
    const TRun R = Run(Args);
    std::string Call;
    for (const auto& A : Args) Call += A + " ";
    EXPECT_EQ(R.Exit, 2) << Call;
    EXPECT_EQ(R.Out, "") << Call;
    EXPECT_FALSE(R.Err.empty()) << Call;
    // A message written as raw cp1252 bytes would not survive the way through both conversions
    // unchanged, whereas German text in UTF-8 does.
    EXPECT_EQ(fw::Cp1252ToUtf8(fw::Utf8ToCp1252(R.Err)), R.Err) << "valid UTF-8: " << Call;
  }
  EXPECT_NE(Run({"rechne"}).Err.find("unbekannter Befehl: rechne"), std::string::npos);
  EXPECT_NE(Run({"iban", "--konto", "1"}).Err.find("Bankleitzahl fehlt"), std::string::npos);
}

TEST_F(SepatoolTest, OutputThatCannotBeWrittenIsAFailure) {
  // /dev/full takes every open and refuses every write.
  if (!fw::FileExists("/dev/full")) GTEST_SKIP() << "/dev/full fehlt auf diesem System";
  std::string Many;
  // Each line is answered with the three bytes "1", tab and line feed, so the batch writes 150000
  // bytes. A tool that buffers its output then meets the error in mid-batch, while the short cases
  // meet it when the output is flushed.
  for (int I = 0; I < 50000; ++I) Many += "pruefe-iban\tDE89370400440532013000\n";
  const struct {
    std::vector<std::string> Args;
    std::string In;
  } kCases[] = {
      {{"iban", "--konto", "206890", "--blz", "53260145"}, ""},
      {{"pruefe-iban", "DE89370400440532013000"}, ""},
      {{"pruefe-iban", "DE88370400440532013000"}, ""},
      {{"pruefe-glaeubiger-id", "DE98ZZZ09999999999"}, ""},
      {{"stapel"}, "iban\tDE\t206890\t53260145\n"},
      {{"stapel", "--kodierung", "cp1252"}, Many},
  };
  for (const auto& C : kCases) {
    const TRun R = Run(C.Args, C.In, "/dev/full");
    // The IBAN with check digits 88 exits with 1 even when its output can be written, so only the
    // text on stderr proves that the write error was noticed.
    EXPECT_EQ(R.Exit, 1) << C.Args.front();
    EXPECT_NE(R.Err.find("Fehler beim Schreiben der Standardausgabe"), std::string::npos) << C.Args.front();
  }
}

// The two rules work in sequence: the first turns bank code 53260145 into 53260146, and the second
// is found under the new bank code and the padded account 0000206890, which becomes 0000000012.
// Swapping the steps would leave the account as it was.
TEST_F(SepatoolTest, RuleFilesComeFromTheProgramFolder) {
  WriteRuleFile("DE_SONDERBLZ.csv", "53260145;53260146\r\n");
  WriteRuleFile("DE_SONDERKONTEN.csv", "53260146;0000206890;0000000012\r\n");
  const TRun R = Run({"iban", "--konto", "206890", "--blz", "53260145"});
  // The notes do not make the call fail: the IBAN is valid, so the exit code stays 0.
  ASSERT_EQ(R.Exit, 0) << R.Err;
  const std::string Iban = R.Out.substr(0, R.Out.find('\n'));
  // The first four characters are the country and the check digits. The digits are not spelled out
  // here but confirmed by CheckIban on the next line.
  EXPECT_EQ(Iban.substr(4), "532601460000000012");
  EXPECT_TRUE(NVX_IBAN::CheckIban(Iban)) << Iban;
  // The notes on the IBAN's own parts follow the rules' notes: 53260146 is no bank code.
  const std::string Notes =
      U("Blz wurde ersetzt Sonderregel Kontonr wurde ersetzt Sonderregel Achtung IBAN enth\xE4lt die Bankleitzahl "
        "53260146 statt 53260145! Achtung Bankleitzahl unbekannt!");
  EXPECT_EQ(R.Out.substr(Iban.size() + 1), Notes + "\n");
  // The batch's notes on a German account also say when the bank data are old.
  const TRun B = Run({"stapel"}, "iban\tDE\t206890\t53260145\n");
  // A batch answer keeps the notes on the IBAN's line behind a tab, where the single command puts
  // them on a line of their own.
  EXPECT_EQ(B.Out, Iban + "\t" + nvx_test::WithLibraryAgeNote(Notes) + "\n");
}

// Every input line gets exactly one output line, blank and unknown ones included, so a caller can
// match answers by position. Bad lines do not change the exit code. An empty country means DE,
// missing fields count as empty, extra fields are ignored, and commands are case-sensitive.
TEST_F(SepatoolTest, BatchLines) {
  // The 21-character IBAN ends in \r\n on purpose: a carriage return left on it would make 22
  // characters and hide the length error.
  const std::string In =
      "iban\tDE\t206890\t53260145\r\n"
      "iban\t\t206890\t53260145\n"
      "iban\tAT\t1-2\t12345\n"
      "iban\tDE\t1\t5326014\n"
      "iban\n"
      "pruefe-iban\tDE89370400440532013000\n"
      "pruefe-iban\tDE8937040044053201300\r\n"
      "pruefe-iban\tDE88370400440532013000\n"
      "pruefe-iban\n"
      "pruefe-glaeubiger-id\tDE98ZZZ09999999999\n"
      "pruefe-glaeubiger-id\tDE97ZZZ09999999999\textra\n"
      "PRUEFE-IBAN\tDE89370400440532013000\n"
      "\n"
      "\r\n"
      "pruefe-iban\tDE89370400440532013000";  // the last line has no line end
  // The note on the age of the bank data belongs to German accounts, so it is expected on the two
  // DE results and not on the Austrian one.
  const std::string Age = U(nvx_test::LibraryAgeNote());
  const std::string Expected = "DE51532601450000206890\t" + Age + "\n" + "DE51532601450000206890\t" + Age + "\n" +
                               U("AT9712345000000001-2\tAchtung Pr\xFC"
                                 "fziffer liegt au\xDF"
                                 "erhalb des erlaubten Bereichs!\n"
                                 "Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (7)\t\n"
                                 "Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (0)\t\n"
                                 "1\t\n"
                                 "0\tL\xE4nge ist falsch\n"
                                 "0\t\n"
                                 "0\tLand ist falsch\n"
                                 "1\n"
                                 "0\n"
                                 "Fehler: unbekannter Befehl\n"
                                 "Fehler: unbekannter Befehl\n"
                                 "Fehler: unbekannter Befehl\n"
                                 "1\t\n");
  const TRun R = Run({"stapel"}, In);
  EXPECT_EQ(R.Exit, 0) << R.Err;
  EXPECT_EQ(R.Out, Expected);
  EXPECT_EQ(Run({"stapel", "--kodierung", "utf-8"}, In).Out, Expected);
  EXPECT_EQ(Run({"stapel"}, "").Out, "");
}

TEST_F(SepatoolTest, BatchEncodings) {
  // An umlaut in the account: as UTF-8 by default, as a single byte with cp1252, both ways.
  const TRun Utf8 = Run({"stapel"}, "iban\tAT\t\xC3\xA4\t1\niban\t\xC3\x96S\t1\t1\niban\tBG\t1\t1\n");
  const TRun Cp = Run({"stapel", "--kodierung", "cp1252"}, "iban\tAT\t\xE4\t1\niban\t\xD6S\t1\t1\niban\tBG\t1\t1\n");
  // Both fields are padded to eight digits, which gives 4 + 8 + 8 = 20 characters instead of 22.
  // The note's umlauts then test the encoding of messages too.
  const std::string Bulgarian =
      "BG65"
      "00000001"
      "00000001\tAchtung IBAN L\xE4nge stimmt nicht \xFC"
      "berein! (22)\n";
  std::string Messages, Iban;
  // The library works in cp1252, so its result is compared directly with the cp1252 run and
  // through U with the UTF-8 run.
  NVX_IBAN::ComputeIban("AT", "\xE4", "1", Messages, Iban);
  // Without the umlaut in the IBAN itself the comparisons below would say nothing about how
  // account bytes are converted.
  ASSERT_NE(Iban.find('\xE4'), std::string::npos);
  EXPECT_EQ(Cp.Out, Iban + "\t" + Messages + "\nAT500000100000000001\t\n" + Bulgarian);
  EXPECT_EQ(Utf8.Out, U(Iban + "\t" + Messages) + "\nAT500000100000000001\t\n" + U(Bulgarian));
  // Bytes that are no UTF-8 pass unchanged with cp1252.
  const TRun Raw = Run({"stapel", "--kodierung=cp1252"}, "pruefe-iban\t\x80\xFF\n");
  EXPECT_EQ(Raw.Out, "0\tLand ist falsch\n");
}

// The expected lines come from the library in this process, so the test compares the batch mode
// with direct calls, not with fixed texts.
TEST_F(SepatoolTest, LargeBatchGivesOneLinePerInputLine) {
  // Several hundred thousand lines of every kind, and one line longer than any read buffer.
  std::mt19937 Rng(7);
  std::string In;
  std::vector<std::string> Expected;
  // Rule lists and program folder are shared by the whole process. Dropping the lists and naming a
  // folder without files makes the calls here work without rules, as sepatool does in its fresh
  // folder.
  NVX_BIC::FreeRuleLists();
  fw::SetProgramFolder("/nonexistent-folder/");
  for (int I = 0; I < 300000; ++I) {
    const std::string Account = std::to_string(Rng() % 10000000000ULL);
    // The range 10000000 to 99999999 gives eight digits each time, so no line fails on the length
    // of the bank code.
    const std::string BankCode = std::to_string(10000000 + Rng() % 90000000);
    std::string Messages, Iban;
    switch (I % 3) {
      case 0:
        In += "iban\tDE\t" + Account + "\t" + BankCode + "\n";
        NVX_IBAN::ComputeIban("DE", Account, BankCode, Messages, Iban);
        // With the notes on the German account that sepatool iban gives.
        Expected.push_back(Iban + "\t" +
                           NVX_Konto::JoinNotes(Messages, nvx_test::WithLibraryAgeNote(
                                                              NVX_Konto::AccountNotes(Account, BankCode, Iban))));
        break;
      case 1: {
        NVX_IBAN::ComputeIban("DE", Account, BankCode, Messages, Iban);
        if (I % 2) Iban[5] = Iban[5] == '9' ? '0' : static_cast<char>(Iban[5] + 1);
        In += "pruefe-iban\t" + Iban + "\r\n";
        // The check runs in a statement of its own because it sets IbanCheckMessage, which must be
        // read after this call and before the next one.
        const bool Ok = NVX_IBAN::CheckIban(Iban);
        Expected.push_back(std::string(Ok ? "1" : "0") + "\t" + NVX_IBAN::IbanCheckMessage);
        break;
      }
      default:
        In += "pruefe-glaeubiger-id\tDE98ZZZ0" + Account + "\n";
        Expected.push_back(NVX_IBAN::CheckCreditorId("DE98ZZZ0" + Account) ? "1" : "0");
    }
  }
  In += "pruefe-glaeubiger-id\t" + std::string(3 << 20, '9') + "\n";
  Expected.push_back(NVX_IBAN::CheckCreditorId(std::string(3 << 20, '9')) ? "1" : "0");
  // This comes after the last library call that needs the setting and before the first ASSERT,
  // which would leave the test early and keep the made-up folder for later tests.
  fw::SetProgramFolder("");

  // With cp1252 the output bytes equal the library's strings, so no conversion is needed in the
  // comparison.
  const TRun R = Run({"stapel", "--kodierung", "cp1252"}, In);
  ASSERT_EQ(R.Exit, 0) << R.Err;
  size_t Start = 0;
  for (size_t I = 0; I < Expected.size(); ++I) {
    const size_t Lf = R.Out.find('\n', Start);
    ASSERT_NE(Lf, std::string::npos) << "output ends after " << I << " lines";
    // ASSERT stops at the first wrong line. One missing line would otherwise report every line
    // after it.
    ASSERT_EQ(R.Out.substr(Start, Lf - Start), Expected[I]) << "line " << I + 1;
    Start = Lf + 1;
  }
  EXPECT_EQ(Start, R.Out.size()) << "no output beyond the input lines";
}

// Help is output like any other: if it cannot be written, the exit code is 1 instead of 0. This
// holds for the general help and for the help asked for after a command.
TEST_F(SepatoolTest, HelpOnAStdoutThatTakesNothingIsAFailure) {
  if (!fw::FileExists("/dev/full")) GTEST_SKIP() << "/dev/full fehlt auf diesem System";
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"--hilfe"}, std::vector<std::string>{"xml", "--hilfe"}}) {
    const TRun R = Run(Args, "", "/dev/full");
    EXPECT_EQ(R.Exit, 1) << Args.size();
    EXPECT_NE(R.Err.find("Fehler beim Schreiben der Standardausgabe"), std::string::npos) << R.Err;
  }
  const TRun Help = Run({"--hilfe"});
  for (const char* Part : {"[--format 2019|2009] [--nur-offene]", "[--markieren]", "3 Dokument mit Warnungen"})
    EXPECT_NE(Help.Out.find(Part), std::string::npos) << Part;
}
