// sepatool xml --alle over 1,000,000 BELEGE rows of a SQLite file, run as the user runs it (a
// process of its own, measured with wait4), beside a plain sqlite3 loop that reads the same rows
// into records and writes the same bytes to a file (flushed to the disk, as sepatool's file is).
// Both run in turn in each iteration, on a fresh copy of the file. Counters:
//   Zeit_Verhaeltnis      sepatool's time over the plain read and write
//   Speicher_Verhaeltnis  sepatool's peak resident memory over the document's size
//   Dokument_MB, Spitze_MB, sepatool_s, Grundlinie_s
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/Os.h"
#include "tests/support/BelegeSqlite.h"

// Measures a child process against an in-process loop. In each iteration the benchmark copies a
// source database that is filled once, lets RunSepatool run the tool on the copy, reads the
// document it wrote, and hands those bytes to PlainReadAndWrite. The loop therefore has to come
// second: it needs the tool's output as its input. Both sides are checked against kRows before
// their times enter the totals.
extern char** environ;

namespace {

// The text searched for in the document spells this number out again, so the two must change
// together.
constexpr int kRows = 1000000;

// The process id keeps the files of runs going on at the same time apart.
std::string Base() { return "/tmp/nvx-bench-lauf-" + std::to_string(getpid()); }

const std::string& SourceFile() {
  static const std::string Path = [] {
    const std::string P = Base() + "-vorlage.mdb";
    nvx_test::FillBelegeSqlite(P, kRows, true, true);
    return P;
  }();
  return Path;
}

struct TChildRun {
  // Stays -1 when the spawn fails; its low seven bits are all set, so WIFEXITED is false and the
  // caller takes the failure branch.
  int Status = -1;
  double Seconds = 0;
  // Kilobytes, the unit of ru_maxrss on Linux.
  long PeakKb = 0;
};

TChildRun RunSepatool(const std::string& Database, const std::string& Output) {
  const std::vector<std::string> Args = {NVX_SEPATOOL, "xml",       "--datenbank", Database,   "--alle", "--art",
                                         "basis",      "--ausgabe", Output,        "--format", "2019"};
  std::vector<char*> Argv;
  // The pointers lead into the strings of Args, which must stay alive and unchanged until the
  // spawn.
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Files;
  posix_spawn_file_actions_init(&Files);
  posix_spawn_file_actions_addopen(&Files, 1, "/dev/null", O_WRONLY, 0);
  // Truncated on each run, so the file holds the messages of the latest child only.
  posix_spawn_file_actions_addopen(&Files, 2, (Base() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  TChildRun R;
  const auto T0 = std::chrono::steady_clock::now();
  pid_t Pid = 0;
  // posix_spawn does not search PATH, so NVX_SEPATOOL has to be a path to the program.
  if (posix_spawn(&Pid, Argv[0], &Files, nullptr, Argv.data(), environ) == 0) {
    rusage U{};
    // wait4 gives the usage of this one child; RUSAGE_CHILDREN would give the largest of all
    // children waited for so far.
    if (wait4(Pid, &R.Status, 0, &U) == Pid) R.PeakKb = U.ru_maxrss;
  }
  R.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  posix_spawn_file_actions_destroy(&Files);
  return R;
}

struct TPlainRecord {
  long long ID = 0, Tage = 0;
  std::string Name, IBAN, BIC, Zweck1, Zweck2, Name2, IBAN2, BIC2, Mandat, lArt, Mandatsdatum, Termin, Datum, Art;
  double Betrag = 0;
  bool Gebucht = false;
};

// The baseline: every column the run reads, into records held until the end, then the bytes.
size_t PlainReadAndWrite(const std::string& Database, const std::string& Bytes, const std::string& Output) {
  std::vector<TPlainRecord> Records;
  sqlite3* Db = nullptr;
  // Results go unchecked here: without a statement sqlite3_step does not return a row, and the
  // count of 0 tells the caller.
  sqlite3_open_v2(Database.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* S = nullptr;
  sqlite3_prepare_v2(Db,
                     "SELECT ID, Name, IBAN, BIC, Betrag, Verwendungszweck1, Verwendungszweck2, Name2, IBAN2, BIC2, "
                     "MandatsID, Lastschriftart, Tage, Mandatsdatum, Termin, Datum, Gebucht, Belegart FROM BELEGE "
                     "WHERE Belegart = 'L' ORDER BY ID",
                     -1, &S, nullptr);
  while (sqlite3_step(S) == SQLITE_ROW) {
    TPlainRecord R;
    // Column numbers count from 0 in the order of the SELECT, so a column inserted there shifts
    // every later read.
    R.ID = sqlite3_column_int64(S, 0);
    R.Name = nvx_test::SqliteText(S, 1);
    R.IBAN = nvx_test::SqliteText(S, 2);
    R.BIC = nvx_test::SqliteText(S, 3);
    R.Betrag = sqlite3_column_double(S, 4);
    R.Zweck1 = nvx_test::SqliteText(S, 5);
    R.Zweck2 = nvx_test::SqliteText(S, 6);
    R.Name2 = nvx_test::SqliteText(S, 7);
    R.IBAN2 = nvx_test::SqliteText(S, 8);
    R.BIC2 = nvx_test::SqliteText(S, 9);
    R.Mandat = nvx_test::SqliteText(S, 10);
    R.lArt = nvx_test::SqliteText(S, 11);
    R.Tage = sqlite3_column_int64(S, 12);
    R.Mandatsdatum = nvx_test::SqliteText(S, 13);
    R.Termin = nvx_test::SqliteText(S, 14);
    R.Datum = nvx_test::SqliteText(S, 15);
    R.Gebucht = sqlite3_column_int(S, 16) != 0;
    R.Art = nvx_test::SqliteText(S, 17);
    Records.push_back(std::move(R));
  }
  sqlite3_finalize(S);
  sqlite3_close(Db);
  std::FILE* F = std::fopen(Output.c_str(), "wb");
  if (F == nullptr) return 0;
  const size_t Written = std::fwrite(Bytes.data(), 1, Bytes.size(), F);
  // fflush must come first: fsync only reaches what has already left the stdio buffer.
  std::fflush(F);
  fsync(fileno(F));
  std::fclose(F);
  return Written == Bytes.size() ? Records.size() : 0;
}

void BM_SepatoolXmlToPlainReadAndWrite(benchmark::State& State) {
  const std::string Work = Base() + ".mdb", Output = Base() + ".xml", Plain = Base() + "-plain.xml";
  double Tool = 0, Loop = 0, PeakMb = 0, DocMb = 0;
  for (auto _ : State) {
    // Outside both timed spans. From the second iteration on the copy exists, and without
    // overwrite_existing copy_file would throw.
    std::filesystem::copy_file(SourceFile(), Work, std::filesystem::copy_options::overwrite_existing);
    const TChildRun R = RunSepatool(Work, Output);
    if (!WIFEXITED(R.Status) || WEXITSTATUS(R.Status) != 0) {
      const std::string Err = fw::ReadFileBytes(Base() + ".err");
      std::fprintf(stderr, "%s\n", Err.substr(0, 2000).c_str());
      State.SkipWithError("sepatool xml ist fehlgeschlagen");
      break;
    }
    const std::string Bytes = fw::ReadFileBytes(Output);
    const auto T0 = std::chrono::steady_clock::now();
    const size_t N = PlainReadAndWrite(Work, Bytes, Plain);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    if (N != static_cast<size_t>(kRows) || Bytes.find("<NbOfTxs>1000000</NbOfTxs>") == std::string::npos) {
      State.SkipWithError("Zeilen fehlen");
      break;
    }
    // Times are summed but the peak is a maximum: tool runs of 6 s and 5 s against loops of 2 s
    // each give 11 / 4 = 2.75.
    Tool += R.Seconds;
    Loop += Seconds;
    PeakMb = std::max(PeakMb, static_cast<double>(R.PeakKb) / 1024);
    DocMb = static_cast<double>(Bytes.size()) / (1024 * 1024);
    State.SetIterationTime(R.Seconds);
  }
  // Both are still 0 if the first iteration failed, and the divisions are skipped.
  if (Loop > 0 && DocMb > 0) {
    State.counters["Zeit_Verhaeltnis"] = Tool / Loop;
    State.counters["Speicher_Verhaeltnis"] = PeakMb / DocMb;
    State.counters["Dokument_MB"] = DocMb;
    State.counters["Spitze_MB"] = PeakMb;
    State.counters["sepatool_s"] = Tool / static_cast<double>(State.iterations());
    State.counters["Grundlinie_s"] = Loop / static_cast<double>(State.iterations());
  }
  // Failures leave the loop by break, not return, so this cleanup runs for them too.
  for (const std::string& F : {Work, Output, Plain, Base() + ".err"}) std::remove(F.c_str());
}
// Manual time makes the reported time the child's alone, without the copy and the plain loop.
BENCHMARK(BM_SepatoolXmlToPlainReadAndWrite)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Removed only here, because repeated runs of the benchmark share the source file.
  std::remove(SourceFile().c_str());
  return 0;
}
