#include "frame/held_lock.h"

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "frame/real_path.h"

namespace nas::frame {

namespace {

constexpr std::string_view kLockSuffix = ".lckfile";

using Holds = std::map<std::string, std::vector<FileLock>>;

// Created on the first hold and deleted with the last one. A thread_local
// object with a destructor would be destroyed at thread exit in an order
// relative to FileLock's own per-thread table that we do not control; a
// plain pointer needs no destructor. A thread that ends while holding locks
// leaves this table behind, but its descriptors (and so its locks) are
// closed with FileLock's table.
thread_local Holds *t_holds = nullptr;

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
  if (t_holds == nullptr) t_holds = new Holds;
  (*t_holds)[std::move(key)].push_back(std::move(*lock));
  return Status::ok();
}

Status drop_lock(const std::string &host_path) {
  if (t_holds == nullptr) return Status(NAS_ERR_FAIL);
  auto real = resolve_real_path(guarded_file(host_path));
  if (!real) return Status(NAS_ERR_FAIL);
  const auto it = t_holds->find(lock_file_for(*real));
  if (it == t_holds->end()) return Status(NAS_ERR_FAIL);
  it->second.back().release();
  it->second.pop_back();
  if (it->second.empty()) t_holds->erase(it);
  if (t_holds->empty()) {
    delete t_holds;
    t_holds = nullptr;
  }
  return Status::ok();
}

}  // namespace nas::frame
