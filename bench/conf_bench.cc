// The configuration-file service against its floors, on generated smb.conf
// files: a get of a field in the last section against reading the file with
// fgets; a set of a new field in the middle section against copy + fsync +
// rename of the file; a full section walk. Prints the ratios at the end.
//
//   conf_bench [--dir DIR] [benchmark options]   runs the benchmarks (the
//                                                medians of 25 repetitions,
//                                                run in random order)
//   conf_bench --generate DIR                    only writes the files
//
// Files go to a fresh folder under DIR (default /tmp; its file system
// decides the fsync costs), which is the appliance root of the run.
#include <kelvix/conf.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

struct Shape {
  int shares;
  int names;  // names in each user list
  std::string tag() const { return std::to_string(shares) + "x" + std::to_string(names); }
  std::string file() const { return "/smb_" + tag() + ".conf"; }
  std::string last() const { return "share" + std::to_string(shares - 1); }
  std::string middle() const { return "share" + std::to_string(shares / 2); }
};

const Shape kShapes[] = {{64, 20}, {1000, 50}, {5000, 10}, {16, 4000}};

std::string g_root;

std::string host(const std::string &logical) { return g_root + logical; }

std::string user_list(int share, int names, const char *prefix) {
  std::string list;
  for (int i = 0; i < names; ++i) {
    if (i) list += ",";
    list += prefix + std::to_string((share * 7 + i) % 100000);
  }
  return list;
}

// An smb.conf as the share writers lay it out.
std::string generate(const Shape &shape) {
  std::string text =
      "[global]\nworkgroup = WORKGROUP\nserver string = Kelvix NAS\nsecurity = user\nmap to guest = Bad User\n";
  for (int s = 0; s < shape.shares; ++s) {
    const std::string name = "share" + std::to_string(s);
    text += "[" + name + "]\ncomment = Share " + std::to_string(s) + "\npath = /share/CACHEDEV1_DATA/" + name +
            "\nbrowsable = yes\noplocks = yes\nftp write only = no\nrecycle bin = yes\n"
            "recycle bin administrators only = no\npublic = yes\ninvalid users = \nread list = " +
            user_list(s, shape.names, "reader") + "\nwrite list = " + user_list(s, shape.names, "writer") +
            "\nvalid users = " + user_list(s, shape.names, "user") + "\ninherit permissions = yes\n";
  }
  return text;
}

bool write_files(const std::string &dir) {
  for (const Shape &shape : kShapes) {
    std::ofstream out(dir + shape.file(), std::ios::binary | std::ios::trunc);
    out << generate(shape);
    if (!out.flush()) return false;
  }
  return true;
}

void fail(benchmark::State &state, const char *what) { state.SkipWithError(what); }

void bm_get(benchmark::State &state, Shape shape) {
  char value[4096];
  const std::string file = shape.file();
  const std::string section = shape.last();
  for (auto _ : state) {
    if (Conf_Get_Field(file.c_str(), section.c_str(), "path", value, sizeof value) < 0) return fail(state, "get");
    benchmark::DoNotOptimize(value);
  }
}

void bm_fgets(benchmark::State &state, Shape shape) {
  static char line[204800];
  const std::string path = host(shape.file());
  for (auto _ : state) {
    std::FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return fail(state, "fopen");
    while (std::fgets(line, sizeof line, f) != nullptr) benchmark::DoNotOptimize(line);
    std::fclose(f);
  }
}

void bm_set(benchmark::State &state, Shape shape) {
  const std::string file = shape.file();
  const std::string section = shape.middle();
  for (auto _ : state) {
    if (Conf_Set_Field(file.c_str(), section.c_str(), "bench key", "a new value") != 0) return fail(state, "set");
    // Back to the same file for the next round, outside the measure.
    state.PauseTiming();
    const int rc = Conf_Remove_Field(file.c_str(), section.c_str(), "bench key");
    state.ResumeTiming();
    if (rc != 0) return fail(state, "remove");
  }
}

bool copy_fsync_rename(const std::string &path, bool sync_folder) {
  const std::string temp = path + ".floor";
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  static char buf[1 << 16];
  bool ok = true;
  for (ssize_t n; ok && (n = ::read(in, buf, sizeof buf)) > 0;) ok = ::write(out, buf, static_cast<size_t>(n)) == n;
  ok = ok && ::fsync(out) == 0;
  ::close(in);
  ok = ::close(out) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (ok && sync_folder) {
    const int dir = ::open(g_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

void bm_copy_fsync_rename(benchmark::State &state, Shape shape, bool sync_folder) {
  const std::string path = host(shape.file());
  for (auto _ : state)
    if (!copy_fsync_rename(path, sync_folder)) return fail(state, "copy");
}

void bm_enum(benchmark::State &state, Shape shape) {
  char name[256];
  const std::string file = shape.file();
  for (auto _ : state) {
    int n = 0;
    for (int rc = Conf_Enum_Section(file.c_str(), name, sizeof name); rc == 0;
         rc = Conf_Enum_Section(nullptr, name, sizeof name))
      ++n;
    if (n != shape.shares + 1) return fail(state, "enum");
  }
}

void print_ratios(const nas::bench::RatioReporter &reporter) {
  auto at = [&](const std::string &name) { return 1e6 * reporter.seconds(name); };
  std::printf("\n%-10s %10s %10s %7s   %10s %12s %8s %12s %8s   %10s %7s\n", "file", "get us", "fgets us",
              "get/fg", "set us", "copy+mv us", "set/copy", "+dirsync us", "set/+dir", "enum us", "enum/fg");
  for (const Shape &s : kShapes) {
    const std::string k = s.tag();
    const double get = at("get/" + k), fg = at("fgets/" + k), set = at("set/" + k);
    const double copy = at("copy_fsync_rename/" + k), copy_dir = at("copy_fsync_rename_dirsync/" + k);
    const double en = at("enum/" + k);
    std::printf("%-10s %10.1f %10.1f %7.2f   %10.1f %12.1f %8.2f %12.1f %8.2f   %10.1f %7.2f\n", k.c_str(), get,
                fg, fg > 0 ? get / fg : 0, set, copy, copy > 0 ? set / copy : 0, copy_dir,
                copy_dir > 0 ? set / copy_dir : 0, en, fg > 0 ? en / fg : 0);
  }
  std::printf("targets: get/fg <= 2, set/copy <= 1.5 (copy+mv: copy, fsync, rename; +dirsync: and fsync of the folder)\n");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) return write_files(argv[2]) ? 0 : 1;
  std::string base = "/tmp";
  // Fsync times drift from one moment to the next, with the load on the
  // device underneath: medians of repetitions, and the repetitions of all
  // benchmarks shuffled together, so that a set and its floor meet the
  // same moments of the device rather than one quiet and one busy stretch.
  char repetitions[] = "--benchmark_repetitions=25";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  char min_time[] = "--benchmark_min_time=0.1";
  std::vector<char *> args = {argv[0], repetitions, interleave, aggregates, min_time};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      base = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  std::string dir = base + "/kelvix-conf-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  g_root = dir;
  ::setenv("KELVIX_NAS_ROOT", g_root.c_str(), 1);
  if (!write_files(g_root)) {
    std::fprintf(stderr, "cannot write the files in %s\n", g_root.c_str());
    return 1;
  }

  for (const Shape &s : kShapes) {
    const std::string k = s.tag();
    benchmark::RegisterBenchmark(("get/" + k).c_str(), bm_get, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("fgets/" + k).c_str(), bm_fgets, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("set/" + k).c_str(), bm_set, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("copy_fsync_rename/" + k).c_str(), bm_copy_fsync_rename, s, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("copy_fsync_rename_dirsync/" + k).c_str(), bm_copy_fsync_rename, s, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("enum/" + k).c_str(), bm_enum, s)->Unit(benchmark::kMicrosecond);
  }
  nas::bench::RatioReporter reporter;
  nas::bench::run_benchmarks(static_cast<int>(args.size()), args.data(), reporter);
  print_ratios(reporter);

  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
  return 0;
}
