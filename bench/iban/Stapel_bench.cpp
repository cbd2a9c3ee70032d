// sepatool stapel on 1,000,000 "iban" lines of German accounts, without rule files, beside a
// minimal batch of the same work in the same run: read the lines, compute each IBAN's check
// digits, check its account with the library and write the answers, with no rule-file lookups
// and no notes. The ratio is the batch command's cost of being a full command.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/iban/BlzFiles.h"
#include "bench/iban/RatioReporter.h"
#include "framework/core/Os.h"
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

// One run of sepatool stapel on the input, its answers to /dev/null; false when it failed.
bool RunStapel() {
  const std::string Tool = Folder + "sepatool";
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
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

void BM_Stapel_IbanLines(benchmark::State& State) {
  for (auto _ : State)
    if (!RunStapel()) State.SkipWithError("sepatool stapel failed");
  State.SetItemsProcessed(State.iterations() * kLines);
}

// Field Index of a TAB-separated line.
std::string_view FieldOf(std::string_view Line, int Index) {
  size_t Start = 0;
  for (int I = 0; I < Index; ++I) Start = Line.find('\t', Start) + 1;
  const size_t End = Line.find('\t', Start);
  return Line.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start);
}

// The remainder modulo 97 of the decimal number Digits followed by Tail.
int Modulo97(std::string_view Digits, std::string_view Tail) {
  int R = 0;
  for (char C : Digits) R = (R * 10 + (C - '0')) % 97;
  for (char C : Tail) R = (R * 10 + (C - '0')) % 97;
  return R;
}

// The same answers' work done the shortest way: fields cut in place, the account filled into a
// fixed buffer, the check digits of "DE" (13 14) computed over the digits directly, the account
// checked and the reason written as a literal.
void RunMinimalBatch() {
  {
    const std::string In = fw::ReadFileBytes(InputFile);
    std::FILE* Null = std::fopen("/dev/null", "wb");
    std::string Out;
    Out.reserve(1 << 17);
    for (size_t Start = 0; Start < In.size();) {
      const size_t Lf = In.find('\n', Start);
      const std::string_view Line(In.data() + Start, Lf - Start);
      Start = Lf + 1;
      const std::string_view Konto = FieldOf(Line, 2), BankCode = FieldOf(Line, 3);
      char Bban[18];
      std::memcpy(Bban, BankCode.data(), 8);
      std::memset(Bban + 8, '0', 10 - Konto.size());
      std::memcpy(Bban + 18 - Konto.size(), Konto.data(), Konto.size());
      const int Check = 98 - Modulo97(std::string_view(Bban, 18), "131400");
      Out += "DE";
      Out += static_cast<char>('0' + Check / 10);
      Out += static_cast<char>('0' + Check % 10);
      Out.append(Bban, 18);
      Out += '\t';
      const size_t First = Konto.find_first_not_of('0');
      switch (NVX_Konto::CheckAccount(BankCode, First == std::string_view::npos ? "0" : Konto.substr(First))) {
        case NVX_Konto::TAccountCheck::Valid:
          break;
        case NVX_Konto::TAccountCheck::Mismatch:
          Out += "Kontonummer passt nicht zur Bankleitzahl";
          break;
        case NVX_Konto::TAccountCheck::UnknownBank:
          Out += "Bankleitzahl unbekannt";
          break;
        case NVX_Konto::TAccountCheck::UnknownMethod:
          Out += "Verfahren unbekannt";
          break;
      }
      Out += '\n';
      if (Out.size() >= 1 << 16) {
        std::fwrite(Out.data(), 1, Out.size(), Null);
        Out.clear();
      }
    }
    std::fwrite(Out.data(), 1, Out.size(), Null);
    std::fclose(Null);
  }
}

void BM_MinimalBatch_IbanLines(benchmark::State& State) {
  for (auto _ : State) RunMinimalBatch();
  State.SetItemsProcessed(State.iterations() * kLines);
}

template <class TWork>
double SecondsOf(TWork&& Work) {
  const auto Start = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The two in turns, so that a machine busy with other work slows both alike: the median of the
// ratios of the pairs.
void BM_Paired_Ratio(benchmark::State& State) {
  std::vector<double> Ratios;
  for (auto _ : State) {
    bool Ok = true;
    const double Base = SecondsOf(RunMinimalBatch);
    const double Full = SecondsOf([&] { Ok = RunStapel(); });
    if (!Ok) State.SkipWithError("sepatool stapel failed");
    Ratios.push_back(Full / Base);
    State.SetIterationTime(Base + Full);
  }
  std::sort(Ratios.begin(), Ratios.end());
  if (!Ratios.empty()) State.counters["ratio_median"] = Ratios[Ratios.size() / 2];
}

}  // namespace

BENCHMARK(BM_MinimalBatch_IbanLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Stapel_IbanLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Paired_Ratio)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

int main(int argc, char** argv) {
  const nvx_test::TTempFolder Temp;
  Folder = Temp.Path();
  if (!nvx_bench::CopySepatool(NVX_SEPATOOL, Folder)) return 1;
  InputFile = Folder + "stapel.txt";
  fw::WriteFileBytes(InputFile, BatchInput());
  benchmark::Initialize(&argc, argv);
  nvx_bench::TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  const double Base = Reporter.Ns["BM_MinimalBatch_IbanLines/iterations:3"];
  const double Full = Reporter.Ns["BM_Stapel_IbanLines/iterations:3"];
  if (Base > 0) std::printf("\nVerh\xC3\xA4ltnis (gleicher Lauf): stapel / minimaler Stapel = %.2f\n", Full / Base);
  const auto Paired = Reporter.Counters["BM_Paired_Ratio/iterations:5/manual_time"];
  if (const auto It = Paired.find("ratio_median"); It != Paired.end())
    std::printf("Verh\xC3\xA4ltnis im Wechsel (Median aus 5 Paaren) = %.2f\n", It->second);
  benchmark::Shutdown();
  return 0;
}
