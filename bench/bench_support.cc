#include "bench/bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "frame/unique_fd.h"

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

bool copy_fsync_rename(const std::string &from, const std::string &to, bool folder_sync) {
  static std::vector<char> buf(1 << 16);
  const std::string temp = to + ".tmp";
  nas::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  nas::UniqueFd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  bool ok = in && out;
  for (ssize_t n; ok && (n = ::read(in.get(), buf.data(), buf.size())) > 0;)
    ok = ::write(out.get(), buf.data(), static_cast<std::size_t>(n)) == n;
  ok = ok && ::fsync(out.get()) == 0;
  ok = out.close() == 0 && ok;
  ok = ok && ::rename(temp.c_str(), to.c_str()) == 0;
  if (ok && folder_sync) {
    const std::size_t slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
    nas::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ok = dir && ::fsync(dir.get()) == 0;
  }
  return ok;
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
