// The import of the Bundesbank's bank-code file (about 16,000 records: the file of the system's
// ktoblzcheck data, or records made up in the same form when it is missing) into the table BLZ of
// a SQLite file, beside a baseline of the same run: a plain sqlite3 loop replacing the same rows in
// one transaction. BM_ReadBlzFile shows the reading and checking of the file alone.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/iban/BlzFiles.h"
#include "cli/BlzFile.h"
#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/ConnectionString.h"
#include "data/ado_layer/Provider.h"
#include "framework/core/Os.h"

namespace {

// Files made for the run, removed at its end.
struct TTempFiles {
  std::vector<std::string> Paths;
  ~TTempFiles() {
    for (const std::string& P : Paths) std::remove(P.c_str());
  }
};
TTempFiles& TempFiles() {
  static TTempFiles T;
  return T;
}

// The newest blz_*.txt of the ktoblzcheck data, or a file of 16,000 made-up records.
std::string FindOrMakeBlzFile() {
  if (std::string Best = nvx_bench::NewestKtoblzcheckFile(); !Best.empty()) return Best;
  const std::string P = "/tmp/nvx-bench-blz-" + std::to_string(getpid()) + ".txt";
  fw::WriteFileBytes(P, nvx_bench::MadeUpBlzFile(16000));
  TempFiles().Paths.push_back(P);
  return P;
}

const std::string& BlzFilePath() {
  static const std::string Path = [] {
    std::string P = FindOrMakeBlzFile();
    // One reading first, so that every figure finds the file in the page cache and the allocator
    // settled on buffers of its size.
    benchmark::DoNotOptimize(fw::ReadFileBytes(P).size());
    return P;
  }();
  return Path;
}

const std::string& DatabaseFile() {
  static const std::string Path = [] {
    std::string P = "/tmp/nvx-bench-blz-" + std::to_string(getpid()) + ".mdb";
    std::remove(P.c_str());
    fw::ado::CreateJetDatabase(P);
    TempFiles().Paths.push_back(P);
    return P;
  }();
  return Path;
}

void BM_ReadBlzFile(benchmark::State& State) {
  size_t Records = 0;
  for (auto _ : State) {
    std::vector<BlzFile::TBlzRow> Rows = BlzFile::ReadBlzFile(BlzFilePath(), Records);
    benchmark::DoNotOptimize(Rows.data());
  }
  State.counters["Saetze"] = static_cast<double>(Records);
}
BENCHMARK(BM_ReadBlzFile)->Unit(benchmark::kMillisecond);

// The plain loop: the rows of the file, replaced in BLZ with prepared sqlite3 statements.
void BM_Baseline_PlainSqliteInsert(benchmark::State& State) {
  size_t Records = 0;
  const std::vector<BlzFile::TBlzRow> Rows = BlzFile::ReadBlzFile(BlzFilePath(), Records);
  const std::string P = "/tmp/nvx-bench-blz-plain-" + std::to_string(getpid()) + ".db";
  std::remove(P.c_str());
  sqlite3* Db = nullptr;
  sqlite3_open(P.c_str(), &Db);
  sqlite3_exec(Db,
               "CREATE TABLE BLZ (BLZ VARCHAR(8) PRIMARY KEY, BIC VARCHAR(11), Bezeichnung VARCHAR(58), "
               "Ort VARCHAR(35), PLZ VARCHAR(5), Kurzbezeichnung VARCHAR(27), Pruefziffernverfahren VARCHAR(2), "
               "NachfolgeBLZ VARCHAR(8), Loeschung YESNO)",
               nullptr, nullptr, nullptr);
  for (auto _ : State) {
    sqlite3_exec(Db, "BEGIN; DELETE FROM BLZ", nullptr, nullptr, nullptr);
    sqlite3_stmt* Ins = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO BLZ VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &Ins, nullptr);
    for (const BlzFile::TBlzRow& R : Rows) {
      int Col = 1;
      for (const std::string* S :
           {&R.Blz, &R.Bic, &R.Bezeichnung, &R.Ort, &R.Plz, &R.Kurzbezeichnung, &R.Verfahren, &R.Nachfolger}) {
        if (S->empty())
          sqlite3_bind_null(Ins, Col++);
        else
          sqlite3_bind_text(Ins, Col++, S->c_str(), static_cast<int>(S->size()), SQLITE_TRANSIENT);
      }
      sqlite3_bind_int(Ins, Col, R.Loeschung ? 1 : 0);
      sqlite3_step(Ins);
      sqlite3_reset(Ins);
    }
    sqlite3_finalize(Ins);
    sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_close(Db);
  std::remove(P.c_str());
  State.counters["Zeilen"] = static_cast<double>(Rows.size());
}
BENCHMARK(BM_Baseline_PlainSqliteInsert)->Unit(benchmark::kMillisecond);

// The whole of sepatool blz-import: read, check, replace the rows in one transaction.
void BM_BlzImport(benchmark::State& State) {
  size_t Records = 0, Banks = 0;
  for (auto _ : State) {
    const std::vector<BlzFile::TBlzRow> Rows = BlzFile::ReadBlzFile(BlzFilePath(), Records);
    fw::TADOConnection Db(nullptr);
    Db.SetConnectionString(fw::ado::JetConnectionString(DatabaseFile()));
    Db.Open();
    BlzFile::WriteBlzTable(Db, Rows);
    Db.Close();
    Banks = Rows.size();
  }
  State.counters["Saetze"] = static_cast<double>(Records);
  State.counters["Zeilen"] = static_cast<double>(Banks);
}
BENCHMARK(BM_BlzImport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
