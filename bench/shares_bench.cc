// The share reader and writer against their floors and peers, on generated
// smb.conf files (shares x names in each of read list, write list and valid
// users), all in one run:
//   fgets          reading the file line by line into a 204,800-byte buffer
//   read           SMB_Get_Share_Info + SMB_Free_Share_Info
//   copy           read, write to a temporary, fsync, rename over the file
//   durable        copy, then fsync of the folder
//   floor          durable, then the flash-save command: the least that
//                  any write can cost, whatever it renders
//   rewrite        what smb_write_info does before its flash save: lock,
//                  list lines rendered from the file's own chain, atomic
//                  durable replacement (folder fsync included)
//   write          all of smb_write_info: the rewrite, then the flash-save
//                  command (the sandbox's recording stand-in, a shell
//                  script, started through the command runner)
//   testparm       testparm -s FILE, a process
//   configparser   Python's configparser reading the file, timed inside
//                  one Python process
// Each time is the median of its repetitions; ratios are printed at the
// end. Run: build/bench/shares_bench (files go under $TMPDIR, default /tmp,
// whose file system decides the fsync costs).
#include <kelvix/share_record.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "frame/paths.h"
#include "frame/runner.h"
#include "shares/share_writer.h"
#include "tests/support/smb_conf_gen.h"
#include "tools/sandbox/sandbox.h"

extern char **environ;

namespace {

struct Case {
  std::string label;  // "5000x10"
  std::string root;
  std::string conf;   // host path of smb.conf
  std::string copy;   // host path the copy floor renames over
};

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

int spawn_wait(const std::vector<std::string> &argv, bool quiet) {
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

void use_root(const Case &c) { setenv("KELVIX_NAS_ROOT", c.root.c_str(), 1); }

void bm_fgets(benchmark::State &state, const Case *c) {
  static char line[204800];
  for (auto _ : state) {
    FILE *f = std::fopen(c->conf.c_str(), "re");
    if (f == nullptr) return state.SkipWithError("fopen failed");
    long n = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) ++n;
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
}

void bm_read(benchmark::State &state, const Case *c) {
  use_root(*c);
  for (auto _ : state) {
    SMB_SHARE_RECORD *chain = SMB_Get_Share_Info();
    if (chain == nullptr) return state.SkipWithError("SMB_Get_Share_Info failed");
    benchmark::DoNotOptimize(chain);
    SMB_Free_Share_Info(chain);
  }
}

void bm_copy(benchmark::State &state, const Case *c) {
  for (auto _ : state)
    if (!nas::bench::copy_fsync_rename(c->conf, c->copy, false)) return state.SkipWithError("copy failed");
}

void bm_durable(benchmark::State &state, const Case *c) {
  for (auto _ : state)
    if (!nas::bench::copy_fsync_rename(c->conf, c->copy, true)) return state.SkipWithError("copy failed");
}

// The least that any smb_write_info can cost: the file replaced durably,
// then the flash-save command it must run and wait for, started as
// smb_write_info starts it.
void bm_floor(benchmark::State &state, const Case *c) {
  use_root(*c);
  for (auto _ : state) {
    if (!nas::bench::copy_fsync_rename(c->conf, c->copy, true)) return state.SkipWithError("copy failed");
    if (nas::frame::run_tool(nas::paths::kInitDisk, {"update_flash_config"}) != 0)
      return state.SkipWithError("flash save failed");
  }
}

void bm_write(benchmark::State &state, const Case *c) {
  use_root(*c);
  SMB_SHARE_RECORD *chain = SMB_Get_Share_Info();
  if (chain == nullptr) return state.SkipWithError("SMB_Get_Share_Info failed");
  for (auto _ : state)
    if (smb_write_info(chain) != 0) state.SkipWithError("smb_write_info failed");
  SMB_Free_Share_Info(chain);
}

void bm_rewrite(benchmark::State &state, const Case *c) {
  use_root(*c);
  SMB_SHARE_RECORD *chain = SMB_Get_Share_Info();
  if (chain == nullptr) return state.SkipWithError("SMB_Get_Share_Info failed");
  for (auto _ : state)
    if (!nas::shares::replace_share_lists(chain).is_ok()) state.SkipWithError("rewrite failed");
  SMB_Free_Share_Info(chain);
}

void bm_testparm(benchmark::State &state, const Case *c) {
  for (auto _ : state)
    if (spawn_wait({"testparm", "-s", "--suppress-prompt", c->conf}, true) != 0) state.SkipWithError("testparm failed");
}

// Python reports the mean of its own timed parses; process start is not
// counted against it.
void bm_configparser(benchmark::State &state, const Case *c) {
  const std::string out = c->root + "/configparser.txt";
  const std::string script =
      "import configparser, sys, time\n"
      "runs = 5\n"
      "t = time.perf_counter()\n"
      "for _ in range(runs):\n"
      "    p = configparser.RawConfigParser(delimiters=('=',), strict=False, interpolation=None)\n"
      "    if not p.read(sys.argv[1]): sys.exit('cannot read ' + sys.argv[1])\n"
      "open(sys.argv[2], 'w').write(str((time.perf_counter() - t) / runs))\n";
  for (auto _ : state) {
    if (spawn_wait({"python3", "-c", script, c->conf, out}, true) != 0) {
      state.SkipWithError("python3 failed");
      break;
    }
    state.SetIterationTime(std::stod(slurp(out)));
  }
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  const std::pair<int, int> shapes[] = {{64, 20}, {1000, 50}, {5000, 10}, {16, 4000}};
  const std::string base = std::filesystem::temp_directory_path() / ("kelvix-shares-bench-" + std::to_string(getpid()));
  std::vector<Case> cases;
  for (auto [shares, names] : shapes) {
    Case c;
    c.label = std::to_string(shares) + "x" + std::to_string(names);
    c.root = base + "/" + c.label;
    if (!nas::sandbox::lay_out(c.root).is_ok()) {
      std::fprintf(stderr, "cannot lay out %s\n", c.root.c_str());
      return 1;
    }
    c.conf = c.root + "/etc/config/smb.conf";
    c.copy = c.root + "/etc/config/copy.conf";
    std::ofstream(c.conf, std::ios::binary) << nas::testing::generate_smb_conf({shares, names, false});
    std::ofstream(c.copy, std::ios::binary) << slurp(c.conf);
    cases.push_back(std::move(c));
  }
  for (const Case &c : cases) {
    const Case *p = &c;
    auto add = [&](const char *what, void (*fn)(benchmark::State &, const Case *)) -> benchmark::internal::Benchmark * {
      return benchmark::RegisterBenchmark((std::string(what) + "/" + c.label).c_str(), fn, p)
          ->Unit(benchmark::kMillisecond);
    };
    using Fn = void (*)(benchmark::State &, const Case *);
    const std::pair<const char *, Fn> timed[] = {{"fgets", bm_fgets},       {"read", bm_read},
                                                 {"copy", bm_copy},         {"durable", bm_durable},
                                                 {"floor", bm_floor},       {"rewrite", bm_rewrite},
                                                 {"write", bm_write}};
    for (const auto &[what, fn] : timed) add(what, fn)->Repetitions(5)->ReportAggregatesOnly(true);
    add("testparm", bm_testparm)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
    add("configparser", bm_configparser)->UseManualTime()->Iterations(1);
  }
  nas::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-8s %8s %8s %6s %8s %6s %6s %8s %6s %8s %6s %9s %7s %7s %9s %7s\n", "file", "fgets", "read",
              "/fgets", "copy", "dur.", "floor", "rewrite", "/copy", "write", "/copy", "testparm", "tp/read", "tp/wr",
              "cfgparse", "cp/read");
  for (const Case &c : cases) {
    auto ms = [&](const char *what) { return 1e3 * reporter.seconds(std::string(what) + "/" + c.label); };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    const double fgets = ms("fgets"), read = ms("read"), copy = ms("copy"), durable = ms("durable"),
                 floor = ms("floor"), rewrite = ms("rewrite"), write = ms("write"), tp = ms("testparm"),
                 cp = ms("configparser");
    std::printf("%-8s %8.3f %8.3f %6.2f %8.3f %6.2f %6.2f %8.3f %6.2f %8.3f %6.2f %9.1f %7.1f %7.1f %9.1f %7.1f\n",
                c.label.c_str(), fgets, read, ratio(read, fgets), copy, ratio(durable, copy), ratio(floor, copy),
                rewrite, ratio(rewrite, copy), write, ratio(write, copy), tp, ratio(tp, read), ratio(tp, write), cp,
                ratio(cp, read));
  }
  std::printf("(times in ms; dur. and floor as ratios to copy) targets: read/fgets <= 6 on 5000x10 and <= 10 on "
              "1000x50 and 16x4000; rewrite or write /copy <= 2; testparm/read and testparm/write >= 10\n"
              "a floor above 2 is a write target that no writer can meet on this machine\n");
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  benchmark::Shutdown();
  return 0;
}
