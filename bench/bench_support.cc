#include "bench/bench_support.h"

#include <algorithm>
#include <cstdio>

namespace nas::bench {

void RatioReporter::ReportRuns(const std::vector<Run> &runs) {
  for (const Run &run : runs)
    if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
      seconds_[run.benchmark_name()].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
  ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::seconds(const std::string &name) const {
  for (const auto &[full, repetitions] : seconds_) {
    if (full.compare(0, name.size(), name) != 0) continue;
    std::vector<double> sorted = repetitions;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  return 0;
}

void run_benchmarks(int argc, char **argv, RatioReporter &reporter) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

void print_ratio(const char *what, double ratio, const char *op, double target) {
  const bool ok = op[0] == '<' ? ratio <= target : ratio >= target;
  std::printf("%-64s %8.2fx  (target %s %.0fx)  %s\n", what, ratio, op, target, ok ? "ok" : "MISSED");
}

}  // namespace nas::bench
