// Eight processes create fifty shares each at once: every section arrives
// whole and Samba's testparm accepts the file.
#include <kelvix/share.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>
#include <set>
#include <string>

#include "frame/ini.h"
#include "tests/support/sandbox_test.h"

namespace {

// The product of these two constants is the literal 400 expected at the end, so a change to either
// must reach that check too.
constexpr int kProcesses = 8;
constexpr int kSharesEach = 50;

class ShareConcurrency : public nas::testing::SandboxTest {};

TEST_F(ShareConcurrency, EightWritersFourHundredWholeSections) {
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must end in _exit, or it would fall through into the parent's loop, fork children
    // of its own and run the checks below.
    if (pid == 0) {
      int failures = 0;
      for (int s = 0; s < kSharesEach; ++s) {
        NAS_SHARE_CREATE_INFO info{};
        // The process number keeps names distinct across writers, for example p3_s7, so no
        // creation collides with another's share.
        std::snprintf(info.name, sizeof info.name, "p%d_s%d", p, s);
        std::snprintf(info.path, sizeof info.path, "/share/CACHEDEV1_DATA/p%d_s%d", p, s);
        std::snprintf(info.comment, sizeof info.comment, "writer %d share %d", p, s);
        if (Create_NAS_Share(&info) != 0) ++failures;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Reaping every child first means that the file is read only after the last write.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  const std::string text = read("/etc/config/smb.conf");
  std::map<std::string, std::vector<std::string>> keys;
  // Keys are kept in file order with repeats, so a doubled or interleaved section shows up in the
  // count or at its ends.
  nas::conf::visit(text, [&](const nas::conf::Entry &e) {
    if (!e.is_header) keys[std::string(e.section)].emplace_back(e.key);
  });
  int shares = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int s = 0; s < kSharesEach; ++s) {
      const std::string name = "p" + std::to_string(p) + "_s" + std::to_string(s);
      const auto it = keys.find(name);
      ASSERT_NE(it, keys.end()) << name;
      EXPECT_EQ(it->second.front(), "comment") << name;
      EXPECT_EQ(it->second.back(), "mangled names") << name;
      EXPECT_EQ(it->second.size(), 22u) << name;
      // The map would merge two sections of one name, so the raw text is searched from both ends.
      // The closing bracket keeps p1_s1 from matching p1_s10.
      EXPECT_EQ(text.find("[" + name + "]"), text.rfind("[" + name + "]")) << name;
      ++shares;
    }
  EXPECT_EQ(shares, 400);

  // The skip comes last, so the checks above have run even without Samba's tool.
  if (::access("/usr/bin/testparm", X_OK) != 0) GTEST_SKIP() << "testparm is not installed";
  // With -s, testparm does not wait for a key press before it prints the settings.
  const std::string cmd = "testparm -s " + host("/etc/config/smb.conf") + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
