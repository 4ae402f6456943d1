// What every benchmark here shares: a reporter that keeps each result's
// time per iteration, the median of its repetitions, so that main() can
// print ratios after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace nas::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override;
  // Seconds per iteration of the benchmark registered as `name` (with its
  // arguments: "BM_Create/1"): the median of its repetitions, or its one
  // run; 0 when it did not run or failed.
  double seconds(const std::string &name) const;

 private:
  std::map<std::string, double> seconds_;
};

// Runs the benchmarks selected on the command line with `reporter`.
void run_benchmarks(int argc, char **argv, RatioReporter &reporter);

// The floor of every rewrite measured here: reads `from`, writes it to
// `to` + ".tmp", fsyncs that, renames it over `to`, and, when
// `folder_sync`, fsyncs the folder as every durable replacement must.
// False on any failure.
bool copy_fsync_rename(const std::string &from, const std::string &to, bool folder_sync);

// Prints "<what>: <ratio>x (target <op> <target>x) ok/MISSED", or "not
// measured" when a time the ratio needs is missing (a ratio that is not a
// positive finite number).
void print_ratio(const char *what, double ratio, const char *op, double target);

}  // namespace nas::bench
