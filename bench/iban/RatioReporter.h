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
  std::map<std::string, double> Ns;
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs)
      if (R.run_type == Run::RT_Iteration && R.iterations > 0) Ns[R.benchmark_name()] = R.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(Runs);
  }
};

}  // namespace nvx_bench
