// Batched editing through a handle, and the whole-file user removals.
#include <kelvix/conf.h>
#include <kelvix/share_record.h>

#include <kelvix/share_access.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/file_lock.h"
#include "tests/shares/share_fixture.h"
#include "tools/sandbox/sandbox.h"

namespace {

using nas::testing::describe;
using Calls = std::vector<std::vector<std::string>>;

const std::vector<std::string> kFlashSave = {"/etc/init.d/init_disk.sh", "update_flash_config"};
const std::vector<std::string> kFtp = {"/etc/init.d/ftp.sh", "reload"};
const std::vector<std::string> kAfp = {"/etc/init.d/atalk.sh", "reload"};

class ShareEdit : public nas::testing::ShareFileTest {};

const std::string kTwoShares =
    "[global]\nworkgroup = W\n"
    "[docs]\ncomment = d\ninvalid users = \"alice\"\nread list = \"Alice\",\"alice\",\"bob\"\n"
    "write list = \"bob\",\"alice\"\nvalid users = \"root\",\"alice\",\"ALICE\"\nadmin users = \"alice\"\n"
    "[pub]\ncomment = p\nread list = \"alice\"\nwrite list = @\"staff\"\n";

TEST_F(ShareEdit, OpenFillsAnEmptySlotOnly) {
  write_conf(kTwoShares);
  SMB_SHARE_RECORD *slot = nullptr;
  ASSERT_EQ(Open_SMB(&slot), 0);
  ASSERT_NE(slot, nullptr);
  SMB_SHARE_RECORD *held = slot;
  EXPECT_EQ(Open_SMB(&slot), -1) << "slot in use";
  EXPECT_EQ(slot, held) << "slot unchanged";
  EXPECT_EQ(Open_SMB(nullptr), NAS_ERR_BAD_ARG);
  SMB_Free_Share_Info(slot);

  // No record: the slot stays empty and the call succeeds.
  write_conf("[global]\nworkgroup = W\n");
  slot = nullptr;
  EXPECT_EQ(Open_SMB(&slot), 0);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(ShareEdit, CloseWritesFreesAndRefreshesTheServices) {
  struct Case {
    const char *name;
    int refresh_ftp;
    Calls calls;
  };
  const Case cases[] = {
      {"FTP refreshed with flag 1", 1, {kFlashSave, kFtp, kAfp}},
      {"no FTP refresh with flag 0", 0, {kFlashSave, kAfp}},
      {"only 1 asks for the FTP refresh", 2, {kFlashSave, kAfp}},
  };
  for (const Case &c : cases) {
    write_conf(kTwoShares);
    write(nas::sandbox::kToolLog, "");
    SMB_SHARE_RECORD *slot = nullptr;
    ASSERT_EQ(Open_SMB(&slot), 0);
    ASSERT_EQ(Remove_User_Group_Ex(&slot, "\"BOB\""), 0);
    EXPECT_EQ(Close_And_Sync_SMB(&slot, c.refresh_ftp), 0) << c.name;
    EXPECT_EQ(slot, nullptr) << c.name;
    EXPECT_EQ(tool_calls(), c.calls) << c.name;
    EXPECT_EQ(conf().find("bob"), std::string::npos) << c.name;
  }
  // Samba is not installed in the sandbox: the refresh only leaves its trace.
  EXPECT_NE(read("/var/log/kelvix_nas/services.log").find("\tRefresh_Samba\tSamba not installed\t-\n"),
            std::string::npos);
}

TEST_F(ShareEdit, CloseOnAnEmptySlotChangesNothing) {
  write_conf(kTwoShares);
  SMB_SHARE_RECORD *slot = nullptr;
  EXPECT_EQ(Close_And_Sync_SMB(&slot, 1), -1);
  EXPECT_EQ(Close_And_Sync_SMB(nullptr, 1), NAS_ERR_BAD_ARG);
  EXPECT_TRUE(tool_calls().empty());
  EXPECT_EQ(conf(), kTwoShares);
}

TEST_F(ShareEdit, CloseReportsAWriteThatDidNotHappen) {
  write_conf(kTwoShares);
  SMB_SHARE_RECORD *slot = nullptr;
  ASSERT_EQ(Open_SMB(&slot), 0);
  ASSERT_EQ(::unlink(host(nas::testing::kConf).c_str()), 0);
  EXPECT_EQ(Close_And_Sync_SMB(&slot, 0), NAS_ERR_OPEN);
  EXPECT_EQ(slot, nullptr) << "the chain is freed all the same";
  EXPECT_EQ(tool_calls(), (Calls{kAfp}));
}

TEST_F(ShareEdit, RemoveUserGroupExRemovesTheFirstMatchOfEachListIgnoringCase) {
  write_conf(kTwoShares);
  SMB_SHARE_RECORD *slot = nullptr;
  ASSERT_EQ(Open_SMB(&slot), 0);
  EXPECT_EQ(Remove_User_Group_Ex(&slot, "\"alice\""), 0);
  EXPECT_EQ(describe(slot),
            "docs comment=d read_list=[alice|bob] write_list=[bob] valid_users=[root|ALICE] admin_users=[alice]\n"
            "pub comment=p write_list=[@staff]\n");
  EXPECT_EQ(conf(), kTwoShares) << "nothing written before Close_And_Sync_SMB";
  EXPECT_EQ(Remove_User_Group_Ex(nullptr, "x"), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Remove_User_Group_Ex(&slot, nullptr), NAS_ERR_BAD_ARG);
  SMB_Free_Share_Info(slot);
  SMB_SHARE_RECORD *empty = nullptr;
  EXPECT_EQ(Remove_User_Group_Ex(&empty, "alice"), 0);
}

TEST_F(ShareEdit, RemoveUserFromSectionIsExactAndLeavesTheAdminLists) {
  write_conf(kTwoShares);
  auto chain = read_chain();
  EXPECT_EQ(Remove_User_From_Section(chain.get(), "alice"), chain.get());
  EXPECT_EQ(describe(chain.get()),
            "docs comment=d read_list=[Alice|bob] write_list=[bob] valid_users=[root|ALICE] admin_users=[alice]\n"
            "pub comment=p write_list=[@staff]\n");
  EXPECT_EQ(Remove_User_From_Section(nullptr, "alice"), nullptr);

  EXPECT_EQ(Remove_User_From_Section_Ex("alice"), 0);
  EXPECT_EQ(conf(),
            "[global]\nworkgroup = W\n"
            "[docs]\ncomment = d\ninvalid users = \nread list = \"Alice\",\"bob\"\n"
            "write list = \"bob\"\nvalid users = \"root\",\"ALICE\"\nadmin users = \"alice\"\n"
            "[pub]\ncomment = p\nread list = \nwrite list = @\"staff\"\n");
  EXPECT_EQ(tool_calls(), (Calls{kFlashSave}));
  EXPECT_EQ(Remove_User_From_Section_Ex(nullptr), NAS_ERR_BAD_ARG);
}

TEST_F(ShareEdit, ResetKeepsOnlyGuestEveryoneAndAdminEntries) {
  write_conf(
      "[docs]\ncomment = d\ninvalid users = \"guest\",\"mallory\"\n"
      "read list = \"alice\",@\"everyone\",\"sysadmin\",\"Guest\"\n"
      "write list = @\"administrators\",\"bob\",\"admin\"\nvalid users = \"alice\",\"bob\"\n"
      "admin users = \"carol\"\n");
  EXPECT_EQ(SMB_Reset_User_Group(), 0);
  EXPECT_EQ(conf(),
            "[docs]\ncomment = d\ninvalid users = \"guest\"\n"
            "read list = @\"everyone\",\"sysadmin\"\n"
            "write list = @\"administrators\",\"admin\"\nvalid users = \"alice\",\"bob\"\n"
            "admin users = \"carol\"\n");
  EXPECT_EQ(tool_calls(), (Calls{kFlashSave}));
}

// [global]'s lists are every share's defaults: a reset of the shares'
// lists leaves them alone, whatever lines [global] holds.
TEST_F(ShareEdit, ResetLeavesTheListsOfGlobal) {
  const std::string global =
      "[global]\nworkgroup = W\ncomment = NAS\ninvalid users = \"mallory\"\nread list = \"carol\"\n";
  write_conf(global + "[docs]\ncomment = d\ninvalid users = \"mallory\"\n");
  EXPECT_EQ(SMB_Reset_User_Group(), 0);
  EXPECT_EQ(conf(), global + "[docs]\ncomment = d\ninvalid users = \n");
}

TEST_F(ShareEdit, ResetWritesNothingWithoutARecord) {
  const std::string text = "[global]\nworkgroup = W\n[nocomment]\nread list = alice ,bob\n";
  write_conf(text);
  EXPECT_EQ(SMB_Reset_User_Group(), 0);
  EXPECT_EQ(conf(), text);
  EXPECT_TRUE(tool_calls().empty());
}

// Without smb.conf nothing was reset: the reset says so, as the removal
// does, and creates no file.
TEST_F(ShareEdit, WholeFileEditsOfAMissingFileAreOpenErrors) {
  ASSERT_EQ(::unlink(host(nas::testing::kConf).c_str()), 0);
  EXPECT_EQ(SMB_Reset_User_Group(), NAS_ERR_OPEN);
  EXPECT_EQ(Remove_User_From_Section_Ex("alice"), NAS_ERR_OPEN);
  EXPECT_NE(::access(host(nas::testing::kConf).c_str(), F_OK), 0);
  EXPECT_TRUE(tool_calls().empty());
}

TEST_F(ShareEdit, WholeFileEditsKeepAChangeMadeWhileTheyWaitForTheLock) {
  struct Case {
    const char *name;
    int (*call)();
    const char *changed_read_list;  // of [pub], by the other writer
    const char *pub_after;
  };
  const Case cases[] = {
      {"Remove_User_From_Section_Ex", [] { return Remove_User_From_Section_Ex("alice"); }, "\"alice\",\"carol\"",
       "[pub]\ncomment = p\nread list = \"carol\"\nwrite list = @\"staff\"\n"},
      {"SMB_Reset_User_Group", [] { return SMB_Reset_User_Group(); }, "\"alice\",\"guest\"",
       "[pub]\ncomment = p\nread list = \"guest\"\nwrite list = \n"},
  };
  for (const Case &c : cases) {
    write_conf(kTwoShares);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0) << c.name;
    // Another writer holds the lock of the configuration file from before
    // the call until after its own change.
    const pid_t pid = ::fork();
    if (pid == 0) {
      auto lock = nas::frame::FileLock::acquire(host("/etc/smb.conf"), nas::frame::LockMode::kExclusive);
      const char locked = lock ? 1 : 0;
      if (::write(ready[1], &locked, 1) != 1 || !lock) ::_exit(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const int rc = Conf_Set_Field("/etc/smb.conf", "pub", "read list", c.changed_read_list);
      lock->release();
      ::_exit(rc == 0 ? 0 : 1);
    }
    ASSERT_GT(pid, 0) << c.name;
    ::close(ready[1]);
    char locked = 0;
    const bool started = ::read(ready[0], &locked, 1) == 1 && locked == 1;
    ::close(ready[0]);
    const int rc = started ? c.call() : -100;
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid) << c.name;
    ASSERT_TRUE(started) << c.name << ": the other writer did not get the lock";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": the other writer failed";
    EXPECT_EQ(rc, 0) << c.name;
    const std::string text = conf();
    EXPECT_EQ(text.substr(text.find("[pub]")), c.pub_after) << c.name << ": the other writer's change was lost";
  }
}

// The bytes of address space this process has mapped.
long mapped_bytes() {
  long pages = -1;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * ::sysconf(_SC_PAGESIZE);
}

// A whole-file edit, or a handle's open, that cannot read all of smb.conf
// for lack of memory writes nothing: a chain cut short would write its
// missing entries, and every list after the cut, away (an emptied valid
// users opens the share).
TEST_F(ShareEdit, WholeFileEditsShortOfMemoryWriteNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own mappings do not live under an address-space limit";
#endif
  // More list nodes than the arena keeps pooled from earlier chains, so
  // that the read must map new memory.
  std::string text = "[global]\nworkgroup = W\n[docs]\ncomment = d\nread list = ";
  char entry[32];
  for (int i = 0; i < 300000; ++i) {
    std::snprintf(entry, sizeof entry, "%s\"u%06d\"", i ? "," : "", i);
    text += entry;
  }
  text += "\nvalid users = \"root\",\"alice\"\n";
  struct Case {
    const char *name;
    int (*call)();
  };
  const Case cases[] = {
      {"Remove_User_From_Section_Ex", [] { return Remove_User_From_Section_Ex("u000001"); }},
      {"SMB_Reset_User_Group", [] { return SMB_Reset_User_Group(); }},
      {"Set_Share_Privilege", [] {
         char entry[] = "alice(w)";
         char *const entries[] = {entry};
         return Set_Share_Privilege("docs", entries, 1);
       }},
      // The memory comes back before the chain is written.
      {"Open_SMB, then Close_And_Sync_SMB", [] {
         SMB_SHARE_RECORD *slot = nullptr;
         const int rc = Open_SMB(&slot);
         rlimit lim{};
         if (::getrlimit(RLIMIT_AS, &lim) != 0) return -100;
         lim.rlim_cur = lim.rlim_max;
         if (::setrlimit(RLIMIT_AS, &lim) != 0) return -100;
         if (slot != nullptr) (void)Close_And_Sync_SMB(&slot, 0);
         return rc;
       }},
  };
  // A chain read here leaves its blocks pooled for the children: their
  // reads then get past the first record before memory runs out.
  write_conf(text);
  ASSERT_NE(read_chain(), nullptr);
  for (const Case &c : cases) {
    write_conf(text);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Room for the file's text, not for the nodes of its lists.
      const rlim_t limit = static_cast<rlim_t>(mapped_bytes() + static_cast<long>(text.size()) + (1L << 20));
      rlimit lim{};
      if (::getrlimit(RLIMIT_AS, &lim) != 0) ::_exit(100);
      lim.rlim_cur = limit;  // the hard limit stays, so that a call may take the memory back
      if (::setrlimit(RLIMIT_AS, &lim) != 0) ::_exit(100);
      ::_exit(-c.call());
    }
    ASSERT_GT(pid, 0) << c.name;
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid) << c.name;
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(-WEXITSTATUS(status), NAS_ERR_NO_MEMORY) << c.name;
    EXPECT_TRUE(conf() == text) << c.name << ": smb.conf changed";
  }
}

}  // namespace
