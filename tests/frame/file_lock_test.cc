#include "frame/file_lock.h"

#include <kelvix/conf.h>
#include <kelvix/string_field.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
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

// The test's working folder, put back when the test ends.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string &dir) : old_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(old_, 0);
    EXPECT_EQ(::chdir(dir.c_str()), 0) << dir;
  }
  ~WorkingFolder() {
    EXPECT_EQ(::fchdir(old_), 0);
    ::close(old_);
  }
  WorkingFolder(const WorkingFolder &) = delete;
  WorkingFolder &operator=(const WorkingFolder &) = delete;

 private:
  int old_;
};

// One file, however it is spelled, is one lock: the unlock of another
// spelling releases it, and a writer of the same thread that reaches the
// file through another spelling is counted with the hold. Relative
// spellings are taken from the file's own folder.
TEST_F(Locks, EverySpellingOfAFileIsOneLock) {
  const std::string lock_file = host("/etc/config/smb.conf.lckfile");
  const WorkingFolder in_folder(host("/etc/config"));
  struct Row {
    const char *locked, *other;
  };
  for (const Row &row : {Row{"/etc/config/smb.conf", "/etc/config//smb.conf"},
                         Row{"/etc/config/smb.conf", "/etc/config/./smb.conf"},
                         Row{"/etc/config/smb.conf", "/etc/../etc/config/smb.conf"},
                         Row{"smb.conf", "/etc/config/smb.conf"}, Row{"/etc/config/smb.conf", "smb.conf"},
                         Row{"smb.conf", "./smb.conf"}}) {
    const std::string name = std::string(row.locked) + " / " + row.other;
    ASSERT_EQ(NAS_File_Lock(row.locked, NAS_FILE_LOCK_EXCLUSIVE), 1) << name;
    EXPECT_EQ(NAS_File_Unlock(row.other), 0) << name;
    EXPECT_TRUE(nas::testing::other_process_can_flock(lock_file, LOCK_EX)) << name;
    (void)NAS_File_Unlock(row.locked);  // no hold left for the next row when the first unlock failed

    // Run on a thread of its own, so that a writer that waits on its own
    // hold fails the test instead of hanging it.
    auto result = std::make_shared<std::promise<int>>();
    auto done = result->get_future();
    std::thread([result, row] {
      const int handle = Ini_Conf_Write_Lock_File(row.locked);
      const int rc = Conf_Set_Field(row.other, "global", "spelled", "1");
      Ini_Conf_Unlock_File(handle);
      result->set_value(rc);
    }).detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << name << ": waits on itself";
    EXPECT_EQ(done.get(), 0) << name;
  }
}

// Whether /proc/locks lists a waiter on the file with inode `ino`.
bool someone_waits_on(ino_t ino) {
  std::ifstream locks("/proc/locks");
  const std::string tail = ":" + std::to_string(ino) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find(" -> ") != std::string::npos && line.find(tail) != std::string::npos) return true;
  return false;
}

// A writer that waits for the lock while its lock file is removed or
// replaced (someone clearing lock files, a restore) takes the lock of the
// file now in place: it never writes while a later writer holds that one.
TEST_F(Locks, AWaiterOnALockFileRemovedOrReplacedTakesTheNewOne) {
  const std::string lock_file = host("/etc/config/smb.conf.lckfile");
  for (const bool replace : {false, true}) {
    const char *const what = replace ? "replaced" : "removed";
    auto first = FileLock::acquire(host("/etc/config/smb.conf"), LockMode::kExclusive);
    ASSERT_TRUE(first) << what;
    struct stat st {};
    ASSERT_EQ(::stat(lock_file.c_str(), &st), 0) << what;

    std::atomic<bool> waiter_holds{false};
    std::promise<void> release_waiter;
    std::thread waiter([&, released = release_waiter.get_future()]() mutable {
      auto lock = FileLock::acquire(host("/etc/config/smb.conf"), LockMode::kExclusive);
      waiter_holds = lock.is_ok();
      released.wait();
    });
    for (int i = 0; i < 200 && !someone_waits_on(st.st_ino); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(someone_waits_on(st.st_ino)) << what << ": the waiter never waited";

    if (replace) {
      write("/etc/config/.new.lckfile", "");
      ASSERT_EQ(::rename(host("/etc/config/.new.lckfile").c_str(), lock_file.c_str()), 0);
    } else {
      ASSERT_EQ(::unlink(lock_file.c_str()), 0);
    }
    // A writer that comes after the change gets the file now in place.
    std::promise<void> release_later;
    std::promise<bool> later_holds;
    std::thread later([&, released = release_later.get_future()]() mutable {
      auto lock = FileLock::acquire(host("/etc/config/smb.conf"), LockMode::kExclusive);
      later_holds.set_value(lock.is_ok());
      released.wait();
    });
    ASSERT_TRUE(later_holds.get_future().get()) << what;
    first->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(waiter_holds.load()) << what << ": two writers hold the lock at once";
    release_later.set_value();
    later.join();
    for (int i = 0; i < 200 && !waiter_holds; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(waiter_holds.load()) << what;
    release_waiter.set_value();
    waiter.join();
  }
}

TEST_F(Locks, UnwritableFolderIsAnOpenError) {
  auto lock = FileLock::acquire(host("/no/such/dir/file"), LockMode::kShared);
  EXPECT_EQ(lock.code(), NAS_ERR_OPEN);
}

}  // namespace
