// A share removed while another caller creates it again. This program
// defines its own flock, which runs the armed step when the armed thread
// is about to lock enc_migrate.conf: the creation comes in at that moment
// on every run, not by luck of timing. It is a program of its own so that
// no other test runs with it.
#include <kelvix/share.h>

#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "frame/ini.h"
#include "tests/support/sandbox_test.h"

namespace {

std::atomic<pid_t> g_armed_thread{0};  // 0: nothing armed
std::function<void()> g_armed_step;    // touched by the armed thread only

bool locks_migrate_file(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 && std::string_view(buf, static_cast<std::size_t>(n)).ends_with("/enc_migrate.conf.lckfile");
}

}  // namespace

extern "C" int flock(int fd, int op) noexcept {
  if (g_armed_thread.load() == static_cast<pid_t>(::syscall(SYS_gettid)) && (op & LOCK_EX) != 0 &&
      locks_migrate_file(fd)) {
    g_armed_thread = 0;
    g_armed_step();
  }
  return static_cast<int>(::syscall(SYS_flock, fd, op));
}

namespace {

constexpr char kVolume[] = "/share/CACHEDEV1_DATA";

class ShareRemoveRace : public nas::testing::SandboxTest {
 protected:
  static NAS_SHARE_CREATE_INFO info(const std::string &name) {
    NAS_SHARE_CREATE_INFO i{};
    std::snprintf(i.name, sizeof i.name, "%s", name.c_str());
    std::snprintf(i.path, sizeof i.path, "%s/%s", kVolume, name.c_str());
    std::strcpy(i.comment, "team files");
    return i;
  }
  // The sections of `logical` that have a key.
  bool has_section(const char *logical, const std::string &name) const {
    bool found = false;
    nas::conf::visit(read(logical), [&](const nas::conf::Entry &e) {
      if (!e.is_header && e.section == name) found = true;
    });
    return found;
  }
};

// The creation that comes in once the removal has rewritten smb.conf gives
// a share with its whole entry: the removal never takes away the entry of
// the share made after it.
TEST_F(ShareRemoveRace, CreationRightAfterTheRemovalKeepsItsEntry) {
  const NAS_SHARE_CREATE_INFO docs = info("docs");
  ASSERT_EQ(Create_NAS_Share(&docs), 0);
  ASSERT_TRUE(has_section("/etc/config/enc_migrate.conf", "docs"));

  std::atomic<int> created{1};
  std::atomic<bool> done{false};
  std::thread creator;
  g_armed_step = [&] {
    creator = std::thread([&] {
      created = Create_NAS_Share(&docs);
      done = true;
    });
    // Long enough for the creation to finish unless it waits for the removal.
    for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  g_armed_thread = static_cast<pid_t>(::syscall(SYS_gettid));
  EXPECT_EQ(Remove_NAS_Share("docs"), 0);
  if (creator.joinable()) creator.join();
  ASSERT_EQ(g_armed_thread.exchange(0), 0) << "the removal never locked enc_migrate.conf";
  EXPECT_EQ(created.load(), 0);

  EXPECT_TRUE(has_section("/etc/config/smb.conf", "docs"));
  EXPECT_TRUE(has_section("/etc/config/enc_migrate.conf", "docs")) << read("/etc/config/enc_migrate.conf");
}

}  // namespace
