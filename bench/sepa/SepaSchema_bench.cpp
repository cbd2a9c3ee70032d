// The schema check of a 2019 document against the writer that produced it, measured in the same
// run: "Verhaeltnis" is the check's time over the writer's for the same document (both run in
// turn in each iteration). The memory benchmark writes a document of 1,000,000 transactions and
// gives in "Speicher" the most heap the check takes (libxml2's, counted through its allocator
// hooks, with the compiled schema already there) over the document's size; "Dokument_MB" is that
// size.
#include <benchmark/benchmark.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/core/DateTime.h"
#include "sepa/SepaSchema.h"
#include "sepa/nvx_SEPA.h"

namespace {

using nvx_SEPA::TNVX_SEPA;
using nvx_SEPA::TSEPA;

const char* const kNames[] = {"M\xFCller, J\xFCrgen",
                              "B\xE4"
                              "ckerei Wei\xDF",
                              "Caf\xE9 am Markt", "Anna-Lena O'Brien"};
const char* const kIbans[] = {"DE02120300000000202051", "DE02500105170137075030", "DE89370400440532013000"};
const char* const kBics[] = {"BYLADEM1001", "INGDDEFFXXX", ""};

std::unique_ptr<TNVX_SEPA> MakeComponent(int N) {
  auto S = std::make_unique<TNVX_SEPA>(nullptr);
  S->Format = nvx_SEPA::TSepaFormat::Pain2019;
  S->CheckSchema = false;  // the writer and the check are measured apart
  S->Kontoinhaber = "M\xFCller & S\xF6hne GmbH, K\xF6ln";
  S->IBAN = "DE89370400440532013000";
  S->BIC = "COBADEFFXXX";
  S->MessageID = "Lauf-2027-01";
  S->GlaeubigerID = "DE98ZZZ09999999999";
  for (int I = 0; I < N; ++I) {
    auto* R = fw::Create<TSEPA>(S.get());
    R->Name = kNames[I % 4];
    R->IBAN = kIbans[I % 3];
    R->BIC = kBics[I % 3];
    R->Referenz = "RE-2027-" + std::to_string(100000 + I);
    R->Mandat = "MANDAT-" + std::to_string(I);
    R->AmendmentIndicator = "false";
    R->lArt = "RCUR";
    R->Verwendungszweck = " Rechnung " + std::to_string(I) + " vom 07.01.2027 Kunde " + std::to_string(4711 + I);
    R->Betrag = 10.005 + I * 0.37;
    R->Termin = fw::EncodeDate(2027, 1, 11 + I % 2);
    R->MandatDatum = fw::EncodeDate(2023, 1, 2);
    S->AddPayment(R);
  }
  return S;
}

const char* SchemaOf(int Kind) { return Kind == nvx_SEPA::skUeberweisung ? "pain.001.001.09" : "pain.008.001.08"; }

void BM_CheckToWriter(benchmark::State& State) {
  const int Kind = static_cast<int>(State.range(1));
  auto S = MakeComponent(static_cast<int>(State.range(0)));
  std::string Xml;
  S->WriteSepaXml(Kind, Xml);
  SepaSchema::CheckDocument(Xml, SchemaOf(Kind));  // compiles the schema outside the timing
  double Writer = 0, Check = 0;
  for (auto _ : State) {
    const auto T0 = std::chrono::steady_clock::now();
    S->WriteSepaXml(Kind, Xml);
    benchmark::DoNotOptimize(Xml.data());
    const auto T1 = std::chrono::steady_clock::now();
    SepaSchema::CheckDocument(Xml, SchemaOf(Kind));
    const auto T2 = std::chrono::steady_clock::now();
    Writer += std::chrono::duration<double>(T1 - T0).count();
    Check += std::chrono::duration<double>(T2 - T1).count();
  }
  State.counters["Verhaeltnis"] = Check / Writer;
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Xml.size()));
}
BENCHMARK(BM_CheckToWriter)->ArgsProduct({{10000, 100000}, {0, 10}})->Unit(benchmark::kMillisecond);

// The heap libxml2 holds, counted through its allocator hooks while Counting: now and the most
// since Peak was last set to Now.
bool Counting = false;
size_t Now = 0, Peak = 0;

void Took(void* P) {
  if (P == nullptr || !Counting) return;
  Now += malloc_usable_size(P);
  if (Now > Peak) Peak = Now;
}
void Gave(void* P) {
  if (P != nullptr && Counting) Now -= malloc_usable_size(P);
}
void* CountedMalloc(size_t N) {
  void* P = std::malloc(N);
  Took(P);
  return P;
}
void* CountedRealloc(void* Old, size_t N) {
  Gave(Old);
  void* P = std::realloc(Old, N);
  Took(P != nullptr ? P : Old);
  return P;
}
void CountedFree(void* P) {
  Gave(P);
  std::free(P);
}
char* CountedStrdup(const char* S) {
  char* P = strdup(S);
  Took(P);
  return P;
}
// Before libxml2 allocates anything.
const int kHooks = xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup);

void BM_CheckMemory(benchmark::State& State) {
  std::string Xml;
  {
    auto S = MakeComponent(1000000);
    S->WriteSepaXml(nvx_SEPA::skUeberweisung, Xml);
  }
  SepaSchema::CheckDocument(Xml, SchemaOf(nvx_SEPA::skUeberweisung));
  size_t Extra = 0;
  for (auto _ : State) {
    // Only what the check allocates and frees itself is counted.
    Now = Peak = 0;
    Counting = true;
    SepaSchema::CheckDocument(Xml, SchemaOf(nvx_SEPA::skUeberweisung));
    Counting = false;
    if (Peak > Extra) Extra = Peak;
  }
  State.counters["Speicher"] = static_cast<double>(Extra) / static_cast<double>(Xml.size());
  State.counters["Pruefung_kB"] = static_cast<double>(Extra) / 1e3;
  State.counters["Dokument_MB"] = static_cast<double>(Xml.size()) / 1e6;
}
BENCHMARK(BM_CheckMemory)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
