// The memory of sepatool blz-import as a whole process: on the Bundesbank's file (the file of the
// system's ktoblzcheck data, or made-up records in the same form when it is missing) and on a file
// 32 times its size, in which the branch records come again and again. A file read as a stream
// takes the same memory whatever its size; the ratio of the two peaks shows it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "bench/iban/BlzFiles.h"
#include "bench/iban/RatioReporter.h"
#include "data/ado_layer/Provider.h"
#include "framework/core/Os.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#ifndef NVX_SEPATOOL
#define NVX_SEPATOOL ""
#endif

namespace {

std::string Folder;

// The bytes of the newest blz_*.txt of the ktoblzcheck data, or of 16,000 made-up records.
std::string BundesbankFile() {
  const std::string Best = nvx_bench::NewestKtoblzcheckFile();
  return Best.empty() ? nvx_bench::MadeUpBlzFile(16000) : fw::ReadFileBytes(Best);
}

// The file followed by its branch records (feature 2) until it is Times as big.
std::string Enlarged(const std::string& File, size_t Times) {
  std::string Branches;
  for (size_t Start = 0; Start < File.size();) {
    size_t End = File.find('\n', Start);
    End = End == std::string::npos ? File.size() : End + 1;
    if (End - Start > 8 && File[Start + 8] == '2') Branches.append(File, Start, End - Start);
    Start = End;
  }
  std::string Big = File;
  while (!Branches.empty() && Big.size() < File.size() * Times) Big += Branches;
  return Big;
}

// Peak memory in bytes of one sepatool blz-import of File into a new database; 0 when it failed.
double PeakOfImport(const std::string& File) {
  const std::string Db = Folder + "bic.mdb";
  std::filesystem::remove(Db);
  fw::ado::CreateJetDatabase(Db);
  const std::string Tool = Folder + "sepatool";
  const pid_t Pid = fork();
  if (Pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    execl(Tool.c_str(), Tool.c_str(), "blz-import", File.c_str(), "--datenbank", Db.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int Status = 0;
  rusage Usage{};
  wait4(Pid, &Status, 0, &Usage);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return 0;
  return static_cast<double>(Usage.ru_maxrss) * 1024;
}

void BM_BlzImportPeak(benchmark::State& State, const std::string& Name) {
  const std::string File = Folder + Name;
  double Peak = 0;
  for (auto _ : State) {
    Peak = PeakOfImport(File);
    if (Peak == 0) State.SkipWithError("sepatool blz-import failed");
  }
  State.counters["Spitze_MB"] = Peak / 1e6;
  State.counters["Datei_MB"] = static_cast<double>(std::filesystem::file_size(File)) / 1e6;
}

}  // namespace

BENCHMARK_CAPTURE(BM_BlzImportPeak, Bundesbank, std::string("blz_bundesbank.txt"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_BlzImportPeak, Mal32, std::string("blz_gross.txt"))->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  const nvx_test::TTempFolder Temp;
  Folder = Temp.Path();
  if (!nvx_bench::CopySepatool(NVX_SEPATOOL, Folder)) return 1;
  {
    // Gone before the runs: a child counts what its parent held when it was forked.
    const std::string File = BundesbankFile();
    fw::WriteFileBytes(Folder + "blz_bundesbank.txt", File);
    fw::WriteFileBytes(Folder + "blz_gross.txt", Enlarged(File, 32));
  }
  benchmark::Initialize(&argc, argv);
  nvx_bench::TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  const double Small = Reporter.Counters["BM_BlzImportPeak/Bundesbank/iterations:1"]["Spitze_MB"];
  const double Big = Reporter.Counters["BM_BlzImportPeak/Mal32/iterations:1"]["Spitze_MB"];
  if (Small > 0 && Big > 0)
    std::printf("\nVerh\xC3\xA4ltnis (gleicher Lauf): Speicher bei 32facher Datei / bei der Bundesbank-Datei = %.2f\n",
                Big / Small);
  benchmark::Shutdown();
  return 0;
}
