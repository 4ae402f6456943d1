// What every benchmark here shares: a reporter that keeps each result's
// time per iteration, every repetition of it, so that main() can print
// ratios of medians after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace nas::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override;
  // Seconds per iteration of the benchmark whose name begins `name`, the
  // median of its repetitions; 0 when it did not run.
  double seconds(const std::string &name) const;

 private:
  std::map<std::string, std::vector<double>> seconds_;  // one entry a repetition
};

// Runs the benchmarks selected on the command line with `reporter`.
void run_benchmarks(int argc, char **argv, RatioReporter &reporter);

// Prints "<what>: <ratio>x (target <op> <target>x) ok/MISSED".
void print_ratio(const char *what, double ratio, const char *op, double target);

}  // namespace nas::bench
