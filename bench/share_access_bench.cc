// Access lookups on a sandbox of 4,096 users and 64 shares, with every
// file read again on each call (forced) and with what was read kept
// between calls (target: at least 50x more lookups per second).
//
//   build/bench/share_access_bench
#include <kelvix/share_access.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/bench_sandbox.h"
#include "bench/bench_support.h"
#include "frame/atomic_file.h"
#include "shares/access_snapshot.h"

namespace {

constexpr int kUsers = 4096;
constexpr int kShares = 64;
constexpr int kGroups = 32;

nas::bench::BenchSandbox *g_sandbox = nullptr;

void write(const std::string &logical, const std::string &text) {
  if (!nas::frame::write_file_atomically(g_sandbox->host(logical), text).is_ok()) std::abort();
}

void build_sandbox() {
  static nas::bench::BenchSandbox sandbox;
  g_sandbox = &sandbox;
  std::string passwd = "admin:x:0:0:administrator:/share/homes/admin:/bin/sh\n";
  for (int u = 0; u < kUsers; ++u)
    passwd += "user" + std::to_string(u) + ":x:" + std::to_string(1000 + u) + ":100:User:/share/homes/user" +
              std::to_string(u) + ":/bin/sh\n";
  std::string group = "administrators:x:0:admin\neveryone:x:100:admin\n";
  for (int g = 0; g < kGroups; ++g) {
    group += "team" + std::to_string(g) + ":x:" + std::to_string(2000 + g) + ":";
    for (int u = g; u < kUsers; u += kGroups * 4) group += (u == g ? "" : ",") + ("user" + std::to_string(u));
    group += "\n";
  }
  std::string smb = "[global]\nworkgroup = WORKGROUP\nsecurity = user\n";
  for (int s = 0; s < kShares; ++s) {
    const std::string n = std::to_string(s);
    smb += "[share" + n + "]\ncomment = folder " + n + "\npath = /share/CACHEDEV1_DATA/share" + n +
           "\nbrowsable = yes\npublic = yes\n";
    smb += "invalid users = \"user" + std::to_string(s * 7) + "\"\n";
    smb += "read list = @\"team" + std::to_string(s % kGroups) + "\",\"user" + std::to_string(s * 3) + "\"\n";
    smb += "write list = \"user" + std::to_string(s) + "\",@\"team" + std::to_string((s + 1) % kGroups) + "\"\n";
    smb += "valid users = root\ninherit permissions = yes\n";
  }
  write("/etc/passwd", passwd);
  write("/etc/group", group);
  write("/etc/config/smb.conf", smb);
  std::printf("sandbox: %d users (%zu bytes), %d groups, %d shares (%zu bytes of smb.conf)\n", kUsers,
              passwd.size(), kGroups, kShares, smb.size());
}

// The pairs come from a fixed scatter of the user and share numbers, so
// that the short forced run and the long kept run sample the same spread of
// users and shares, not the first few of each.
void lookups(benchmark::State &state, bool reuse) {
  nas::shares::set_access_reuse(reuse);
  std::vector<std::string> users, shares;
  for (int u = 0; u < kUsers; ++u) users.push_back("user" + std::to_string(u));
  for (int s = 0; s < kShares; ++s) shares.push_back("share" + std::to_string(s));
  // A sandbox that was not read answers 0 for everyone, as fast as ever:
  // first a pair whose grant is known (user1 is in share1's write list).
  if (Get_NAS_User_Security_For_Share("user1", "share1") != 2) return state.SkipWithError("the sandbox was not read");
  std::uint64_t i = 0;
  for (auto _ : state) {
    const std::uint64_t scatter = i++ * 0x9E3779B97F4A7C15ull;
    const int level = Get_NAS_User_Security_For_Share(users[(scatter >> 20) % kUsers].c_str(),
                                                      shares[(scatter >> 40) % kShares].c_str());
    if (level < 0) {
      state.SkipWithError("lookup failed");
      break;
    }
    benchmark::DoNotOptimize(level);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  nas::shares::set_access_reuse(true);
}

void BM_LookupRereadForced(benchmark::State &state) { lookups(state, false); }
void BM_LookupRereadAvoided(benchmark::State &state) { lookups(state, true); }

BENCHMARK(BM_LookupRereadForced)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LookupRereadAvoided)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  build_sandbox();
  nas::bench::RatioReporter reporter;
  nas::bench::run_benchmarks(argc, argv, reporter);
  const double forced = reporter.seconds("BM_LookupRereadForced");
  const double avoided = reporter.seconds("BM_LookupRereadAvoided");
  if (forced > 0 && avoided > 0) {
    std::printf("lookups per second: re-read forced %.0f, avoided %.0f\n", 1 / forced, 1 / avoided);
    nas::bench::print_ratio("lookups per second, re-read avoided / forced", forced / avoided, ">=", 50);
  }
  return 0;
}
