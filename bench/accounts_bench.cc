// Account lookups against their floor, one fgets pass over the file they
// read: a 4,096-user passwd and a 1,024-group group file, the wanted entry
// last. Prints each ratio after the run; the target is 2x.
#include <kelvix/accounts.h>
#include <kelvix/result.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"

namespace {

constexpr int kUsers = 4096;
constexpr int kGroups = 1024;
constexpr double kTarget = 2.0;

std::string user_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "user%04d", i);
  return name;
}

std::string group_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "group%04d", i);
  return name;
}

// The appliance root of the run, removed at exit.
class Root {
 public:
  Root() {
    const char *base = std::getenv("KELVIX_BENCH_DIR");
    std::string dir = std::string(base ? base : "/tmp") + "/kelvix-accounts-bench-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    dir_ = dir;
    std::filesystem::create_directories(dir_ + "/etc");
    std::ofstream passwd(dir_ + "/etc/passwd");
    for (int i = 0; i < kUsers; ++i)
      passwd << user_name(i) << ":x:" << 1000 + i << ':' << 100 + i % kGroups << ":User " << i
             << ":/share/homes/" << user_name(i) << ":/bin/sh\n";
    // Each group lists four users; the last also lists the last user, last.
    std::ofstream group(dir_ + "/etc/group");
    for (int i = 0; i < kGroups; ++i) {
      group << group_name(i) << ":x:" << 100 + i << ':';
      for (int m = 0; m < 4; ++m) group << (m ? "," : "") << user_name((i * 4 + m) % (kUsers - 1));
      if (i == kGroups - 1) group << ',' << user_name(kUsers - 1);
      group << '\n';
    }
    ::setenv("KELVIX_NAS_ROOT", dir_.c_str(), 1);
  }
  ~Root() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string host(const char *logical) const { return dir_ + logical; }

 private:
  std::string dir_;
};

Root *g_root = nullptr;

void fgets_pass(benchmark::State &state, const char *logical) {
  const std::string path = g_root->host(logical);
  for (auto _ : state) {
    std::FILE *f = std::fopen(path.c_str(), "re");
    if (f == nullptr) {
      state.SkipWithError("cannot open");
      return;
    }
    char line[4096];
    int lines = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) ++lines;
    std::fclose(f);
    benchmark::DoNotOptimize(lines);
  }
}

void BM_FloorFgetsPasswd(benchmark::State &state) { fgets_pass(state, "/etc/passwd"); }
void BM_FloorFgetsGroup(benchmark::State &state) { fgets_pass(state, "/etc/group"); }

void BM_ExactSystemUserNameOfLastUser(benchmark::State &state) {
  const std::string asked = "USER" + user_name(kUsers - 1).substr(4);
  char name[NAS_USER_NAME_MAX + 1];
  for (auto _ : state) {
    std::memcpy(name, asked.c_str(), asked.size() + 1);
    if (Get_Exact_System_User_Name(name) != NAS_OK) {
      state.SkipWithError("not found");
      return;
    }
    benchmark::DoNotOptimize(name);
  }
}

void BM_UserBelongsToGroupListedLast(benchmark::State &state) {
  const std::string user = user_name(kUsers - 1);
  const std::string group = group_name(kGroups - 1);
  for (auto _ : state) {
    if (User_Belongs_To_Group(user.c_str(), group.c_str()) != 1) {
      state.SkipWithError("not a member");
      return;
    }
  }
}

// Membership by primary group only (the next-to-last user, whose group
// does not list it): the group file for the member list, passwd for the
// user's gid, the group file again for that gid's name. Its floor is one
// pass over each file.
void BM_UserBelongsToPrimaryGroupOnly(benchmark::State &state) {
  const std::string user = user_name(kUsers - 2);
  const std::string group = group_name((kUsers - 2) % kGroups);
  for (auto _ : state) {
    if (User_Belongs_To_Group(user.c_str(), group.c_str()) != 1) {
      state.SkipWithError("not a member");
      return;
    }
  }
}

BENCHMARK(BM_FloorFgetsPasswd);
BENCHMARK(BM_ExactSystemUserNameOfLastUser);
BENCHMARK(BM_FloorFgetsGroup);
BENCHMARK(BM_UserBelongsToGroupListedLast);
BENCHMARK(BM_UserBelongsToPrimaryGroupOnly);

}  // namespace

int main(int argc, char **argv) {
  Root root;
  g_root = &root;
  nas::bench::RatioReporter reporter;
  nas::bench::run_benchmarks(argc, argv, reporter);
  const double passwd = reporter.seconds("BM_FloorFgetsPasswd");
  const double group = reporter.seconds("BM_FloorFgetsGroup");
  std::printf("\nratios against one fgets pass (%d users, %d groups):\n", kUsers, kGroups);
  nas::bench::print_ratio("Get_Exact_System_User_Name, last user / passwd pass",
                          reporter.seconds("BM_ExactSystemUserNameOfLastUser") / passwd, "<=", kTarget);
  nas::bench::print_ratio("User_Belongs_To_Group, member listed last / group pass",
                          reporter.seconds("BM_UserBelongsToGroupListedLast") / group, "<=", kTarget);
  nas::bench::print_ratio("User_Belongs_To_Group, primary group only / passwd+group",
                          reporter.seconds("BM_UserBelongsToPrimaryGroupOnly") / (passwd + group), "<=", kTarget);
  return 0;
}
