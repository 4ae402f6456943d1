#include "frame/file_lock.h"

#include <kelvix/conf.h>
#include <kelvix/string_field.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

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

// One file, however it is spelled, is one lock: the unlock of another
// spelling releases it, and a writer of the same thread that reaches the
// file through another spelling is counted with the hold.
TEST_F(Locks, EverySpellingOfAFileIsOneLock) {
  const std::string lock_file = host("/etc/config/smb.conf.lckfile");
  for (const char *other : {"/etc/config//smb.conf", "/etc/config/./smb.conf", "/etc/../etc/config/smb.conf"}) {
    ASSERT_EQ(NAS_File_Lock("/etc/config/smb.conf", NAS_FILE_LOCK_EXCLUSIVE), 1) << other;
    EXPECT_EQ(NAS_File_Unlock(other), 0) << other;
    EXPECT_TRUE(nas::testing::other_process_can_flock(lock_file, LOCK_EX)) << other;

    // Run on a thread of its own, so that a writer that waits on its own
    // hold fails the test instead of hanging it.
    auto result = std::make_shared<std::promise<int>>();
    auto done = result->get_future();
    std::thread([result, other] {
      const int handle = Ini_Conf_Write_Lock_File("/etc/config/smb.conf");
      const int rc = Conf_Set_Field(other, "global", "spelled", "1");
      Ini_Conf_Unlock_File(handle);
      result->set_value(rc);
    }).detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << other << ": waits on itself";
    EXPECT_EQ(done.get(), 0) << other;
  }
}

TEST_F(Locks, UnwritableFolderIsAnOpenError) {
  auto lock = FileLock::acquire(host("/no/such/dir/file"), LockMode::kShared);
  EXPECT_EQ(lock.code(), NAS_ERR_OPEN);
}

}  // namespace
