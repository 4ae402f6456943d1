#include "frame/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sandbox_test.h"

namespace {

using nas::frame::FileLock;
using nas::frame::LockMode;

class Locks : public nas::testing::SandboxTest {
 protected:
  // Whether another process could take the lock right now.
  bool other_process_can_lock(const std::string &lock_file, int op) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(lock_file.c_str(), O_RDWR);
      ::_exit(fd >= 0 && ::flock(fd, op | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(Locks, HeldOnTheRealFileNotTheLink) {
  auto lock = FileLock::acquire(host("/etc/smb.conf"), LockMode::kExclusive);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->real_path(), host("/etc/config/smb.conf"));
  EXPECT_TRUE(exists("/etc/config/smb.conf.lckfile"));
  EXPECT_FALSE(exists("/etc/smb.conf.lckfile"));
  EXPECT_FALSE(other_process_can_lock(host("/etc/config/smb.conf.lckfile"), LOCK_SH));
  lock->release();
  EXPECT_TRUE(other_process_can_lock(host("/etc/config/smb.conf.lckfile"), LOCK_EX));
}

TEST_F(Locks, NestedHoldersAreCounted) {
  const std::string lock_file = host("/etc/config/smb.conf.lckfile");
  auto outer = FileLock::acquire(host("/etc/config/smb.conf"), LockMode::kShared);
  ASSERT_TRUE(outer);
  EXPECT_TRUE(other_process_can_lock(lock_file, LOCK_SH));
  {
    auto inner = FileLock::acquire(host("/etc/smb.conf"), LockMode::kExclusive);
    ASSERT_TRUE(inner);
    EXPECT_FALSE(other_process_can_lock(lock_file, LOCK_SH));
    auto nested_shared = FileLock::acquire(host("/etc/config/smb.conf"), LockMode::kShared);
    ASSERT_TRUE(nested_shared);
  }
  // Back to the outer shared lock: readers may join, writers wait.
  EXPECT_TRUE(other_process_can_lock(lock_file, LOCK_SH));
  EXPECT_FALSE(other_process_can_lock(lock_file, LOCK_EX));
  outer->release();
  EXPECT_TRUE(other_process_can_lock(lock_file, LOCK_EX));
}

TEST_F(Locks, UnwritableFolderIsAnOpenError) {
  auto lock = FileLock::acquire(host("/no/such/dir/file"), LockMode::kShared);
  EXPECT_EQ(lock.code(), NAS_ERR_OPEN);
}

}  // namespace
