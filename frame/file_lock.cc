#include "frame/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <utility>

#include "frame/real_path.h"
#include "frame/unique_fd.h"

namespace nas::frame {

namespace {

struct HeldLock {
  UniqueFd fd;
  int shared = 0;
  int exclusive = 0;
};

// Locks held by this thread, by lock-file path.
thread_local std::map<std::string, HeldLock> t_held;

int flock_retry(int fd, int op) {
  int rc;
  do {
    rc = ::flock(fd, op);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// Why a process may not open or create a lock file: its rights or a
// read-only file system, not a fault of the file.
bool refused_by_rights(int err) { return err == EACCES || err == EPERM || err == EROFS; }

}  // namespace

std::string lock_file_for(const std::string &real_path) { return real_path + ".lckfile"; }

Result<FileLock> FileLock::acquire(const std::string &host_path, LockMode mode) {
  return take(host_path, mode, false);
}

Result<FileLock> FileLock::acquire_shared_if_permitted(const std::string &host_path) {
  return take(host_path, LockMode::kShared, true);
}

Result<FileLock> FileLock::take(const std::string &host_path, LockMode mode, bool refusal_is_no_lock) {
  auto real = resolve_real_path(host_path);
  if (!real) return real.status();
  std::string lock_path = lock_file_for(*real);

  auto it = t_held.find(lock_path);
  if (it == t_held.end()) {
    UniqueFd fd;
    for (;;) {
      fd = UniqueFd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
      if (!fd && refusal_is_no_lock && refused_by_rights(errno)) return FileLock();
      if (!fd) return status_from_errno(errno, NAS_ERR_OPEN);
      if (flock_retry(fd.get(), mode == LockMode::kExclusive ? LOCK_EX : LOCK_SH) != 0)
        return status_from_errno(errno, NAS_ERR_OPEN);
      // A lock file removed or replaced while this call waited for it (by
      // someone clearing lock files, or a restore) guards nothing: whoever
      // came after the change locks the file now in place, and so must this
      // call, or both would hold the file at once.
      struct stat held {};
      struct stat named {};
      if (::fstat(fd.get(), &held) != 0) return status_from_errno(errno, NAS_ERR_OPEN);
      if (::lstat(lock_path.c_str(), &named) == 0) {
        if (named.st_dev == held.st_dev && named.st_ino == held.st_ino) break;
      } else if (errno != ENOENT) {
        return status_from_errno(errno, NAS_ERR_OPEN);
      }
    }
    it = t_held.emplace(lock_path, HeldLock{std::move(fd), 0, 0}).first;
  } else if (mode == LockMode::kExclusive && it->second.exclusive == 0) {
    if (flock_retry(it->second.fd.get(), LOCK_EX) != 0) return status_from_errno(errno, NAS_ERR_OPEN);
  }
  (mode == LockMode::kExclusive ? it->second.exclusive : it->second.shared) += 1;
  return FileLock(std::move(lock_path), std::move(*real), mode);
}

FileLock::FileLock(FileLock &&other) noexcept
    : lock_path_(std::exchange(other.lock_path_, {})),
      real_path_(std::exchange(other.real_path_, {})),
      mode_(other.mode_) {}

FileLock &FileLock::operator=(FileLock &&other) noexcept {
  if (this != &other) {
    release();
    lock_path_ = std::exchange(other.lock_path_, {});
    real_path_ = std::exchange(other.real_path_, {});
    mode_ = other.mode_;
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (lock_path_.empty()) return;
  auto it = t_held.find(lock_path_);
  if (it != t_held.end()) {
    HeldLock &held = it->second;
    (mode_ == LockMode::kExclusive ? held.exclusive : held.shared) -= 1;
    if (held.exclusive == 0 && held.shared == 0) {
      t_held.erase(it);  // closing the descriptor drops the lock
    } else if (mode_ == LockMode::kExclusive && held.exclusive == 0) {
      (void)flock_retry(held.fd.get(), LOCK_SH);
    }
  }
  lock_path_.clear();
  real_path_.clear();
}

}  // namespace nas::frame
