// Opening a table of 100,000 payment rows through the ADO layer, beside a plain sqlite3 loop that
// reads the same columns of the same file in the same run (the baseline).
//
// Counters: rows; text_bytes_per_row (the row's values written as text, the size a row of the
// table has); store_bytes_per_row (what the open data set keeps per row); memory_ratio (the two
// divided, to be within 3).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <vector>
#include <memory>
#include <string>

#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/Provider.h"
#include "tests/support/TestDatabases.h"

namespace {

constexpr int kRows = 100000;

// The payment table of the sample database, filled with varied German rows.
class TPaymentFile {
 public:
  TPaymentFile() {
    Db_ = std::make_unique<nvx_test::TTempJetDatabase>("belege.mdb");
    Db_->Exec(
        "CREATE TABLE BELEGE (ID COUNTER PRIMARY KEY, Name TEXT(70), IBAN TEXT(34), BIC TEXT(11), Betrag CURRENCY, "
        "Verwendungszweck1 TEXT(140), Verwendungszweck2 TEXT(140), Name2 TEXT(70), IBAN2 TEXT(34), BIC2 TEXT(11), "
        "MandatsID TEXT(35), Lastschriftart TEXT(4), Tage INTEGER, Mandatsdatum DATETIME, Termin DATETIME, "
        "Datum DATETIME, Gebucht YESNO)");
    auto& P = Db_->Provider();
    P.BeginTrans();
    const char* kNames[] = {
        "M\xFC"
        "ller GmbH",
        "Schulz & S\xF6hne KG", "Meier",
        "B\xE4"
        "ckerei Wei\xDF",
        "Zander e.K."};
    for (int I = 1; I <= kRows; ++I) {
      char Iban[40], Ref[40], Text[80];
      std::snprintf(Iban, sizeof Iban, "DE%02d37040044%010d", I % 97, I);
      std::snprintf(Ref, sizeof Ref, "MANDAT-%06d", I);
      std::snprintf(Text, sizeof Text, "Rechnung %d vom %02d.%02d.2013", I, 1 + I % 28, 1 + I % 12);
      P.Execute(
          "INSERT INTO BELEGE (Name, IBAN, BIC, Betrag, Verwendungszweck1, Verwendungszweck2, Name2, IBAN2, BIC2, "
          "MandatsID, Lastschriftart, Tage, Mandatsdatum, Termin, Datum, Gebucht) VALUES "
          "(?, ?, 'COBADEFFXXX', ?, ?, ?, 'Verein f\xFCr Sport e.V.', 'DE89370400440532013000', 'COBADEFFXXX', ?, ?, "
          "?, "
          "'2013-01-02', '2013-02-01', '2013-01-15', 0)",
          {{"", fw::Variant(kNames[I % 5]), fw::ftString},
           {"", fw::Variant(Iban), fw::ftString},
           {"", fw::Variant(10.0 + (I % 1000) / 100.0), fw::ftCurrency},
           {"", fw::Variant(Text), fw::ftString},
           {"", fw::Variant(I % 3 == 0 ? "" : "Kunde 7"), fw::ftString},
           {"", fw::Variant(Ref), fw::ftString},
           {"", fw::Variant(I % 2 ? "FRST" : "RCUR"), fw::ftString},
           {"", fw::Variant(static_cast<long long>(I % 30)), fw::ftInteger}});
    }
    P.CommitTrans();
  }
  const std::string& Path() const { return Db_->Path(); }
  std::string ConnectionString() const { return Db_->ConnectionString(); }

 private:
  std::unique_ptr<nvx_test::TTempJetDatabase> Db_;
};

TPaymentFile& File() {
  static TPaymentFile F;
  return F;
}

// The baseline: every column of every row read with the engine's own calls in its own type.
void PlainRead(sqlite3* Db) {
  sqlite3_stmt* St = nullptr;
  sqlite3_prepare_v2(Db, "SELECT * FROM BELEGE", -1, &St, nullptr);
  const int Cols = sqlite3_column_count(St);
  while (sqlite3_step(St) == SQLITE_ROW) {
    for (int C = 0; C < Cols; ++C) {
      switch (sqlite3_column_type(St, C)) {
        case SQLITE_INTEGER:
          benchmark::DoNotOptimize(sqlite3_column_int64(St, C));
          break;
        case SQLITE_FLOAT:
          benchmark::DoNotOptimize(sqlite3_column_double(St, C));
          break;
        case SQLITE_NULL:
          break;
        default:
          benchmark::DoNotOptimize(sqlite3_column_text(St, C));
          benchmark::DoNotOptimize(sqlite3_column_bytes(St, C));
      }
    }
  }
  sqlite3_finalize(St);
}

// The size of the table's rows as text: every value written as the engine shows it.
long long TextBytes(sqlite3* Db) {
  sqlite3_stmt* St = nullptr;
  sqlite3_prepare_v2(Db, "SELECT * FROM BELEGE", -1, &St, nullptr);
  long long Bytes = 0;
  const int Cols = sqlite3_column_count(St);
  while (sqlite3_step(St) == SQLITE_ROW)
    for (int C = 0; C < Cols; ++C)
      if (sqlite3_column_type(St, C) != SQLITE_NULL) {
        sqlite3_column_text(St, C);
        Bytes += sqlite3_column_bytes(St, C);
      }
  sqlite3_finalize(St);
  return Bytes;
}

void BM_PlainSqliteRead(benchmark::State& State) {
  sqlite3* Db = nullptr;
  sqlite3_open_v2(File().Path().c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  const long long Bytes = TextBytes(Db);
  for (auto _ : State) PlainRead(Db);
  sqlite3_close(Db);
  State.counters["rows"] = kRows;
  State.counters["text_bytes_per_row"] = static_cast<double>(Bytes) / kRows;
}
BENCHMARK(BM_PlainSqliteRead)->Unit(benchmark::kMillisecond);

void BM_AdoOpenTable(benchmark::State& State) {
  sqlite3* Db = nullptr;
  sqlite3_open_v2(File().Path().c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  const long long Text = TextBytes(Db);
  sqlite3_close(Db);
  fw::TADOTable T(nullptr);
  T.SetConnectionString(File().ConnectionString());
  T.SetTableName("BELEGE");
  size_t StoreBytes = 0;
  int Count = 0;
  for (auto _ : State) {
    T.Open();
    Count = T.RecordCount();
    StoreBytes = T.Rows().ByteSize();
    State.PauseTiming();
    T.Close();
    State.ResumeTiming();
  }
  State.counters["rows"] = Count;
  State.counters["text_bytes_per_row"] = static_cast<double>(Text) / kRows;
  State.counters["store_bytes_per_row"] = static_cast<double>(StoreBytes) / kRows;
  State.counters["memory_ratio"] = static_cast<double>(StoreBytes) / static_cast<double>(Text);
}
BENCHMARK(BM_AdoOpenTable)->Unit(benchmark::kMillisecond);

// Open and walk every row, reading each column through its field as ReadPayments does (texts,
// the amount, the dates, the flag).
void BM_AdoOpenAndReadFields(benchmark::State& State) {
  fw::TADOTable T(nullptr);
  T.SetConnectionString(File().ConnectionString());
  T.SetTableName("BELEGE");
  for (auto _ : State) {
    T.Open();
    std::vector<fw::TField*> Texts, Dates;
    for (const char* N :
         {"Name", "IBAN", "BIC", "Verwendungszweck1", "Verwendungszweck2", "MandatsID", "Lastschriftart"})
      Texts.push_back(T.FieldByName(N));
    for (const char* N : {"Mandatsdatum", "Termin", "Datum"}) Dates.push_back(T.FieldByName(N));
    fw::TField* Id = T.FieldByName("ID");
    fw::TField* Betrag = T.FieldByName("Betrag");
    fw::TField* Tage = T.FieldByName("Tage");
    fw::TField* Gebucht = T.FieldByName("Gebucht");
    while (!T.Eof()) {
      benchmark::DoNotOptimize(Id->AsInteger());
      for (fw::TField* F : Texts) benchmark::DoNotOptimize(F->AsString());
      benchmark::DoNotOptimize(Betrag->AsFloat());
      benchmark::DoNotOptimize(Tage->AsInteger());
      for (fw::TField* F : Dates) benchmark::DoNotOptimize(F->AsDateTime());
      benchmark::DoNotOptimize(Gebucht->AsBoolean());
      T.Next();
    }
    State.PauseTiming();
    T.Close();
    State.ResumeTiming();
  }
  State.counters["rows"] = kRows;
}
BENCHMARK(BM_AdoOpenAndReadFields)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
