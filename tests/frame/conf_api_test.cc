// The configuration-file service through its C interface, on sandbox files.
#include <kelvix/conf.h>
#include <kelvix/result.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "tests/support/sandbox_test.h"

namespace {

// A logical path: the service gets it as it stands, while direct system calls in these tests must
// pass it through host() to reach the sandbox copy.
constexpr char kFile[] = "/etc/config/test.conf";
// Holds a field above the first header, which is addressed with section "". The tests count on its
// lengths: "open to all" is 11 characters and "/share/Public" is 13.
constexpr char kText[] =
    "top = level\n"
    "[global]\n"
    "workgroup = WORKGROUP\n"
    "[Public]\n"
    "comment = open to all\n"
    "path = /share/Public\n";

// Gives each test a kFile holding exactly kText, so whole-file comparisons can spell out the
// expected bytes.
class ConfApi : public nas::testing::SandboxTest {
 protected:
  void SetUp() override {
    // The base class comes first because write() needs the sandbox to be in place.
    SandboxTest::SetUp();
    write(kFile, kText);
  }
  void TearDown() override {
    // The case switch outlasts the call that sets it. Resetting it here keeps a test that stopped
    // early from changing how later tests match names.
    Conf_Case_Sensitive(1);
    SandboxTest::TearDown();
  }
  struct stat stat_of(const char *logical) {
    // Zeroed so that a failed lstat still returns defined contents; an ASSERT cannot be used in a
    // function that returns a value. lstat rather than stat, so that a link is reported as a link
    // and not as its target.
    struct stat st {};
    EXPECT_EQ(::lstat(host(logical).c_str(), &st), 0) << logical;
    return st;
  }
  // Whether the file was replaced since `before` (a rewrite renames a new inode in).
  bool rewritten(const char *logical, const struct stat &before) { return stat_of(logical).st_ino != before.st_ino; }
};

TEST_F(ConfApi, GetCopiesTheValueAndReturnsItsLength) {
  char buf[64];
  EXPECT_EQ(Conf_Get_Field(kFile, "Public", "comment", buf, sizeof buf), 11);
  EXPECT_STREQ(buf, "open to all");
  EXPECT_EQ(Conf_Get_Field_NoLock(kFile, "global", "workgroup", buf, sizeof buf), 9);
  EXPECT_STREQ(buf, "WORKGROUP");
  // The Ini_ getter counts the terminator as well: "level" has 5 characters, so it returns 6 where
  // the Conf_ getters would return 5.
  EXPECT_EQ(Ini_Conf_Get_Field(kFile, "", "top", buf, sizeof buf), 6) << "length + 1";
  EXPECT_STREQ(buf, "level");

  char small[5];
  // Five bytes hold "open" and the terminator. The return value is still 11, so a caller detects a
  // cut by a result that is not below the buffer size.
  EXPECT_EQ(Conf_Get_Field(kFile, "Public", "comment", small, sizeof small), 11) << "cut, full length returned";
  EXPECT_STREQ(small, "open");
  EXPECT_EQ(Conf_Get_Field(kFile, "Public", "path", nullptr, 0), 13) << "existence test";
  EXPECT_EQ(Conf_Get_Field(kFile, "Public", "path", buf, 0), 13) << "size 0 copies nothing";
}

TEST_F(ConfApi, GetFailuresLeaveTheBufferAlone) {
  // A plain blocking open of a pipe for reading waits until a writer appears. A getter that did so
  // would hang this test instead of returning NAS_ERR_OPEN.
  ASSERT_EQ(::mkfifo(host("/etc/config/pipe.conf").c_str(), 0644), 0);
  struct Row {
    const char *name;
    const char *file;
    const char *section;
    const char *field;
    char *buf_override;
    int size;
    int expected;
  } rows[] = {
      {"absent field", kFile, "Public", "nosuch", nullptr, 32, NAS_ERR_FAIL},
      {"absent section", kFile, "nosuch", "path", nullptr, 32, NAS_ERR_FAIL},
      {"case differs", kFile, "public", "path", nullptr, 32, NAS_ERR_FAIL},
      {"missing file", "/etc/config/none.conf", "Public", "path", nullptr, 32, NAS_ERR_OPEN},
      {"a folder", "/etc/config", "Public", "path", nullptr, 32, NAS_ERR_OPEN},
      {"a named pipe without a writer", "/etc/config/pipe.conf", "Public", "path", nullptr, 32, NAS_ERR_OPEN},
      {"null file", nullptr, "Public", "path", nullptr, 32, NAS_ERR_BAD_ARG},
      {"empty file", "", "Public", "path", nullptr, 32, NAS_ERR_BAD_ARG},
      {"null section", kFile, nullptr, "path", nullptr, 32, NAS_ERR_BAD_ARG},
      {"null field", kFile, "Public", nullptr, nullptr, 32, NAS_ERR_BAD_ARG},
      {"negative size", kFile, "Public", "path", nullptr, -1, NAS_ERR_BAD_ARG},
  };
  for (const Row &r : rows) {
    // The three getters differ in locking and in the length they return, but must agree on error
    // codes. The buffer is filled afresh for each call, so one getter's damage cannot be blamed on
    // the next.
    for (auto get : {Conf_Get_Field, Conf_Get_Field_NoLock, Ini_Conf_Get_Field}) {
      char buf[32] = "untouched";
      EXPECT_EQ(get(r.file, r.section, r.field, buf, r.size), r.expected) << r.name;
      EXPECT_STREQ(buf, "untouched") << r.name;
    }
  }
  // A null buffer is accepted only together with size 0, the existence test; with a size of 8 it
  // is a bad argument even though the field exists.
  EXPECT_EQ(Conf_Get_Field(kFile, "Public", "path", nullptr, 8), NAS_ERR_BAD_ARG) << "null buffer with a size";
  EXPECT_EQ(Conf_Set_Field("/etc/config/pipe.conf", "Public", "path", "x"), NAS_ERR_OPEN) << "a set on a named pipe";
  EXPECT_FALSE(exists("/etc/config/none.conf")) << "a read creates no file";
  EXPECT_FALSE(exists("/etc/config/none.conf.lckfile")) << "nor a lock file beside it";
}

TEST_F(ConfApi, UnreadableFileIsAnOpenError) {
  // Mode 0600 shuts out everyone but the owner, so user 65534 cannot open the file that root
  // created.
  ASSERT_EQ(::chmod(host(kFile).c_str(), 0600), 0);
  // Dropping root cannot be undone and affects the whole process, so it happens in a child. The
  // child leaves through _exit, which skips the exit handlers and buffered output inherited from
  // the test runner, and reports by exit status because its own EXPECT failures would not reach
  // the parent.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setuid(65534) != 0) ::_exit(99);  // not root: this test cannot drop rights
    char buf[16] = "untouched";
    const bool ok = Conf_Get_Field_NoLock(kFile, "Public", "path", buf, sizeof buf) == NAS_ERR_OPEN &&
                    std::strcmp(buf, "untouched") == 0 &&
                    Conf_Set_Field(kFile, "Public", "path", "x") == NAS_ERR_OPEN;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "needs root to run as another user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read(kFile), kText);
}

// Root's writers leave the lock file beside the file, mode 0600. Another
// user who may read the file reads it all the same, without the lock it
// cannot open; writing still needs the lock.
TEST_F(ConfApi, AnotherUserReadsAFileWhoseLockFileIsRoots) {
  // Run by the parent so that the lock file exists, owned by the parent's user, before the child
  // drops its rights. It also changes the value to "/share/P", whose 8 characters the child looks
  // for.
  ASSERT_EQ(Conf_Set_Field(kFile, "Public", "path", "/share/P"), NAS_OK);
  ASSERT_TRUE(exists("/etc/config/test.conf.lckfile"));
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setuid(65534) != 0) ::_exit(99);  // not root: this test cannot drop rights
    // Opens the file without the service first. If this fails, the sandbox's folders are the
    // obstacle and the test is skipped rather than blamed on the getters.
    const int fd = ::open(host(kFile).c_str(), O_RDONLY);
    if (fd < 0) ::_exit(98);  // the sandbox itself is closed to that user
    ::close(fd);
    char buf[16] = "";
    char profile[16] = "";
    // Each failed check sets its own bit, so one status names them all: 5 means that the first
    // getter and the write check both failed. The sum is at most 7 and cannot be mistaken for 98
    // or 99.
    const int exit_code =
        (Conf_Get_Field(kFile, "Public", "path", buf, sizeof buf) == 8 && std::strcmp(buf, "/share/P") == 0 ? 0 : 1) |
        (GetPrivateProfileString("Public", "path", "default", profile, sizeof profile, kFile) == 8 &&
                 std::strcmp(profile, "/share/P") == 0
             ? 0
             : 2) |
        (Conf_Set_Field(kFile, "Public", "path", "/x") == NAS_ERR_OPEN ? 0 : 4);
    ::_exit(exit_code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The two skip codes must be ruled out before the bits are tested: 98 has bit 2 set and 99 has
  // bits 1 and 2 set, which would read as failed checks.
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "needs root to run as another user";
  if (WEXITSTATUS(status) == 98) GTEST_SKIP() << "the sandbox is not open to other users";
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "Conf_Get_Field failed";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "GetPrivateProfileString gave the default";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "a write without the lock";
  // Still 8 characters: had the child's refused write of "/x" landed, the length would be 2.
  EXPECT_EQ(Conf_Get_Field(kFile, "Public", "path", nullptr, 0), 8);
}

TEST_F(ConfApi, SetThroughTheLinkChangesTheRealFile) {
  ASSERT_EQ(::chmod(host("/etc/config/smb.conf").c_str(), 0640), 0);
  // The section "docs" does not exist yet, so the set appends both its header and the field at the
  // end of the file.
  ASSERT_EQ(Conf_Set_Field("/etc/smb.conf", "docs", "path", "/share/docs"), NAS_OK);
  EXPECT_TRUE(S_ISLNK(stat_of("/etc/smb.conf").st_mode));
  EXPECT_EQ(stat_of("/etc/config/smb.conf").st_mode & 07777, 0640u);
  EXPECT_EQ(read("/etc/config/smb.conf"),
            "[global]\nworkgroup = WORKGROUP\nserver string = Kelvix NAS\nsecurity = user\n"
            "map to guest = Bad User\n[docs]\npath = /share/docs\n");
  // The lock file stands beside the link's target, not beside the link. Callers using either name
  // therefore meet at the same lock.
  EXPECT_TRUE(exists("/etc/config/smb.conf.lckfile"));
  EXPECT_FALSE(exists("/etc/smb.conf.lckfile"));
}

TEST_F(ConfApi, SetCreatesReplacesAndSkipsNoChange) {
  ASSERT_EQ(Ini_Conf_Set_Field("/etc/config/new.conf", "s", "k", "v"), NAS_OK);
  EXPECT_EQ(read("/etc/config/new.conf"), "[s]\nk = v\n");
  EXPECT_EQ(stat_of("/etc/config/new.conf").st_mode & 07777, 0644u);

  ASSERT_EQ(Conf_Set_Field(kFile, "Public", "path", "/share/P2"), NAS_OK);
  // With section "" the new field goes after the last line above the first header. Appended at the
  // end of the file, it would become part of [Public].
  ASSERT_EQ(Conf_Set_Field(kFile, "", "second", "2"), NAS_OK);
  EXPECT_EQ(read(kFile),
            "top = level\nsecond = 2\n[global]\nworkgroup = WORKGROUP\n[Public]\ncomment = open to all\n"
            "path = /share/P2\n");

  // Taken after the first set of this value, so the repeated set below is a true no-change case.
  const struct stat before = stat_of(kFile);
  ASSERT_EQ(Conf_Set_Field(kFile, "Public", "path", "/share/P2"), NAS_OK);
  EXPECT_FALSE(rewritten(kFile, before)) << "same value: no rewrite";

  // A missing file is created, but a missing folder is not.
  EXPECT_EQ(Conf_Set_Field("/no/such/dir/x.conf", "s", "k", "v"), NAS_ERR_OPEN);
}

// A name or value that could change the file's structure must be refused whole, not escaped or
// cut. The value "x\n[evil]\npath = /", written as it is, would end its own line and open a new
// section. The backslash row has a blank after the backslash, which must not hide it.
TEST_F(ConfApi, StructuralInputIsRefusedAndTheFileUntouched) {
  struct Row {
    const char *name;
    const char *section;
    const char *field;
    const char *value;
  } rows[] = {
      {"section with ]", "Public]x", "k", "v"},
      {"section with LF", "Public\n[x", "k", "v"},
      {"section with CR", "Public\r", "k", "v"},
      {"field with =", "Public", "a=b", "v"},
      {"field with LF", "Public", "a\nb", "v"},
      {"field with CR", "Public", "a\r", "v"},
      {"field opening a header", "Public", "[x", "v"},
      {"field opening a comment", "Public", "#x", "v"},
      {"empty field", "Public", "", "v"},
      {"value with LF", "Public", "comment", "x\n[evil]\npath = /"},
      {"value with CR", "Public", "comment", "x\ry"},
      {"value ending in a backslash", "Public", "comment", "x \\ "},
      {"null value", "Public", "comment", nullptr},
  };
  // One snapshot covers the whole table: a rewrite by any row shows up in the single inode
  // comparison after the loop, even if it wrote the same bytes.
  const struct stat before = stat_of(kFile);
  for (const Row &r : rows) {
    EXPECT_EQ(Conf_Set_Field(kFile, r.section, r.field, r.value), NAS_ERR_BAD_ARG) << r.name;
    EXPECT_EQ(Set_Private_Profile_String(r.section, r.field, r.value, kFile), NAS_ERR_BAD_ARG) << r.name;
    // This form reports success as 1 and failure as 0, so the reason for the refusal is visible
    // only through the other two setters.
    EXPECT_EQ(WritePrivateProfileString(r.section, r.field, r.value, kFile), 0) << r.name;
  }
  EXPECT_EQ(Conf_Remove_Field(kFile, "Public", "a=b"), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Conf_Remove_Section(kFile, "Public]"), NAS_ERR_BAD_ARG);
  EXPECT_EQ(read(kFile), kText);
  EXPECT_FALSE(rewritten(kFile, before));
  EXPECT_FALSE(exists("/etc/config/test.conf.lckfile")) << "refused before the lock was taken";
}

TEST_F(ConfApi, RemoveFieldAndSection) {
  const struct stat before = stat_of(kFile);
  // Removing what is not there counts as success, since the wanted state already holds. A missing
  // file, tested further down, is an error instead.
  EXPECT_EQ(Conf_Remove_Field(kFile, "Public", "nosuch"), NAS_OK);
  EXPECT_EQ(Conf_Remove_Section(kFile, "nosuch"), NAS_OK);
  EXPECT_FALSE(rewritten(kFile, before)) << "nothing removed: no rewrite";

  EXPECT_EQ(Ini_Conf_Remove_Field(kFile, "Public", "comment"), NAS_OK);
  EXPECT_EQ(Conf_Get_Field(kFile, "Public", "comment", nullptr, 0), NAS_ERR_FAIL);
  // Removing a section takes its header and its lines up to the next header; the top-level field
  // above it stays.
  EXPECT_EQ(Ini_Conf_Remove_Section(kFile, "global"), NAS_OK);
  EXPECT_EQ(read(kFile), "top = level\n[Public]\npath = /share/Public\n");
  EXPECT_EQ(Conf_Remove_Section(kFile, "Public"), NAS_OK);
  EXPECT_EQ(read(kFile), "top = level\n");

  EXPECT_EQ(Conf_Remove_Field("/etc/config/none.conf", "s", "k"), NAS_ERR_OPEN);
  EXPECT_EQ(Conf_Remove_Section("/etc/config/none.conf", "s"), NAS_ERR_OPEN);
  EXPECT_FALSE(exists("/etc/config/none.conf"));
  EXPECT_FALSE(exists("/etc/config/none.conf.lckfile")) << "nor a lock file beside it";
  EXPECT_EQ(Conf_Remove_Field(kFile, nullptr, "k"), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Conf_Remove_Section(nullptr, "s"), NAS_ERR_BAD_ARG);
}

TEST_F(ConfApi, EnumerationWalksEverySectionOnce) {
  // The field above the first header adds no empty name to the walk, and the second [global] must
  // not be reported again. The last name is longer than the 8-byte buffer and comes back as 7
  // characters and the terminator.
  write(kFile, "k = 1\n[global]\n[Public]\n[global]\n[a-rather-long-name]\n");
  char buf[8] = "";
  std::string seen;
  int rc = Conf_Enum_Section(kFile, buf, sizeof buf);
  // A file name starts a walk and null continues it. The result is 0 while a name was delivered
  // and 1 at the end; an error also stops this loop, so the check of rc below tells the two apart.
  for (; rc == 0; rc = Conf_Enum_Section(nullptr, buf, sizeof buf)) seen += std::string(buf) + ",";
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(seen, "global,Public,a-rathe,") << "each name once, cut to the buffer";
  EXPECT_EQ(Conf_Enum_Section(nullptr, buf, sizeof buf), 1) << "past the end";

  // A new walk starts over; a missing file is an error, not an end.
  EXPECT_EQ(Conf_Enum_Section(kFile, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "global");
  // A known text in the buffer shows that the failed start below copies nothing into it.
  std::strcpy(buf, "keep");
  EXPECT_EQ(Conf_Enum_Section("/etc/config/none.conf", buf, sizeof buf), NAS_ERR_OPEN);
  EXPECT_STREQ(buf, "keep");
  // The walk started above had delivered only "global". The failed start must drop the rest of it,
  // or this call would return "Public".
  EXPECT_EQ(Conf_Enum_Section(nullptr, buf, sizeof buf), 1) << "a failed start ends the walk";
  EXPECT_EQ(Conf_Enum_Section(kFile, nullptr, 8), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Conf_Enum_Section(kFile, buf, 0), NAS_ERR_BAD_ARG);

  write(kFile, "k = 1\n");
  EXPECT_EQ(Conf_Enum_Section(kFile, buf, sizeof buf), 1) << "no sections";
}

TEST_F(ConfApi, CaseSwitchAppliesUntilSetBack) {
  char buf[32];
  // The return value is the setting before the call: 1 here, the default, and 0 at the switch
  // back, which also shows that the calls in between left the switch alone.
  EXPECT_EQ(Conf_Case_Sensitive(0), 1);
  EXPECT_EQ(Conf_Get_Field(kFile, "PUBLIC", "Comment", buf, sizeof buf), 11);
  // Ignoring case, this matches the existing [Public] and its path line, so only the value
  // changes. No second section or field is added.
  ASSERT_EQ(Conf_Set_Field(kFile, "public", "PATH", "/x"), NAS_OK);
  EXPECT_NE(read(kFile).find("path = /x\n"), std::string::npos) << "the file's spelling is kept";
  EXPECT_EQ(Conf_Enum_Section(kFile, buf, sizeof buf), 0);
  EXPECT_EQ(Conf_Case_Sensitive(1), 0);
  EXPECT_EQ(Conf_Get_Field(kFile, "PUBLIC", "comment", buf, sizeof buf), NAS_ERR_FAIL);
  // Case counts again, so "public" no longer matches [Public] and the set starts a section of its
  // own.
  ASSERT_EQ(Conf_Set_Field(kFile, "public", "path", "/y"), NAS_OK);
  EXPECT_NE(read(kFile).find("[public]\npath = /y\n"), std::string::npos) << "a new section";
}

TEST_F(ConfApi, LockCallsHoldTheFileLock) {
  const std::string lock_file = host("/etc/config/smb.conf.lckfile");
  // Locked through the link but checked on the lock file of the real file. A shared lock lets
  // another process share it and keeps out an exclusive one.
  const int read_handle = Ini_Conf_Read_Lock_File("/etc/smb.conf");
  ASSERT_GT(read_handle, 0);
  EXPECT_TRUE(nas::testing::other_process_can_flock(lock_file, LOCK_SH));
  EXPECT_FALSE(nas::testing::other_process_can_flock(lock_file, LOCK_EX));

  // Taken while this thread still holds the read lock: the hold must become exclusive instead of
  // waiting for itself. Each call returns a handle of its own.
  const int write_handle = Ini_Conf_Write_Lock_File("/etc/config/smb.conf");
  ASSERT_GT(write_handle, 0);
  EXPECT_NE(write_handle, read_handle);
  EXPECT_FALSE(nas::testing::other_process_can_flock(lock_file, LOCK_SH));
  // Our own calls under the held lock are counted, not blocked.
  EXPECT_EQ(Conf_Set_Field("/etc/smb.conf", "global", "x", "1"), NAS_OK);
  char buf[8];
  EXPECT_EQ(Conf_Get_Field("/etc/smb.conf", "global", "x", buf, sizeof buf), 1);
  EXPECT_FALSE(nas::testing::other_process_can_flock(lock_file, LOCK_SH)) << "still held after the nested calls";

  // Giving up the write handle leaves the read handle in force: others may share the lock again,
  // but it is not free until the read handle is released too.
  EXPECT_EQ(Ini_Conf_Unlock_File(write_handle), NAS_OK);
  EXPECT_TRUE(nas::testing::other_process_can_flock(lock_file, LOCK_SH));
  EXPECT_FALSE(nas::testing::other_process_can_flock(lock_file, LOCK_EX));
  EXPECT_EQ(Ini_Conf_Unlock_File(read_handle), NAS_OK);
  EXPECT_TRUE(nas::testing::other_process_can_flock(lock_file, LOCK_EX));

  EXPECT_EQ(Ini_Conf_Unlock_File(read_handle), NAS_ERR_BAD_ARG) << "already released";
  // Valid handles are above 0, so 0 is refused like a handle already released.
  EXPECT_EQ(Ini_Conf_Unlock_File(0), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Ini_Conf_Read_Lock_File(nullptr), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Ini_Conf_Write_Lock_File("/no/such/dir/x.conf"), NAS_ERR_OPEN);
}

TEST_F(ConfApi, AThreadEndingWithLocksHeldReleasesThem) {
  const std::string lock_file = host("/etc/config/smb.conf.lckfile");
  // Written only by the thread and read only after join(), which orders the two, so no further
  // locking is needed.
  int handles[2] = {0, 0};
  std::thread holder([&] {
    // A failed unlock first: the thread's holds are looked at before any lock exists.
    EXPECT_EQ(Ini_Conf_Unlock_File(99), NAS_ERR_BAD_ARG);
    handles[0] = Ini_Conf_Write_Lock_File("/etc/config/smb.conf");
    handles[1] = Ini_Conf_Read_Lock_File("/etc/config/smb.conf");
  });
  holder.join();
  EXPECT_GT(handles[0], 0);
  EXPECT_GT(handles[1], 0);
  // The locks themselves go with the thread's lock table; that the table
  // of handles goes too, in the right order, is the sanitizer build's leak
  // and use-after-free check of this test.
  EXPECT_TRUE(nas::testing::other_process_can_flock(lock_file, LOCK_EX)) << "released at thread exit";
  // The number was valid in the thread that has ended; the main thread must not be able to release
  // a lock with it.
  EXPECT_EQ(Ini_Conf_Unlock_File(handles[0]), NAS_ERR_BAD_ARG) << "handles belong to the thread that took them";
}

// A child runs `call` while this process holds the file's lock in `mode`:
// returns whether the child finished while the lock was held.
template <class Call>
bool finishes_under_lock(const std::string &lock_file, int mode, Call call) {
  // Locks the lock file directly, not through the service, so the result depends only on flock
  // between the two processes. O_CREAT is needed because the file may not exist before the first
  // locked call.
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, mode), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fd);  // the inherited descriptor would share our lock
    ::_exit(call() ? 0 : 1);
  }
  ::usleep(150 * 1000);
  int status = 0;
  // WNOHANG returns the child's id if it has ended and 0 if it still runs. A call that needs no
  // waiting has the 150 ms above to finish; one that is blocked cannot finish before the lock is
  // released.
  const bool finished = ::waitpid(pid, &status, WNOHANG) == pid;
  ::close(fd);
  // Must come after the close, which releases the lock: waiting earlier for a blocked child would
  // never end.
  if (!finished) ::waitpid(pid, &status, 0);
  // Holds for the children that had to wait as well: once the lock is free, their call must
  // succeed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return finished;
}

TEST_F(ConfApi, ReadersWaitForWritersAndWritersForReaders) {
  const std::string lock_file = host("/etc/config/test.conf.lckfile");
  // Each call also checks its result, which becomes the child's exit status. A getter that
  // returned early with an error would thus fail the test and not pass as one that did not wait.
  auto get = [] { return Conf_Get_Field(kFile, "Public", "path", nullptr, 0) == 13; };
  auto get_nolock = [] { return Conf_Get_Field_NoLock(kFile, "Public", "path", nullptr, 0) == 13; };
  auto set = [] { return Conf_Set_Field(kFile, "Public", "path", "/p") == NAS_OK; };
  EXPECT_FALSE(finishes_under_lock(lock_file, LOCK_EX, get)) << "a reader waits for a writer";
  EXPECT_TRUE(finishes_under_lock(lock_file, LOCK_EX, get_nolock)) << "the _NoLock reader does not";
  EXPECT_TRUE(finishes_under_lock(lock_file, LOCK_SH, get)) << "readers share";
  EXPECT_FALSE(finishes_under_lock(lock_file, LOCK_SH, set)) << "a writer waits for a reader";
  // The writer that had to wait did its work after the release: the value is now "/p", 2
  // characters.
  EXPECT_EQ(Conf_Get_Field(kFile, "Public", "path", nullptr, 0), 2);
}

TEST_F(ConfApi, LinesLongerThanAnyBuffer) {
  const std::string long_value(300000, 'v');
  // The last line has no line feed. The set below must end it before adding its own field, or "x =
  // 1" and "y = " would run together.
  write(kFile, "[s]\nk = " + long_value + "\n[t]\nx = 1");
  std::string buf(400000, '\0');
  EXPECT_EQ(Conf_Get_Field(kFile, "s", "k", buf.data(), static_cast<int>(buf.size())), 300000);
  EXPECT_EQ(std::string(buf.c_str()), long_value);
  ASSERT_EQ(Conf_Set_Field(kFile, "t", "y", long_value.c_str()), NAS_OK);
  EXPECT_EQ(read(kFile), "[s]\nk = " + long_value + "\n[t]\nx = 1\ny = " + long_value + "\n");
}

TEST_F(ConfApi, PrivateProfileReadsWithDefaults) {
  write(kFile,
        "[p]\nnum = 42\nneg = -7\nplus = +3\nplusminus = +-5\nbig = 99999999999\nhex = 0x10\nword = abc\nempty =\n"
        "yes = Yes\nt = TRUE\non = on\none = 1\nno = no\nf = False\noff = OFF\nzero = 0\nmaybe = maybe\n");
  struct IntRow {
    const char *field;
    int def;
    int expected;
  } ints[] = {{"num", 5, 42},   {"neg", 5, -7},  {"plus", 5, 3},   {"big", 5, 5},
              {"plusminus", 5, 5}, {"hex", 5, 5},  {"word", 5, 5},  {"empty", 5, 5},
              {"absent", 5, 5}};
  // The default 5 is none of the valid values, so a 5 means that the text was rejected. One sign
  // is accepted but not two, 99999999999 does not fit an int, and "0x10" is refused whole instead
  // of being read as 0.
  for (const IntRow &r : ints) EXPECT_EQ(Get_Private_Profile_Integer("p", r.field, r.def, kFile), r.expected) << r.field;
  struct BoolRow {
    const char *field;
    int expected;  // with default 7
  } bools[] = {{"yes", 1},  {"t", 1},  {"on", 1},  {"one", 1},     {"no", 0},     {"f", 0},
               {"off", 0},  {"zero", 0}, {"maybe", 7}, {"empty", 7}, {"absent", 7}, {"num", 7}};
  // The default 7 is neither true nor false, which shows that it is handed back unchanged. "num"
  // holds 42 and still gives 7: among numbers, a nonzero value is not enough to mean true.
  for (const BoolRow &r : bools) EXPECT_EQ(Get_Private_Profile_Boolean("p", r.field, 7, kFile), r.expected) << r.field;
  EXPECT_EQ(Get_Private_Profile_Integer("p", "num", 5, "/etc/config/none.conf"), 5);
  EXPECT_EQ(Get_Private_Profile_Boolean("p", "yes", 7, nullptr), 7);

  char buf[8];
  // This form returns a status, so 0 means success whether the value or the default was copied.
  // GetPrivateProfileString below returns the number of characters copied.
  EXPECT_EQ(Get_Private_Profile_String("p", "word", "dflt", buf, sizeof buf, kFile), 0);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(Get_Private_Profile_String("p", "absent", "dflt", buf, sizeof buf, kFile), 0);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(GetPrivateProfileString("p", "word", "dflt", buf, sizeof buf, kFile), 3);
  // A null default counts as an empty string and still clears the "dflt" left in the buffer.
  EXPECT_EQ(GetPrivateProfileString("p", "absent", nullptr, buf, sizeof buf, kFile), 0);
  EXPECT_STREQ(buf, "");
  // The default is cut like a value: 7 characters and the terminator fill the 8 bytes. The result
  // is the 7 copied, not the full 14 that Conf_Get_Field would report for such a text.
  EXPECT_EQ(GetPrivateProfileString("p", "absent", "a long default", buf, sizeof buf, kFile), 7) << "cut";
  EXPECT_STREQ(buf, "a long ");
  EXPECT_EQ(GetPrivateProfileString("p", "word", "d", buf, sizeof buf, "/etc/config/none.conf"), 1);
  // Bad arguments must not fall back to the default: the buffer keeps this text through the
  // refused calls, whereas a missing file, just above, does give the default.
  std::strcpy(buf, "keep");
  EXPECT_EQ(GetPrivateProfileString("p", "word", "d", buf, 0, kFile), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_Private_Profile_String(nullptr, "word", "d", buf, sizeof buf, kFile), NAS_ERR_BAD_ARG);
  EXPECT_EQ(GetPrivateProfileString("p", "word", "d", nullptr, 8, kFile), NAS_ERR_BAD_ARG);
  EXPECT_STREQ(buf, "keep");
}

TEST_F(ConfApi, PrivateProfileWrites) {
  EXPECT_EQ(Set_Private_Profile_String("p", "s", "text", kFile), NAS_OK);
  EXPECT_EQ(WritePrivateProfileString("p", "w", "more", kFile), 1);
  // Stored as plain decimal text, which the integer getter reads back with its sign.
  EXPECT_EQ(Set_Private_Profile_Integer("p", "n", -12, kFile), NAS_OK);
  EXPECT_EQ(Get_Private_Profile_Integer("p", "n", 0, kFile), -12);
  // The first write appends the new section after the existing text; later fields follow in the
  // order of the calls.
  EXPECT_EQ(read(kFile), std::string(kText) + "[p]\ns = text\nw = more\nn = -12\n");
  EXPECT_EQ(WritePrivateProfileString("p", "w", "x", "/no/such/dir/f"), 0);
  EXPECT_EQ(Set_Private_Profile_Integer("p", "n", 1, nullptr), NAS_ERR_BAD_ARG);
}

// These forms take no file name and work on /etc/config/Kelvix.conf, as the final read shows. The
// [System] values come with the sandbox, while [VWEB] is created by the write.
TEST_F(ConfApi, ProfileFormsUseTheSystemFile) {
  char buf[32];
  EXPECT_EQ(GetProfileString("System", "Server Name", "", buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "KELVIX-NAS");
  EXPECT_EQ(Get_Profile_Integer("System", "Default Volume", 0), 1);
  EXPECT_EQ(WriteProfileString("VWEB", "Enable_User_Permission", "yes"), 1);
  EXPECT_EQ(Get_Profile_Boolean("VWEB", "Enable_User_Permission", 0), 1);
  EXPECT_EQ(Get_Profile_Boolean("VWEB", "absent", 0), 0);
  EXPECT_EQ(read("/etc/config/Kelvix.conf"),
            "[System]\nServer Name = KELVIX-NAS\nDefault Volume = 1\n[VWEB]\nEnable_User_Permission = yes\n");
}

}  // namespace
