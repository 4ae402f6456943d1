// The share writer and the configuration-file service write one smb.conf at
// the same time, in separate processes: neither loses the other's changes.
#include <kelvix/conf.h>
#include <kelvix/share_record.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shares/user_list.h"
#include "tests/shares/share_fixture.h"

namespace {

using nas::testing::entries;
using nas::testing::find_record;

constexpr int kShares = 4;
constexpr int kListRounds = 60;
constexpr int kConfWriters = 4;
constexpr int kKeysEach = 100;

std::string user(int n) { return "user" + std::to_string(n); }
std::string key(int writer, int n) { return "kelvix test " + std::to_string(writer) + "." + std::to_string(n); }

// One list writer: each round reads the chain, adds a user to the read list
// of share n % kShares and writes the chain back.
int list_writer() {
  for (int n = 0; n < kListRounds; ++n) {
    SMB_SHARE_RECORD *chain = SMB_Get_Share_Info();
    SMB_SHARE_RECORD *r = find_record(chain, "s" + std::to_string(n % kShares));
    const bool added = r != nullptr && nas::shares::add_user_to_list_tail(&r->read_list, user(n)).is_ok();
    const int rc = smb_write_info(chain);
    SMB_Free_Share_Info(chain);
    if (!added || rc != 0) return 1;
  }
  return 0;
}

// A key-by-key writer through the link, as share creation and access
// rights do: new keys in every share section and in [global].
int conf_writer(int w) {
  for (int n = 0; n < kKeysEach; ++n) {
    const std::string section = n % 5 == 4 ? "global" : "s" + std::to_string(n % kShares);
    if (Conf_Set_Field("/etc/smb.conf", section.c_str(), key(w, n).c_str(), std::to_string(n).c_str()) != 0)
      return 1;
  }
  return 0;
}

class ShareConcurrency : public nas::testing::ShareFileTest {};

TEST_F(ShareConcurrency, ListWriterAndConfWritersLoseNothingOfEachOther) {
  std::string text = "[global]\nworkgroup = W\n";
  for (int s = 0; s < kShares; ++s)
    text += "[s" + std::to_string(s) + "]\ncomment = c\npath = /share/s" + std::to_string(s) + "\nread list = \n";
  write_conf(text);

  std::vector<pid_t> children;
  auto spawn = [&](auto &&work) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(work());
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  };
  spawn(list_writer);
  for (int w = 0; w < kConfWriters; ++w) spawn([w] { return conf_writer(w); });
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid << " failed: " << status;
  }

  // Every key of every configuration writer is there with its value.
  for (int w = 0; w < kConfWriters; ++w) {
    for (int n = 0; n < kKeysEach; ++n) {
      const std::string section = n % 5 == 4 ? "global" : "s" + std::to_string(n % kShares);
      char value[16] = "";
      EXPECT_GE(Conf_Get_Field("/etc/smb.conf", section.c_str(), key(w, n).c_str(), value, sizeof value), 0)
          << key(w, n) << " lost";
      EXPECT_EQ(std::string(value), std::to_string(n)) << key(w, n);
    }
  }
  // Every user the list writer added is there, in order.
  auto chain = read_chain();
  for (int s = 0; s < kShares; ++s) {
    std::vector<std::string> expected;
    for (int n = s; n < kListRounds; n += kShares) expected.push_back(user(n));
    SMB_SHARE_RECORD *r = find_record(chain.get(), "s" + std::to_string(s));
    ASSERT_NE(r, nullptr) << s;
    EXPECT_EQ(entries(r->read_list), expected) << "share s" << s;
    EXPECT_STREQ(r->path, ("/share/s" + std::to_string(s)).c_str());
  }
}

}  // namespace
