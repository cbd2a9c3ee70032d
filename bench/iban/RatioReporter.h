#pragma once
// The console output of the benchmarks, collecting the time per iteration of each one, so that
// main can print the ratios of one run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace nvx_bench {

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Ns;  // real (or manual) time per iteration, in the benchmark's unit
  std::map<std::string, std::map<std::string, double>> Counters;  // as reported
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs)
      if (R.run_type == Run::RT_Iteration && R.iterations > 0) {
        Ns[R.benchmark_name()] = R.GetAdjustedRealTime();
        for (const auto& [Name, C] : R.counters) Counters[R.benchmark_name()][Name] = C.value;
      }
    ConsoleReporter::ReportRuns(Runs);
  }
};

}  // namespace nvx_bench
