// FindKey on a table of 100,000 rows, inside the open result and through SetRange, beside a direct
// indexed SELECT through the layer; the change log of a record with 60,000 characters of history
// beside appending the same text to a string, and the trimming at growing log lengths.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "data/NVXSqlText.h"
#include "data/NVXTable.h"
#include "data/NVXWriteBack.h"
#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/DateTime.h"
#include "framework/core/Text.h"
#include "tests/support/TestDatabases.h"

using namespace NVXQuery;

namespace {

constexpr int kRows = 100000;

// One database for the whole run: T (NR indexed, NAME, ORT) with kRows rows.
nvx_test::TTempJetDatabase& Database() {
  static nvx_test::TTempJetDatabase* Db = [] {
    auto* D = new nvx_test::TTempJetDatabase("bench.mdb");
    D->Exec("CREATE TABLE T (NR INTEGER PRIMARY KEY, NAME VARCHAR(40), ORT VARCHAR(40))");
    D->Exec("BEGIN");
    for (int I = 1; I <= kRows; ++I)
      D->ExecWith("INSERT INTO T (NR, NAME, ORT) VALUES (?, ?, ?)",
                  {fw::Variant(static_cast<long long>(I)), fw::Variant("Name " + fw::IntToStr(I)), fw::Variant("Ort")});
    D->Exec("COMMIT");
    return D;
  }();
  return *Db;
}

// Keys spread over the table, the same sequence for every benchmark.
long long KeyAt(long long I) { return 1 + (I * 7919) % kRows; }

void BM_Baseline_IndexedSelect(benchmark::State& State) {
  auto& Db = Database();
  fw::TADOConnection Conn(nullptr);
  Conn.SetConnectionString(Db.ConnectionString());
  fw::TADOCommand Cmd(nullptr);
  Cmd.SetConnection(&Conn);
  long long I = 0;
  for (auto _ : State) {
    Cmd.SetCommandText("SELECT * FROM T WHERE NR=" + fw::IntToStr(KeyAt(I++)));
    auto R = Cmd.Execute();
    benchmark::DoNotOptimize(R->Fields(1));
  }
}
BENCHMARK(BM_Baseline_IndexedSelect);

void BM_FindKey_ThroughSetRange(benchmark::State& State) {
  auto& Db = Database();
  TNVXTable T(nullptr);
  T.Name = "Bench";
  T.SetConnectionString(Db.ConnectionString());
  T.SetTableName("T");
  T.SetIndexFieldNames("NR");
  T.NVXOpenByRange = true;
  T.SetActive(true);
  long long I = 0;
  for (auto _ : State) {
    const long long K = KeyAt(I++);
    if (!T.FindKey({TArg::Int64(K)})) State.SkipWithError("not found");
    benchmark::DoNotOptimize(T.Fields[1]->AsString());
  }
}
BENCHMARK(BM_FindKey_ThroughSetRange);

void BM_FindKey_InsideOpenResult(benchmark::State& State) {
  auto& Db = Database();
  TNVXTable T(nullptr);
  T.Name = "Bench";
  T.SetConnectionString(Db.ConnectionString());
  T.SetTableName("T");
  T.SetIndexFieldNames("NR");
  T.SetActive(true);
  if (T.RecordCount() != kRows) State.SkipWithError("table not complete");
  long long I = 0;
  for (auto _ : State) {
    const long long K = KeyAt(I++);
    if (!T.FindKey({TArg::Int64(K)}, true)) State.SkipWithError("not found");
    benchmark::DoNotOptimize(T.Fields[1]->AsString());
  }
}
BENCHMARK(BM_FindKey_InsideOpenResult)->Unit(benchmark::kMicrosecond);

// A history of Length characters: a creation entry and change entries of about 80 characters.
std::string History(std::size_t Length) {
  std::string L = "08:00:00 create by U on P#~#";
  int N = 0;
  while (L.size() < Length)
    L += "\r\n01.01.2013 10:00:00 change by Meier on PC7 Kasse#@#ORT:Bonn->K\xF6ln" + fw::IntToStr(N++) + ";#@@#";
  return L.substr(0, Length);
}

std::vector<TChangeLogValue> OneChange() {
  return {{"ORT", false, false, "Bonn", "Aachen"}, {"NAME", false, false, "a", "a"}};
}

void BM_Baseline_AppendToString(benchmark::State& State) {
  const std::string Log = History(60000);
  const fw::TDateTime Now = fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 0);
  const std::string Entry = ChangeLogChangeHeader(Now) + "ORT:Bonn->Aachen;#@@#";
  for (auto _ : State) {
    std::string Text = Log;
    Text += Entry;
    benchmark::DoNotOptimize(Text);
  }
}
BENCHMARK(BM_Baseline_AppendToString);

void BM_ChangeLog_60000(benchmark::State& State) {
  const std::string Log = History(60000);
  const fw::TDateTime Now = fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 0);
  const auto Fields = OneChange();
  for (auto _ : State) {
    std::string Text;
    ComposeChangeLog(false, Log, Fields, false, Now, Text);
    benchmark::DoNotOptimize(Text);
  }
}
BENCHMARK(BM_ChangeLog_60000);

// The trimming of a log of N characters whose details must almost all go.
void BM_TrimChangeLog(benchmark::State& State) {
  const std::string Log = History(static_cast<std::size_t>(State.range(0)));
  const fw::TDateTime Now = fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 0);
  for (auto _ : State) benchmark::DoNotOptimize(TrimChangeLog(Log, Now));
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_TrimChangeLog)->RangeMultiplier(2)->Range(65536, 1 << 20)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
