// ReadPayments of 100,000 BELEGE rows from a SQLite file (opening the table through the ADO layer
// included) beside a plain sqlite3 loop that reads the same columns into records, alternately in
// each iteration; the counter "Verhaeltnis" is ReadPayments' time over the loop's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/Provider.h"
#include "sepa/nvx_SEPA.h"
#include "tests/support/BelegeSqlite.h"

namespace {

// Both readers have to return exactly this many rows, otherwise the benchmark marks its run as
// failed.
constexpr int kRows = 100000;

// A SQLite file with kRows rows of BELEGE, made once per process.
const std::string& DatabaseFile() {
  static const std::string Path = [] {
    std::string P = "/tmp/nvx-bench-belege-" + std::to_string(getpid()) + ".mdb";
    nvx_test::FillBelegeSqlite(P, kRows, false);
    return P;
  }();
  return Path;
}

// Dates stay the text SQLite delivers, so the baseline contains no date conversion.
struct TPlainRecord {
  long long ID = 0;
  std::string lArt, Name, IBAN, BIC, Referenz, Mandat, Zweck1, Zweck2, Mandatsdatum, Termin, Datum;
  double Betrag = 0;
  long long Tage = 0;
  bool Gebucht = false;
};

// The plain loop: the same columns, read into records of plain strings and numbers.
size_t PlainRead(std::vector<TPlainRecord>& Out) {
  Out.clear();
  sqlite3* Db = nullptr;
  sqlite3_open_v2(DatabaseFile().c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* S = nullptr;
  sqlite3_prepare_v2(Db,
                     "SELECT ID, Name, IBAN, BIC, Betrag, Verwendungszweck1, Verwendungszweck2, "
                     "MandatsID, Lastschriftart, Tage, Mandatsdatum, Termin, Datum, Gebucht FROM BELEGE",
                     -1, &S, nullptr);
  while (sqlite3_step(S) == SQLITE_ROW) {
    TPlainRecord R;
    R.ID = sqlite3_column_int64(S, 0);
    R.Name = nvx_test::SqliteText(S, 1);
    R.IBAN = nvx_test::SqliteText(S, 2);
    R.BIC = nvx_test::SqliteText(S, 3);
    R.Betrag = sqlite3_column_double(S, 4);
    R.Zweck1 = nvx_test::SqliteText(S, 5);
    R.Zweck2 = nvx_test::SqliteText(S, 6);
    R.Referenz = nvx_test::SqliteText(S, 7);
    R.Mandat = R.Referenz;
    R.lArt = nvx_test::SqliteText(S, 8);
    R.Tage = sqlite3_column_int64(S, 9);
    R.Mandatsdatum = nvx_test::SqliteText(S, 10);
    R.Termin = nvx_test::SqliteText(S, 11);
    R.Datum = nvx_test::SqliteText(S, 12);
    R.Gebucht = sqlite3_column_int(S, 13) != 0;
    Out.push_back(std::move(R));
  }
  sqlite3_finalize(S);
  sqlite3_close(Db);
  return Out.size();
}

// The SEPA window's setup of the component, on the table opened through the ADO layer.
int ReadThroughComponent() {
  fw::TADODataSet Tbl(nullptr);
  Tbl.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + DatabaseFile());
  Tbl.SetCommandText("SELECT * FROM BELEGE");
  Tbl.Open();
  nvx_SEPA::TNVX_SEPA S(nullptr);
  S.DataSet = &Tbl;
  nvx_SEPA::UseBelegeColumns(S);
  const int N = S.ReadPayments(false);
  S.DataSet = nullptr;
  return N;
}

void BM_ReadPaymentsToPlainLoop(benchmark::State& State) {
  // Creates the file before any clock starts. Otherwise the first component time would include
  // 100,000 inserts.
  DatabaseFile();
  std::vector<TPlainRecord> Plain;
  double Component = 0, Loop = 0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    const int N = ReadThroughComponent();
    auto T1 = std::chrono::steady_clock::now();
    const size_t M = PlainRead(Plain);
    auto T2 = std::chrono::steady_clock::now();
    // This only marks the run as failed; the rest of the round is still carried out.
    if (N != kRows || M != static_cast<size_t>(kRows)) State.SkipWithError("Zeilen fehlen");
    Component += std::chrono::duration<double>(T1 - T0).count();
    Loop += std::chrono::duration<double>(T2 - T1).count();
  }
  // The ratio is taken from the summed times, not averaged over the rounds: 3.0 s against 1.5 s
  // gives 2.
  State.counters["Verhaeltnis"] = Component / Loop;
  State.counters["Komponente_ms"] = Component * 1000 / static_cast<double>(State.iterations());
  State.counters["Schleife_ms"] = Loop * 1000 / static_cast<double>(State.iterations());
}
BENCHMARK(BM_ReadPaymentsToPlainLoop)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The file may go only after the last benchmark, since each iteration opens it anew.
  std::remove(DatabaseFile().c_str());
  return 0;
}
