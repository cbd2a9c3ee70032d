// Speed of the SEPA XML writer and of EscapeXmlText, each beside a baseline measured in the same
// run that only appends the same number of bytes of fixed text to a string. The paired benchmarks
// run both alternately and give the ratio in the counter "Verhaeltnis" (writer to baseline,
// 100,000 records to 10,000 records). The writer's arguments are the number of records, the kind
// of document and the format (2009: pain.001.002.03/pain.008.002.02, 2019:
// pain.001.001.09/pain.008.001.08), and for BM_WriteSepaXml and BM_AppendBaseline how the records
// spread over blocks (TSpread).
//
// Run alternately, the baseline starts right after the writer has written its tens of megabytes
// and takes longer than alone, which makes "Verhaeltnis" of the writer against the baseline look
// better than it is; the time of BM_WriteSepaXml over that of BM_AppendBaseline with the same
// arguments is the writer's ratio to quote.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "sepa/nvx_SEPA.h"

namespace {

using nvx_SEPA::TNVX_SEPA;
using nvx_SEPA::TSEPA;

const char* const kNames[] = {"M\xFCller, J\xFCrgen",
                              "Schr\xF6"
                              "der & S\xF6hne GmbH",
                              "B\xE4"
                              "ckerei Wei\xDF",
                              "Caf\xE9 am Markt",
                              "Anna-Lena O'Brien",
                              "Stadtwerke K\xF6ln AG",
                              "Dr. Hans-Peter Gro\xDF",
                              "Zahnarztpraxis Meier"};
const char* const kIbans[] = {"DE02120300000000202051", "DE02500105170137075030", "DE02100100100006820101",
                              "DE89370400440532013000"};
const char* const kBics[] = {"BYLADEM1001", "INGDDEFFXXX", "PBNKDEFF", "COBADEFFXXX"};
const char* const kSequenceTypes[] = {"FRST", "RCUR", "OOFF", "FNAL"};

nvx_SEPA::TSepaFormat FormatOf(int64_t Year) {
  return Year == 2019 ? nvx_SEPA::TSepaFormat::Pain2019 : nvx_SEPA::TSepaFormat::Pain2009;
}

const char* const kSenders[] = {"F\xF6rderverein Tennis e.V.", "Stadtkasse K\xF6ln", "Kirchengemeinde St. Anna",
                                "Musikschule am Dom"};

// How the records of a component spread over blocks: one block; four dates times four sequence
// types; or four dates times four senders that every record names itself, as sepatool reads them.
enum TSpread : int64_t { kOneBlock = 0, kDatesAndTypes = 1, kDatesAndSenders = 2 };

// A component holding N typical records spread as Spread says (sixteen blocks when spread,
// neighbours always apart).
std::unique_ptr<TNVX_SEPA> MakeComponent(int N, int64_t Year = 2009, int64_t Spread = kOneBlock) {
  const bool Mixed = Spread != kOneBlock;
  auto S = std::make_unique<TNVX_SEPA>(nullptr);
  S->Format = FormatOf(Year);
  S->CheckSchema = false;  // the writer alone; sepa_schema_bench measures the check
  S->Kontoinhaber = "M\xFCller & S\xF6hne GmbH, K\xF6ln";
  S->IBAN = "DE89370400440532013000";
  S->BIC = "COBADEFFXXX";
  S->MessageID = "Zahlung M\xE4rz 2014";
  S->GlaeubigerID = "DE98ZZZ09999999999";
  for (int I = 0; I < N; ++I) {
    auto* R = fw::Create<TSEPA>(S.get());
    R->Name = kNames[I % 8];
    R->IBAN = kIbans[I % 4];
    R->BIC = kBics[I % 4];
    R->Referenz = "RE-2014-" + std::to_string(100000 + I);
    R->Mandat = "MANDAT-" + std::to_string(I);
    R->AmendmentIndicator = "false";
    R->lArt = "RCUR";
    R->Verwendungszweck = " Rechnung " + std::to_string(I) + " vom 07.03.2014 Kunde " + std::to_string(4711 + I);
    R->Betrag = 10.005 + I * 0.37;
    R->Termin = fw::EncodeDate(2014, 3, 10) + (Mixed ? I % 4 : 0);
    if (Spread == kDatesAndTypes) R->lArt = kSequenceTypes[(I / 4) % 4];
    if (Spread == kDatesAndSenders) {
      R->Name2 = kSenders[(I / 4) % 4];
      R->IBAN2 = kIbans[(I / 4) % 4];
      R->BIC2 = kBics[(I / 4) % 4];
    }
    R->MandatDatum = fw::EncodeDate(2013, 1, 2);
    S->AddPayment(R);
  }
  return S;
}

// Builds a string of Bytes bytes from a fixed line of typical length, reserving first as the
// writer does.
void AppendFixed(std::string& Out, size_t Bytes) {
  static const std::string Line = "       <EndToEndId>RE-2014-1</EndToEndId>\r\n";
  Out.clear();
  Out.reserve(Bytes);
  while (Out.size() + Line.size() <= Bytes) Out += Line;
  Out.append(Line, 0, Bytes - Out.size());
}

void BM_WriteSepaXml(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const int Kind = static_cast<int>(State.range(1));
  auto S = MakeComponent(N, State.range(2), State.range(3));
  std::string Xml;
  for (auto _ : State) {
    S->WriteSepaXml(Kind, Xml);
    benchmark::DoNotOptimize(Xml.data());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Xml.size()));
}
BENCHMARK(BM_WriteSepaXml)
    ->ArgsProduct({{10000, 100000}, {0, 10}, {2009, 2019}, {kOneBlock}})
    ->ArgsProduct({{100000}, {10}, {2009, 2019}, {kDatesAndTypes}})
    ->ArgsProduct({{100000}, {0, 10}, {2009, 2019}, {kDatesAndSenders}})
    ->Unit(benchmark::kMillisecond);

void BM_AppendBaseline(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const int Kind = static_cast<int>(State.range(1));
  std::string Xml;
  {
    auto S = MakeComponent(N, State.range(2), State.range(3));
    S->WriteSepaXml(Kind, Xml);
  }
  const size_t Bytes = Xml.size();
  std::string Out;
  for (auto _ : State) {
    AppendFixed(Out, Bytes);
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes));
}
BENCHMARK(BM_AppendBaseline)
    ->ArgsProduct({{10000, 100000}, {0, 10}, {2009, 2019}, {kOneBlock}})
    ->ArgsProduct({{100000}, {10}, {2009, 2019}, {kDatesAndTypes}})
    ->ArgsProduct({{100000}, {0, 10}, {2009, 2019}, {kDatesAndSenders}})
    ->Unit(benchmark::kMillisecond);

void BM_EscapeXmlText(benchmark::State& State) {
  size_t Bytes = 0;
  for (auto _ : State) {
    Bytes = 0;
    for (const char* Name : kNames) {
      std::string E = nvx_SEPA::EscapeXmlText(Name, false);
      Bytes += E.size();
      benchmark::DoNotOptimize(E.data());
    }
  }
  State.counters["Bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(BM_EscapeXmlText);

void BM_EscapeBaseline(benchmark::State& State) {
  // The same names' escaped lengths, appended as fixed text to a fresh string each.
  std::vector<size_t> Lengths;
  for (const char* Name : kNames) Lengths.push_back(nvx_SEPA::EscapeXmlText(Name, false).size());
  static const std::string Fixed(64, 'x');
  for (auto _ : State) {
    for (size_t L : Lengths) {
      std::string E;
      E.reserve(L + 8);
      E.append(Fixed, 0, L);
      benchmark::DoNotOptimize(E.data());
    }
  }
}
BENCHMARK(BM_EscapeBaseline);

// The writer and its baseline alternately in each iteration, so that both see the same load of
// the machine; the counter "Verhaeltnis" is the writer's time over the baseline's.
void BM_WriterToBaseline(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const int Kind = static_cast<int>(State.range(1));
  auto S = MakeComponent(N, State.range(2));
  std::string Xml, Out;
  S->WriteSepaXml(Kind, Xml);
  const size_t Bytes = Xml.size();
  double Writer = 0, Baseline = 0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    S->WriteSepaXml(Kind, Xml);
    benchmark::DoNotOptimize(Xml.data());
    auto T1 = std::chrono::steady_clock::now();
    AppendFixed(Out, Bytes);
    benchmark::DoNotOptimize(Out.data());
    auto T2 = std::chrono::steady_clock::now();
    Writer += std::chrono::duration<double>(T1 - T0).count();
    Baseline += std::chrono::duration<double>(T2 - T1).count();
  }
  State.counters["Verhaeltnis"] = Writer / Baseline;
}
BENCHMARK(BM_WriterToBaseline)->ArgsProduct({{10000, 100000}, {0, 10}, {2009, 2019}})->Unit(benchmark::kMillisecond);

// The writer on records of sixteen blocks against the baseline, alternately. Arguments: records,
// format, kind, TSpread.
void BM_MixedBlocksToBaseline(benchmark::State& State) {
  auto S = MakeComponent(static_cast<int>(State.range(0)), State.range(1), State.range(3));
  const int Kind = static_cast<int>(State.range(2));
  std::string Xml, Out;
  S->WriteSepaXml(Kind, Xml);
  const size_t Bytes = Xml.size();
  double Writer = 0, Baseline = 0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    S->WriteSepaXml(Kind, Xml);
    benchmark::DoNotOptimize(Xml.data());
    auto T1 = std::chrono::steady_clock::now();
    AppendFixed(Out, Bytes);
    benchmark::DoNotOptimize(Out.data());
    auto T2 = std::chrono::steady_clock::now();
    Writer += std::chrono::duration<double>(T1 - T0).count();
    Baseline += std::chrono::duration<double>(T2 - T1).count();
  }
  State.counters["Verhaeltnis"] = Writer / Baseline;
}
BENCHMARK(BM_MixedBlocksToBaseline)
    ->ArgsProduct({{10000, 100000}, {2009, 2019}, {10}, {kDatesAndTypes}})
    ->ArgsProduct({{10000, 100000}, {2009, 2019}, {0, 10}, {kDatesAndSenders}})
    ->Unit(benchmark::kMillisecond);

// 100,000 records against 10,000, alternately; "Verhaeltnis" is the growth of the time.
void BM_WriterGrowth(benchmark::State& State) {
  const int Kind = static_cast<int>(State.range(0));
  auto Small = MakeComponent(10000, State.range(1));
  auto Large = MakeComponent(100000, State.range(1));
  std::string XmlSmall, XmlLarge;
  Small->WriteSepaXml(Kind, XmlSmall);
  Large->WriteSepaXml(Kind, XmlLarge);
  double TSmall = 0, TLarge = 0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    Small->WriteSepaXml(Kind, XmlSmall);
    benchmark::DoNotOptimize(XmlSmall.data());
    auto T1 = std::chrono::steady_clock::now();
    Large->WriteSepaXml(Kind, XmlLarge);
    benchmark::DoNotOptimize(XmlLarge.data());
    auto T2 = std::chrono::steady_clock::now();
    TSmall += std::chrono::duration<double>(T1 - T0).count();
    TLarge += std::chrono::duration<double>(T2 - T1).count();
  }
  State.counters["Verhaeltnis"] = TLarge / TSmall;
}
BENCHMARK(BM_WriterGrowth)->ArgsProduct({{0, 10}, {2009, 2019}})->Unit(benchmark::kMillisecond);

// EscapeXmlText on the typical names against appending as many bytes of fixed text, alternately.
void BM_EscapeToBaseline(benchmark::State& State) {
  std::vector<size_t> Lengths;
  for (const char* Name : kNames) Lengths.push_back(nvx_SEPA::EscapeXmlText(Name, false).size());
  static const std::string Fixed(64, 'x');
  double Escape = 0, Baseline = 0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    for (int Round = 0; Round < 100; ++Round)
      for (const char* Name : kNames) {
        std::string E = nvx_SEPA::EscapeXmlText(Name, false);
        benchmark::DoNotOptimize(E.data());
      }
    auto T1 = std::chrono::steady_clock::now();
    for (int Round = 0; Round < 100; ++Round)
      for (size_t L : Lengths) {
        std::string E;
        E.reserve(L + 8);
        E.append(Fixed, 0, L);
        benchmark::DoNotOptimize(E.data());
      }
    auto T2 = std::chrono::steady_clock::now();
    Escape += std::chrono::duration<double>(T1 - T0).count();
    Baseline += std::chrono::duration<double>(T2 - T1).count();
  }
  State.counters["Verhaeltnis"] = Escape / Baseline;
}
BENCHMARK(BM_EscapeToBaseline);

}  // namespace

BENCHMARK_MAIN();
