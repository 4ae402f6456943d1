// Creating the 1,001st share against its floor: one copy + fsync + rename
// of that smb.conf (target: at most 2x).
//
//   build/bench/share_create_bench [--benchmark_min_time=2]
//   KELVIX_BENCH_DIR=/some/disk build/bench/share_create_bench
#include <kelvix/share.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_sandbox.h"
#include "bench/bench_support.h"
#include "frame/atomic_file.h"
#include "frame/paths.h"
#include "frame/runner.h"
#include "frame/unique_fd.h"
#include "shares/share_create.h"
#include "shares/share_section.h"

namespace {

using nas::bench::BenchSandbox;

constexpr int kShares = 1000;

BenchSandbox *g_sandbox = nullptr;
std::string g_smb_conf;  // the 1,000-share file

NAS_SHARE_CREATE_INFO share_info(const std::string &name) {
  static const char reads[][NAS_SHARE_USER_SIZE] = {"bob", "@staff"};
  static const char writes[][NAS_SHARE_USER_SIZE] = {"alice"};
  NAS_SHARE_CREATE_INFO info{};
  std::snprintf(info.name, sizeof info.name, "%s", name.c_str());
  std::snprintf(info.path, sizeof info.path, "/share/CACHEDEV1_DATA/%s", name.c_str());
  std::snprintf(info.comment, sizeof info.comment, "folder %s", name.c_str());
  info.read_count = 2;
  info.read_names = reads;
  info.write_count = 1;
  info.write_names = writes;
  return info;
}

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void build_sandbox() {
  static BenchSandbox sandbox;
  g_sandbox = &sandbox;
  std::string text = slurp(sandbox.host("/etc/config/smb.conf"));
  nas::shares::SectionFacts facts;
  facts.mangled_names = "no";
  for (int i = 0; i < kShares; ++i) {
    auto share = nas::shares::new_share_from_record(share_info("share" + std::to_string(i)));
    auto section = nas::shares::appended_section("", share->name, nas::shares::share_section_keys(*share, facts));
    text += *section;
  }
  g_smb_conf = text;
  if (!nas::frame::write_file_atomically(sandbox.host("/etc/config/smb.conf"), text).is_ok()) std::abort();
  std::printf("smb.conf with %d shares: %zu bytes\n", kShares, text.size());
}

// Undoes a creation, outside the measure. The file system is synced at the
// end, so that the next creation's first fsync does not also commit the
// journal entries of this undo (the removed file and folder).
void restore() {
  if (!nas::frame::write_file_atomically(g_sandbox->host("/etc/config/smb.conf"), g_smb_conf).is_ok())
    std::abort();
  ::unlink(g_sandbox->host("/etc/config/enc_migrate.conf").c_str());
  ::rmdir(g_sandbox->host("/share/CACHEDEV1_DATA/share1000").c_str());
  nas::UniqueFd root(::open(g_sandbox->root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root || ::syncfs(root.get()) != 0) std::abort();
}

// Arg 1: the sandbox's service scripts are there, so FTP_Create_Conf runs
// the FTP reload script (a shell); arg 0: they are not (the platform's
// stand-in then only traces), which leaves the library's own work.
void BM_Create1001stShare(benchmark::State &state) {
  const NAS_SHARE_CREATE_INFO info = share_info("share1000");
  const std::string script = g_sandbox->host("/etc/init.d/ftp.sh");
  const bool scripts = state.range(0) == 1;
  if (!scripts) ::rename(script.c_str(), (script + ".off").c_str());
  for (auto _ : state) {
    state.PauseTiming();
    restore();
    state.ResumeTiming();
    if (Create_NAS_Share(&info) != 0) state.SkipWithError("create failed");
  }
  if (!scripts) ::rename((script + ".off").c_str(), script.c_str());
}

// The floor: read the file, write a copy, fsync it, rename it over.
void BM_CopyFsyncRename(benchmark::State &state) {
  const std::string path = g_sandbox->host("/etc/config/smb.conf");
  for (auto _ : state)
    if (!nas::bench::copy_fsync_rename(path, path, false)) state.SkipWithError("copy failed");
}

// The least that any creation can cost: the share's folder made, smb.conf
// replaced, the share's new enc_migrate.conf entry written, both durably
// (one folder fsync), then the FTP reload script that creation must run
// and wait for, started as creation starts it. (No lock, and smb.conf is
// not even read for the names it holds.) Each run starts from the state a
// creation starts from.
void BM_CreationFloor(benchmark::State &state) {
  const std::string path = g_sandbox->host("/etc/config/smb.conf");
  const std::string migrate = g_sandbox->host("/etc/config/enc_migrate.conf");
  const std::string folder = g_sandbox->host("/share/CACHEDEV1_DATA/share1000");
  for (auto _ : state) {
    state.PauseTiming();
    restore();
    state.ResumeTiming();
    if (::mkdir(folder.c_str(), 0777) != 0 || !nas::bench::copy_fsync_rename(path, path, false) ||
        !nas::frame::write_file_atomically(migrate, "[share1000]\nenc_migrate_type = 0\n").is_ok() ||
        nas::frame::run_tool(nas::paths::kFtpScript, {"reload"}) != 0)
      state.SkipWithError("floor failed");
  }
}

// The FTP reload script alone, started as creation starts it: the part of
// the floor above that no file work can make smaller.
void BM_FtpReloadScript(benchmark::State &state) {
  for (auto _ : state)
    if (nas::frame::run_tool(nas::paths::kFtpScript, {"reload"}) != 0) state.SkipWithError("script failed");
}

// The frame's atomic rewrite of the same file (adds the folder's fsync).
void BM_AtomicRewrite(benchmark::State &state) {
  const std::string path = g_sandbox->host("/etc/config/smb.conf");
  for (auto _ : state)
    if (!nas::frame::write_file_atomically(path, g_smb_conf).is_ok()) state.SkipWithError("write failed");
}

BENCHMARK(BM_Create1001stShare)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFsyncRename)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreationFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FtpReloadScript)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AtomicRewrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  build_sandbox();
  nas::bench::RatioReporter reporter;
  nas::bench::run_benchmarks(argc, argv, reporter);
  const double with_scripts = reporter.seconds("BM_Create1001stShare/1");
  const double library = reporter.seconds("BM_Create1001stShare/0");
  const double floor = reporter.seconds("BM_CopyFsyncRename");
  const double atomic = reporter.seconds("BM_AtomicRewrite");
  const double least = reporter.seconds("BM_CreationFloor");
  const double script = reporter.seconds("BM_FtpReloadScript");
  nas::bench::print_ratio("create 1,001st share (FTP reload script runs) / copy+fsync+rename", with_scripts / floor,
                          "<=", 2);
  nas::bench::print_ratio("create 1,001st share (no service script) / copy+fsync+rename", library / floor, "<=", 2);
  std::printf("%-64s %8.2fx%s\n", "least any creation with the FTP reload script can cost / copy", least / floor,
              least / floor > 2 ? "  (above 2: a target no creation can meet here)" : "");
  std::printf("%-64s %8.2fx\n", "the FTP reload script alone / copy", script / floor);
  nas::bench::print_ratio("create 1,001st share (no service script) / atomic rewrite", library / atomic, "<=", 2);
  return 0;
}
