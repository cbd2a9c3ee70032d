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
#include "tests/support/Belege.h"

namespace {

constexpr int kRows = 100000;

// A SQLite file with kRows rows of BELEGE, made once per process.
const std::string& DatabaseFile() {
  static const std::string Path = [] {
    std::string P = "/tmp/nvx-bench-belege-" + std::to_string(getpid()) + ".mdb";
    std::remove(P.c_str());
    fw::ado::CreateJetDatabase(P);
    sqlite3* Db = nullptr;
    sqlite3_open(P.c_str(), &Db);
    const std::string Create = nvx_test::CreateBelegeSql("INTEGER PRIMARY KEY AUTOINCREMENT", "YESNO") + "; BEGIN";
    sqlite3_exec(Db, Create.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* Ins = nullptr;
    sqlite3_prepare_v2(Db,
                       "INSERT INTO BELEGE (Name, IBAN, BIC, Betrag, Verwendungszweck1, "
                       "Verwendungszweck2, Name2, IBAN2, BIC2, MandatsID, Lastschriftart, Tage, "
                       "Mandatsdatum, Termin, Datum, Gebucht) VALUES (?, 'DE02120300000000202051', "
                       "'BYLADEM1001', ?, ?, 'Kunde 4711', 'TSV Blau-Weiss Koeln e.V.', "
                       "'DE80120300000007654321', 'BYLADEM1001', ?, 'RCUR', ?, '2013-11-05', "
                       "'2030-03-20', '2014-03-01', 0)",
                       -1, &Ins, nullptr);
    for (int I = 0; I < kRows; ++I) {
      const std::string Name = "Mitglied Nr. " + std::to_string(I);
      const std::string Zweck = "Beitrag 2014 Rechnung " + std::to_string(100000 + I);
      const std::string Mandat = "MANDAT-" + std::to_string(I);
      sqlite3_bind_text(Ins, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(Ins, 2, 10.0 + I % 1000 * 0.37);
      sqlite3_bind_text(Ins, 3, Zweck.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(Ins, 4, Mandat.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(Ins, 5, I % 3 == 0 ? 5 : 0);
      sqlite3_step(Ins);
      sqlite3_reset(Ins);
    }
    sqlite3_finalize(Ins);
    sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(Db);
    return P;
  }();
  return Path;
}

struct TPlainRecord {
  long long ID = 0;
  std::string lArt, Name, IBAN, BIC, Referenz, Mandat, Zweck1, Zweck2, Mandatsdatum, Termin, Datum;
  double Betrag = 0;
  long long Tage = 0;
  bool Gebucht = false;
};

std::string Text(sqlite3_stmt* S, int Col) {
  const unsigned char* T = sqlite3_column_text(S, Col);
  return T ? std::string(reinterpret_cast<const char*>(T), static_cast<size_t>(sqlite3_column_bytes(S, Col)))
           : std::string();
}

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
    R.Name = Text(S, 1);
    R.IBAN = Text(S, 2);
    R.BIC = Text(S, 3);
    R.Betrag = sqlite3_column_double(S, 4);
    R.Zweck1 = Text(S, 5);
    R.Zweck2 = Text(S, 6);
    R.Referenz = Text(S, 7);
    R.Mandat = R.Referenz;
    R.lArt = Text(S, 8);
    R.Tage = sqlite3_column_int64(S, 9);
    R.Mandatsdatum = Text(S, 10);
    R.Termin = Text(S, 11);
    R.Datum = Text(S, 12);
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
  DatabaseFile();
  std::vector<TPlainRecord> Plain;
  double Component = 0, Loop = 0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    const int N = ReadThroughComponent();
    auto T1 = std::chrono::steady_clock::now();
    const size_t M = PlainRead(Plain);
    auto T2 = std::chrono::steady_clock::now();
    if (N != kRows || M != static_cast<size_t>(kRows)) State.SkipWithError("Zeilen fehlen");
    Component += std::chrono::duration<double>(T1 - T0).count();
    Loop += std::chrono::duration<double>(T2 - T1).count();
  }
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
  std::remove(DatabaseFile().c_str());
  return 0;
}
