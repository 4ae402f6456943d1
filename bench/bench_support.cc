#include "bench/bench_support.h"

#include <cmath>
#include <cstdio>

namespace nas::bench {

namespace {

// The name the benchmark was registered under, with its arguments.
std::string registered_name(const benchmark::BenchmarkReporter::Run &run) {
  const auto &name = run.run_name;
  return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run> &runs) {
  for (const Run &run : runs) {
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
      seconds_[registered_name(run)] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::seconds(const std::string &name) const {
  const auto it = seconds_.find(name);
  return it == seconds_.end() ? 0 : it->second;
}

void run_benchmarks(int argc, char **argv, RatioReporter &reporter) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

void print_ratio(const char *what, double ratio, const char *op, double target) {
  if (!std::isfinite(ratio) || ratio <= 0) {
    std::printf("%-64s not measured\n", what);
    return;
  }
  const bool ok = op[0] == '<' ? ratio <= target : ratio >= target;
  std::printf("%-64s %8.2fx  (target %s %.0fx)  %s\n", what, ratio, op, target, ok ? "ok" : "MISSED");
}

}  // namespace nas::bench
