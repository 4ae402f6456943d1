// The access lookups on a file system that stamps changes in whole seconds
// (ext2, ext3, ext4 with 128-byte inodes): a second rewrite of the same size
// within the second of the first leaves inode, size and times as they were.
// This program defines its own stat, which gives every file the times such
// a file system would (no nanoseconds). It is a program of its own so that
// no other test runs with it.
#include <kelvix/share_access.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "tests/support/sandbox_test.h"

extern "C" int stat(const char *path, struct stat *st) noexcept {
  const int rc = ::fstatat(AT_FDCWD, path, st, 0);
  if (rc == 0) st->st_atim.tv_nsec = st->st_mtim.tv_nsec = st->st_ctim.tv_nsec = 0;
  return rc;
}

namespace {

constexpr char kSmbConf[] = "/etc/config/smb.conf";

// The sandbox's accounts: alice 500, bob 501 (in staff 101), carol 502.
constexpr char kShares[] =
    "[global]\nworkgroup = W\n"
    "[docs]\ncomment = d\nread list = @staff\n"
    "[media]\ncomment = m\nread list = alice\nwrite list = alice\n";

class WholeSecondStamps : public nas::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    write(kSmbConf, kShares);
  }
  // Rewrites `logical` in place with `text`, which has its size.
  void rewrite_in_place(const char *logical, const std::string &text) const {
    FILE *f = std::fopen(host(logical).c_str(), "r+");
    ASSERT_NE(f, nullptr) << logical;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size()) << logical;
    ASSERT_EQ(std::fclose(f), 0) << logical;
  }
  // The second of the last change of `logical` (on the real clock).
  time_t change_second(const char *logical) const {
    struct stat st {};
    return ::fstatat(AT_FDCWD, host(logical).c_str(), &st, 0) == 0 ? st.st_ctim.tv_sec : -1;
  }
};

struct timespec now() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

TEST_F(WholeSecondStamps, RewriteWithinTheSecondOfTheLastChangeIsSeen) {
  struct Row {
    const char *what, *file, *from, *to, *user, *share;
    int before, after;
  };
  const Row rows[] = {
      {"smb.conf", kSmbConf, "write list = alice", "write list = carol", "alice", "media", 2, 1},
      {"group file", "/etc/group", "staff:x:101:bob", "staff:x:101:dan", "bob", "docs", 1, 0},
  };
  for (const Row &row : rows) {
    const std::string first = read(row.file);
    std::string second = first;
    const auto at = second.find(row.from);
    ASSERT_NE(at, std::string::npos) << row.what;
    second.replace(at, std::strlen(row.from), row.to);
    // Both writes fall in one second of the file system's clock; a try
    // that crosses into the next is made again.
    bool one_second = false;
    for (int attempt = 0; attempt < 3 && !one_second; ++attempt) {
      // Early in a second, past the lag of the kernel's coarse clock.
      std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 - now().tv_nsec + 20'000'000));
      rewrite_in_place(row.file, first);
      const time_t first_change = change_second(row.file);
      // Past the tick of a file system with a fine clock.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      const int before = Get_NAS_User_Security_For_Share(row.user, row.share);
      rewrite_in_place(row.file, second);
      const int after = Get_NAS_User_Security_For_Share(row.user, row.share);
      one_second = change_second(row.file) == first_change;
      if (!one_second) continue;
      EXPECT_EQ(before, row.before) << row.what;
      EXPECT_EQ(after, row.after) << row.what;
    }
    EXPECT_TRUE(one_second) << row.what;
  }
}

}  // namespace
