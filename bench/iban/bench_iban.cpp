// Speed of the IBAN checks and the computation. Each engine figure stands beside a baseline taken in
// the same run: a plain, allocation-free mod-97 loop over the same texts, and for the computation
// with 10,000-line rule files the computation without rule files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/iban/RatioReporter.h"
#include "framework/core/Os.h"
#include "iban/NVX_BIC.h"
#include "iban/NVX_IBAN.h"
#include "tests/support/TempFolder.h"

namespace {

struct TInput {
  std::string Account, BankCode;
};

// Valid IBANs of several countries, built once by the engine itself.
const std::vector<std::string>& Ibans() {
  static const std::vector<std::string> List = [] {
    std::vector<std::string> L;
    std::mt19937 Rng(1);
    const char* Countries[] = {"DE", "AT", "CH", "GB", "FR", "NL", "IT", "ES", "PL", "DK", "NO", "MT"};
    for (int I = 0; I < 256; ++I) {
      std::string Messages, Iban;
      const std::string Country = Countries[I % std::size(Countries)];
      NVX_IBAN::ComputeIban(Country, std::to_string(Rng() % 1000000000), std::to_string(10000000 + Rng() % 89999999),
                            Messages, Iban);
      L.push_back(Iban);
    }
    return L;
  }();
  return List;
}

const std::vector<std::string>& CreditorIds() {
  static const std::vector<std::string> List = [] {
    std::vector<std::string> L;
    std::mt19937 Rng(2);
    while (L.size() < 256) {
      std::string Id = "DE00ZZZ0" + std::to_string(1000000000 + Rng() % 999999999);
      for (int C = 2; C <= 98; ++C) {
        Id[2] = static_cast<char>('0' + C / 10);
        Id[3] = static_cast<char>('0' + C % 10);
        if (NVX_IBAN::CheckCreditorId(Id)) break;
      }
      L.push_back(Id);
    }
    return L;
  }();
  return List;
}

// The plain check: the text behind the first four characters, then those four, letters as two
// digits, remainder by 97; no allocation, no country table.
bool PlainMod97(const std::string& S, size_t From) {
  unsigned R = 0;
  auto Feed = [&R](unsigned char C) {
    if (C >= 'A' && C <= 'Z') {
      const unsigned V = C - 'A' + 10u;
      R = (R * 100 + V) % 97;
    } else {
      R = (R * 10 + (C - '0')) % 97;
    }
  };
  for (size_t I = From; I < S.size(); ++I) Feed(static_cast<unsigned char>(S[I]));
  for (size_t I = 0; I < 4 && I < S.size(); ++I) Feed(static_cast<unsigned char>(S[I]));
  return R == 1;
}

void BM_Mod97Baseline_Ibans(benchmark::State& State) {
  const auto& L = Ibans();
  size_t I = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(PlainMod97(L[I], 4));
    I = (I + 1) % L.size();
  }
}

void BM_CheckIban(benchmark::State& State) {
  const auto& L = Ibans();
  size_t I = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(NVX_IBAN::CheckIban(L[I]));
    I = (I + 1) % L.size();
  }
}

void BM_Mod97Baseline_CreditorIds(benchmark::State& State) {
  const auto& L = CreditorIds();
  size_t I = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(PlainMod97(L[I], 7));
    I = (I + 1) % L.size();
  }
}

void BM_CheckCreditorId(benchmark::State& State) {
  const auto& L = CreditorIds();
  size_t I = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(NVX_IBAN::CheckCreditorId(L[I]));
    I = (I + 1) % L.size();
  }
}

// German inputs: every fourth bank code has a bank-code rule, every fourth account an account rule,
// spread over the whole files; the others are searched in vain.
std::vector<TInput> Inputs() {
  std::vector<TInput> L;
  std::mt19937 Rng(3);
  for (int I = 0; I < 1024; ++I) {
    const int Row = static_cast<int>(Rng() % 10000);
    TInput In;
    In.BankCode = std::to_string((I % 4 == 0 ? 20000000 : 70000000) + Row * 3);
    In.Account = std::to_string((I % 4 == 1 ? 1000000000LL : 5000000000LL) + Row * 7);
    L.push_back(In);
  }
  return L;
}

void WriteRuleFiles(const std::string& Folder) {
  std::string Blz, Konten;
  for (int Row = 0; Row < 10000; ++Row) {
    Blz += std::to_string(20000000 + Row * 3) + ";" + std::to_string(30000000 + Row) + "\r\n";
    // The account rules are written for the bank code as the bank-code rules leave it (or unchanged).
    Konten += std::to_string(70000000 + Row * 3) + ";" + std::to_string(1000000000LL + Row * 7) + ";" +
              std::to_string(4000000000LL + Row) + "\r\n";
  }
  fw::WriteFileBytes(Folder + "DE_SONDERBLZ.csv", Blz);
  fw::WriteFileBytes(Folder + "DE_SONDERKONTEN.csv", Konten);
}

void RunCompute(benchmark::State& State, const std::string& Folder) {
  fw::SetProgramFolder(Folder);
  NVX_BIC::FreeRuleLists();
  const std::vector<TInput> L = Inputs();
  std::string Messages, Iban;
  size_t I = 0;
  for (auto _ : State) {
    NVX_IBAN::ComputeIban("DE", L[I].Account, L[I].BankCode, Messages, Iban);
    benchmark::DoNotOptimize(Iban.data());
    I = (I + 1) % L.size();
  }
  fw::SetProgramFolder("");
}

std::string EmptyFolder, RulesFolder;

void BM_ComputeIban_NoRuleFiles(benchmark::State& State) { RunCompute(State, EmptyFolder); }
void BM_ComputeIban_RuleFiles10000(benchmark::State& State) { RunCompute(State, RulesFolder); }

}  // namespace

BENCHMARK(BM_Mod97Baseline_Ibans);
BENCHMARK(BM_CheckIban);
BENCHMARK(BM_Mod97Baseline_CreditorIds);
BENCHMARK(BM_CheckCreditorId);
BENCHMARK(BM_ComputeIban_NoRuleFiles);
BENCHMARK(BM_ComputeIban_RuleFiles10000);

int main(int argc, char** argv) {
  const nvx_test::TTempFolder Empty, Rules;
  EmptyFolder = Empty.Path();
  RulesFolder = Rules.Path();
  WriteRuleFiles(RulesFolder);
  benchmark::Initialize(&argc, argv);
  nvx_bench::TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  auto Ratio = [&](const char* A, const char* B) {
    if (Reporter.Ns.count(A) && Reporter.Ns.count(B) && Reporter.Ns[B] > 0)
      std::printf("%-32s / %-32s = %.2f\n", A, B, Reporter.Ns[A] / Reporter.Ns[B]);
  };
  std::printf("\nVerh\xC3\xA4ltnisse (gleicher Lauf):\n");
  Ratio("BM_CheckIban", "BM_Mod97Baseline_Ibans");
  Ratio("BM_CheckCreditorId", "BM_Mod97Baseline_CreditorIds");
  Ratio("BM_ComputeIban_RuleFiles10000", "BM_ComputeIban_NoRuleFiles");
  Ratio("BM_ComputeIban_NoRuleFiles", "BM_Mod97Baseline_Ibans");
  std::error_code Ec;
  std::filesystem::remove_all(EmptyFolder, Ec);
  std::filesystem::remove_all(RulesFolder, Ec);
  benchmark::Shutdown();
  return 0;
}
