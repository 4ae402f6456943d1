#include "frame/held_lock.h"

#include <limits>
#include <map>
#include <string_view>
#include <vector>

#include "frame/real_path.h"

namespace nas::frame {

namespace {

constexpr std::string_view kLockSuffix = ".lckfile";

struct Holds {
  std::map<std::string, std::vector<FileLock>> by_lock_file;
  std::map<int, FileLock> by_handle;

  bool empty() const { return by_lock_file.empty() && by_handle.empty(); }
};

// Created with the first hold and deleted with the last one. The holds are
// FileLocks, whose release needs FileLock's own per-thread table, so they
// must go before it at thread exit. Thread-local objects are destroyed in
// the reverse order of their construction: the table here is therefore a
// plain pointer, and the one object with a destructor (ExitRelease) is first
// touched only once a lock was taken, when FileLock's table already exists.
thread_local Holds *t_holds = nullptr;

// The last handle given out by this thread; handles are not reused while
// the counter has not wrapped.
thread_local int t_last_handle = 0;

struct ExitRelease {
  ~ExitRelease() {
    delete t_holds;
    t_holds = nullptr;
  }
};
thread_local ExitRelease t_exit_release;

// The table, created for a lock just taken.
Holds &holds_for_new_lock() {
  if (t_holds == nullptr) {
    t_holds = new Holds;
    // Constructs it now, after FileLock's table, if not yet done.
    static_cast<void>(&t_exit_release);
  }
  return *t_holds;
}

void delete_if_empty() {
  if (t_holds != nullptr && t_holds->empty()) {
    delete t_holds;
    t_holds = nullptr;
  }
}

// The file a lock guards: "<x>.lckfile" is the lock file of <x>.
std::string guarded_file(const std::string &host_path) {
  const std::string_view path = host_path;
  if (path.size() > kLockSuffix.size() && path.ends_with(kLockSuffix))
    return std::string(path.substr(0, path.size() - kLockSuffix.size()));
  return host_path;
}

}  // namespace

Status hold_lock(const std::string &host_path, LockMode mode) {
  auto lock = FileLock::acquire(guarded_file(host_path), mode);
  if (!lock) return lock.status();
  std::string key = lock_file_for(lock->real_path());
  holds_for_new_lock().by_lock_file[std::move(key)].push_back(std::move(*lock));
  return Status::ok();
}

Status drop_lock(const std::string &host_path) {
  if (t_holds == nullptr) return Status(NAS_ERR_FAIL);
  auto real = resolve_real_path(guarded_file(host_path));
  if (!real) return Status(NAS_ERR_FAIL);
  auto &by_lock_file = t_holds->by_lock_file;
  const auto it = by_lock_file.find(lock_file_for(*real));
  if (it == by_lock_file.end()) return Status(NAS_ERR_FAIL);
  it->second.back().release();
  it->second.pop_back();
  if (it->second.empty()) by_lock_file.erase(it);
  delete_if_empty();
  return Status::ok();
}

Result<int> hold_lock_handle(const std::string &host_path, LockMode mode) {
  auto lock = FileLock::acquire(host_path, mode);
  if (!lock) return lock.status();
  auto &by_handle = holds_for_new_lock().by_handle;
  do {
    t_last_handle = t_last_handle == std::numeric_limits<int>::max() ? 1 : t_last_handle + 1;
  } while (by_handle.count(t_last_handle) != 0);
  by_handle.emplace(t_last_handle, std::move(*lock));
  return t_last_handle;
}

Status drop_lock_handle(int handle) {
  if (t_holds == nullptr || t_holds->by_handle.erase(handle) != 1) return Status(NAS_ERR_BAD_ARG);
  delete_if_empty();
  return Status::ok();
}

}  // namespace nas::frame
