// File locks: one lock per real file, held on "<real path>.lckfile", a file
// that is never renamed, so that rewriting the real file by rename does not
// lose the lock. Locks are flock() locks on a descriptor of their own and so
// exclude other processes and other threads alike. A caller that waited
// for a lock it did not hold yet while the lock file was removed or
// replaced locks the file now in place (a held lock that is only made
// exclusive stays on its file).
//
// Within one thread a lock already held on a path is counted, not taken
// twice: nested holders share it and the last release drops it. Asking for
// an exclusive lock while only a shared one is held converts it (flock's
// conversion is not atomic: another writer may get in between); the lock
// falls back to shared when the last exclusive holder releases it.
#pragma once

#include <string>

#include "frame/status.h"

namespace nas::frame {

enum class LockMode { kShared, kExclusive };

class FileLock {
 public:
  // Locks the real file behind `host_path` (links followed), waiting for
  // other holders. NAS_ERR_OPEN when the lock file cannot be opened or
  // locked.
  static Result<FileLock> acquire(const std::string &host_path, LockMode mode);

  // As acquire(kShared), for a reader that can do without the lock: when
  // this process may not open or create the lock file (one that root's
  // writers made, mode 0600, or a read-only folder) it gets a FileLock that
  // holds nothing (held() is false) instead of an error. Writers replace
  // the file by rename, so such a reader still reads a whole file.
  static Result<FileLock> acquire_shared_if_permitted(const std::string &host_path);

  FileLock() = default;
  FileLock(FileLock &&other) noexcept;
  FileLock &operator=(FileLock &&other) noexcept;
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;
  ~FileLock();

  bool held() const { return !lock_path_.empty(); }
  // The real path of the locked file (what a rewrite must replace).
  const std::string &real_path() const { return real_path_; }
  void release();

 private:
  FileLock(std::string lock_path, std::string real_path, LockMode mode)
      : lock_path_(std::move(lock_path)), real_path_(std::move(real_path)), mode_(mode) {}
  static Result<FileLock> take(const std::string &host_path, LockMode mode, bool refusal_is_no_lock);

  std::string lock_path_;
  std::string real_path_;
  LockMode mode_ = LockMode::kShared;
};

// The lock file that guards `real_path`.
std::string lock_file_for(const std::string &real_path);

}  // namespace nas::frame
