// sepatool stapel on 1,000,000 "iban" lines of German accounts, without rule files, beside a
// minimal batch of the same work in the same run: read the lines, compute each IBAN with the
// country table's arithmetic, check its account with the library and write the answers, with no
// rule-file lookups. The ratio is the batch command's cost of being a full command.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>

#include "bench/iban/RatioReporter.h"
#include "framework/core/Os.h"
#include "iban/NVX_IBAN.h"
#include "iban/NVX_Konto.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#ifndef NVX_SEPATOOL
#define NVX_SEPATOOL ""
#endif

namespace {

constexpr int kLines = 1000000;

std::string Folder, InputFile;

// Accounts at real bank codes (their methods run) and at codes the bank data do not know.
std::string BatchInput() {
  const char* Known[] = {"53260145", "37040044", "70150000", "10000000", "30050110", "20070000", "50010517"};
  std::mt19937 Rng(7);
  std::string In;
  In.reserve(static_cast<size_t>(kLines) * 32);
  for (int I = 0; I < kLines; ++I) {
    const std::string BankCode =
        I % 4 == 3 ? std::to_string(10000000 + Rng() % 89999999) : std::string(Known[Rng() % std::size(Known)]);
    In += "iban\tDE\t" + std::to_string(Rng() % 10000000000ULL) + "\t" + BankCode + "\n";
  }
  return In;
}

void BM_Stapel_IbanLines(benchmark::State& State) {
  const std::string Tool = Folder + "sepatool";
  for (auto _ : State) {
    const pid_t Pid = fork();
    if (Pid == 0) {
      const int In = open(InputFile.c_str(), O_RDONLY);
      const int Out = open("/dev/null", O_WRONLY);
      dup2(In, 0);
      dup2(Out, 1);
      execl(Tool.c_str(), Tool.c_str(), "stapel", "--kodierung", "cp1252", static_cast<char*>(nullptr));
      _exit(127);
    }
    int Status = 0;
    waitpid(Pid, &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) State.SkipWithError("sepatool stapel failed");
  }
  State.SetItemsProcessed(State.iterations() * kLines);
}

// Field Index of a TAB-separated line.
std::string_view FieldOf(std::string_view Line, int Index) {
  size_t Start = 0;
  for (int I = 0; I < Index; ++I) Start = Line.find('\t', Start) + 1;
  const size_t End = Line.find('\t', Start);
  return Line.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start);
}

void BM_MinimalBatch_IbanLines(benchmark::State& State) {
  for (auto _ : State) {
    const std::string In = fw::ReadFileBytes(InputFile);
    std::FILE* Null = std::fopen("/dev/null", "wb");
    std::string Out;
    for (size_t Start = 0; Start < In.size();) {
      const size_t Lf = In.find('\n', Start);
      const std::string_view Line(In.data() + Start, Lf - Start);
      Start = Lf + 1;
      const std::string Account = NVX_IBAN::RightChars("0000000000" + std::string(FieldOf(Line, 2)), 10);
      const std::string BankCode(FieldOf(Line, 3));
      const std::string Bban = BankCode + Account;
      const int Check = 98 - NVX_IBAN::TextModulo(NVX_IBAN::LettersToDigits(Bban + "DE00"), 97);
      Out += "DE";
      Out += static_cast<char>('0' + Check / 10);
      Out += static_cast<char>('0' + Check % 10);
      Out += Bban;
      Out += '\t';
      Out += NVX_Konto::CheckReason(NVX_Konto::CheckAccount(BankCode, Account.substr(Account.find_first_not_of('0'))));
      Out += '\n';
      if (Out.size() >= 1 << 16) {
        std::fwrite(Out.data(), 1, Out.size(), Null);
        Out.clear();
      }
    }
    std::fwrite(Out.data(), 1, Out.size(), Null);
    std::fclose(Null);
  }
  State.SetItemsProcessed(State.iterations() * kLines);
}

}  // namespace

BENCHMARK(BM_MinimalBatch_IbanLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Stapel_IbanLines)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (std::string(NVX_SEPATOOL).empty() || !fw::FileExists(NVX_SEPATOOL)) {
    std::fprintf(stderr, "sepatool fehlt\n");
    return 1;
  }
  const nvx_test::TTempFolder Temp;
  Folder = Temp.Path();
  nvx_test::CopyProgram(NVX_SEPATOOL, Folder);
  InputFile = Folder + "stapel.txt";
  fw::WriteFileBytes(InputFile, BatchInput());
  benchmark::Initialize(&argc, argv);
  nvx_bench::TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  const double Base = Reporter.Ns["BM_MinimalBatch_IbanLines/iterations:3"];
  const double Full = Reporter.Ns["BM_Stapel_IbanLines/iterations:3"];
  if (Base > 0) std::printf("\nVerh\xC3\xA4ltnis (gleicher Lauf): stapel / minimaler Stapel = %.2f\n", Full / Base);
  benchmark::Shutdown();
  return 0;
}
