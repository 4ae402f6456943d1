// Whole-file edits whose read of smb.conf the kernel refuses. This program
// defines its own fstat, which fails on the armed file with the armed
// errno and passes every other call on: the failures a read can meet
// (ENOMEM among them) are shown without exhausting the machine's memory.
// It is a program of its own so that no other test runs with it.
#include <kelvix/result.h>
#include <kelvix/share.h>
#include <kelvix/share_access.h>
#include <kelvix/share_record.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/shares/share_fixture.h"
#include "tools/sandbox/sandbox.h"

namespace {

std::string g_failing_path;  // real host path of the file whose fstat fails
int g_failing_errno = 0;     // 0: none fails

std::string opened_path(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

extern "C" int fstat(int fd, struct stat *st) noexcept {
  if (g_failing_errno != 0 && opened_path(fd) == g_failing_path) {
    errno = g_failing_errno;
    return -1;
  }
  return ::fstatat(fd, "", st, AT_EMPTY_PATH);
}

namespace {

using nas::testing::kConf;

class ShareReadFault : public nas::testing::ShareFileTest {
 protected:
  // From now on every fstat of smb.conf fails with `err`.
  void fail_reads_with(int err) {
    char *real = ::realpath(host(kConf).c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    g_failing_path = real;
    std::free(real);
    g_failing_errno = err;
  }
  void TearDown() override {
    g_failing_errno = 0;
    ShareFileTest::TearDown();
  }
};

const std::string kShares =
    "[global]\nworkgroup = W\n"
    "[docs]\ncomment = d\ninvalid users = \"mallory\"\nread list = \"alice\",\"bob\"\n"
    "write list = \"bob\"\nvalid users = \"root\",\"alice\",\"bob\"\n";

int remove_alice() { return Remove_User_From_Section_Ex("alice"); }
int reset_users() { return SMB_Reset_User_Group(); }
int grant_carol() {
  char entry[] = "carol(w)";
  char *const entries[] = {entry};
  return Set_Share_Privilege("docs", entries, 1);
}
int create_share() {
  NAS_SHARE_CREATE_INFO info{};
  std::snprintf(info.name, sizeof info.name, "%s", "newshare");
  std::snprintf(info.path, sizeof info.path, "%s", "/share/CACHEDEV1_DATA/newshare");
  std::snprintf(info.comment, sizeof info.comment, "%s", "new");
  return Create_NAS_Share(&info);
}
int remove_docs() { return Remove_NAS_Share("docs"); }
int count_shares() { return Get_NAS_Share_List(nullptr, 0); }

// A read cut short for lack of memory is reported as such, by every
// caller, before anything is edited or written; the other read failures
// keep their own answers.
TEST_F(ShareReadFault, AReadRefusedByTheKernelWritesNothingAndSaysWhy) {
  struct Row {
    const char *what;
    int err;
    int (*call)();
    int code;
    const char *message;  // on stderr
  };
  const Row rows[] = {
      {"Remove_User_From_Section_Ex, no memory", ENOMEM, remove_alice, NAS_ERR_NO_MEMORY, ""},
      {"SMB_Reset_User_Group, no memory", ENOMEM, reset_users, NAS_ERR_NO_MEMORY, ""},
      {"Set_Share_Privilege, no memory", ENOMEM, grant_carol, NAS_ERR_NO_MEMORY, ""},
      {"Remove_User_From_Section_Ex, I/O error", EIO, remove_alice, NAS_ERR_READ, ""},
      {"SMB_Reset_User_Group, I/O error", EIO, reset_users, NAS_ERR_READ, ""},
      {"Set_Share_Privilege, I/O error", EIO, grant_carol, -1,
       "Set_Share_Privilege: no smb share information\n"},
      {"Create_NAS_Share, no memory", ENOMEM, create_share, NAS_ERR_NO_MEMORY, ""},
      {"Create_NAS_Share, I/O error", EIO, create_share, NAS_ERR_OPEN, ""},
      {"Remove_NAS_Share, no memory", ENOMEM, remove_docs, NAS_ERR_NO_MEMORY, ""},
      {"Remove_NAS_Share, I/O error", EIO, remove_docs, NAS_ERR_OPEN, ""},
      {"Get_NAS_Share_List, no memory", ENOMEM, count_shares, NAS_ERR_NO_MEMORY, ""},
      {"Get_NAS_Share_List, I/O error", EIO, count_shares, NAS_ERR_OPEN, ""},
  };
  for (const Row &row : rows) {
    write_conf(kShares);
    write(nas::sandbox::kToolLog, "");
    fail_reads_with(row.err);
    ::testing::internal::CaptureStderr();
    const int rc = row.call();
    const std::string message = ::testing::internal::GetCapturedStderr();
    g_failing_errno = 0;
    EXPECT_EQ(rc, row.code) << row.what;
    EXPECT_EQ(message, row.message) << row.what;
    EXPECT_TRUE(conf() == kShares) << row.what << ": smb.conf changed";
    EXPECT_TRUE(tool_calls().empty()) << row.what << ": a service was told of a change";
  }
}

// Unarmed, the stand-in passes every call on: the same edit goes through.
TEST_F(ShareReadFault, UnarmedReadsEditTheFile) {
  write_conf(kShares);
  EXPECT_EQ(remove_alice(), 0);
  EXPECT_EQ(conf(), "[global]\nworkgroup = W\n"
                    "[docs]\ncomment = d\ninvalid users = \"mallory\"\nread list = \"bob\"\n"
                    "write list = \"bob\"\nvalid users = \"root\",\"bob\"\n");
}

}  // namespace
