#include "frame/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sandbox_test.h"

namespace {

using nas::frame::FileLock;
using nas::frame::LockMode;

class Locks : public nas::testing::SandboxTest {};

TEST_F(Locks, HeldOnTheRealFileNotTheLink) {
  auto lock = FileLock::acquire(host("/etc/smb.conf"), LockMode::kExclusive);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->real_path(), host("/etc/config/smb.conf"));
  EXPECT_TRUE(exists("/etc/config/smb.conf.lckfile"));
  EXPECT_FALSE(exists("/etc/smb.conf.lckfile"));
  EXPECT_FALSE(nas::testing::other_process_can_flock(host("/etc/config/smb.conf.lckfile"), LOCK_SH));
  lock->release();
  EXPECT_TRUE(nas::testing::other_process_can_flock(host("/etc/config/smb.conf.lckfile"), LOCK_EX));
}

TEST_F(Locks, NestedHoldersAreCounted) {
  const std::string lock_file = host("/etc/config/smb.conf.lckfile");
  auto outer = FileLock::acquire(host("/etc/config/smb.conf"), LockMode::kShared);
  ASSERT_TRUE(outer);
  EXPECT_TRUE(nas::testing::other_process_can_flock(lock_file, LOCK_SH));
  {
    auto inner = FileLock::acquire(host("/etc/smb.conf"), LockMode::kExclusive);
    ASSERT_TRUE(inner);
    EXPECT_FALSE(nas::testing::other_process_can_flock(lock_file, LOCK_SH));
    auto nested_shared = FileLock::acquire(host("/etc/config/smb.conf"), LockMode::kShared);
    ASSERT_TRUE(nested_shared);
  }
  // Back to the outer shared lock: readers may join, writers wait.
  EXPECT_TRUE(nas::testing::other_process_can_flock(lock_file, LOCK_SH));
  EXPECT_FALSE(nas::testing::other_process_can_flock(lock_file, LOCK_EX));
  outer->release();
  EXPECT_TRUE(nas::testing::other_process_can_flock(lock_file, LOCK_EX));
}

TEST_F(Locks, UnwritableFolderIsAnOpenError) {
  auto lock = FileLock::acquire(host("/no/such/dir/file"), LockMode::kShared);
  EXPECT_EQ(lock.code(), NAS_ERR_OPEN);
}

}  // namespace
