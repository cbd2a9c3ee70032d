// Locate on 100,000 records in memory: repeated searches on the same fields through the search
// index, beside the same searches with the index switched off (the plain scan, the baseline) in the
// same run. The key sequence is the same for both. Also a search after every post (the index is
// stale each time, so it is never built) beside the scan, to show that pattern costs no more.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "framework/core/Text.h"
#include "framework/db/MemDataSet.h"

namespace {

constexpr int kRows = 100000;

std::unique_ptr<fw::TMemDataSet> MakeRecords(bool Indexed) {
  auto D = std::make_unique<fw::TMemDataSet>(nullptr);
  D->AddField("NR", fw::ftInteger);
  D->AddField("NAME", fw::ftString, 40);
  D->AddField("ORT", fw::ftString, 40);
  for (int I = 1; I <= kRows; ++I)
    D->AddRow({fw::Variant(static_cast<long long>(I)), fw::Variant("Name " + fw::IntToStr(I)), fw::Variant("Ort")});
  D->IndexedSearch = Indexed;
  D->Open();
  return D;
}

// Keys spread over the records.
long long KeyAt(long long I) { return 1 + (I * 7919) % kRows; }

// A text key on the integer field, case-insensitive, as the table component's FindKey searches.
void SearchByNumber(benchmark::State& State, bool Indexed) {
  auto D = MakeRecords(Indexed);
  long long I = 0;
  for (auto _ : State) {
    if (!D->Locate("NR", fw::Variant(fw::IntToStr(KeyAt(I++))), fw::TLocateOptions{fw::loCaseInsensitive}))
      State.SkipWithError("not found");
  }
  State.counters["index_bytes_per_row"] = static_cast<double>(D->SearchIndexBytes()) / kRows;
}

void SearchByName(benchmark::State& State, bool Indexed) {
  auto D = MakeRecords(Indexed);
  long long I = 0;
  for (auto _ : State) {
    if (!D->Locate("NAME", fw::Variant("NAME " + fw::IntToStr(KeyAt(I++))), fw::TLocateOptions{fw::loCaseInsensitive}))
      State.SkipWithError("not found");
  }
}

// Edit, post, then one search: every search meets changed records.
void SearchAfterEachPost(benchmark::State& State, bool Indexed) {
  auto D = MakeRecords(Indexed);
  long long I = 0;
  for (auto _ : State) {
    D->Edit();
    D->FieldByName("ORT")->SetAsString("Ort " + fw::IntToStr(I));
    D->Post();
    if (!D->Locate("NR", fw::Variant(KeyAt(I++)))) State.SkipWithError("not found");
  }
}

void BM_Baseline_ScanByNumber(benchmark::State& State) { SearchByNumber(State, false); }
void BM_Locate_IndexedByNumber(benchmark::State& State) { SearchByNumber(State, true); }
void BM_Baseline_ScanByName(benchmark::State& State) { SearchByName(State, false); }
void BM_Locate_IndexedByName(benchmark::State& State) { SearchByName(State, true); }
void BM_Baseline_ScanAfterEachPost(benchmark::State& State) { SearchAfterEachPost(State, false); }
void BM_Locate_AfterEachPost(benchmark::State& State) { SearchAfterEachPost(State, true); }

BENCHMARK(BM_Baseline_ScanByNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Locate_IndexedByNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_ScanByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Locate_IndexedByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_ScanAfterEachPost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Locate_AfterEachPost)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
