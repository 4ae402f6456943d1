#include "shares/share_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "frame/appliance_root.h"

namespace nas::shares {

Status ensure_share_folder(const std::string &path, bool &created) {
  created = false;
  const std::string host = frame::host_path(path);
  struct stat st {};
  if (::stat(host.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? Status::ok() : Status(NAS_ERR_FAIL);
  if (errno != ENOENT) return status_from_errno(errno, NAS_ERR_FAIL);
  if (::mkdir(host.c_str(), 0777) != 0) {
    if (errno == ENOENT) return Status(NAS_ERR_NOT_EXIST);
    if (errno == EEXIST && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status::ok();
    return status_from_errno(errno, NAS_ERR_FAIL);
  }
  created = true;
  // mkdir applied the umask.
  if (::chmod(host.c_str(), 0777) != 0) {
    const int err = errno;
    ::rmdir(host.c_str());
    created = false;
    return status_from_errno(err, NAS_ERR_FAIL);
  }
  return Status::ok();
}

void undo_share_folder(const std::string &path) noexcept {
  // Part of a failed creation's cleanup, which may be running because
  // memory ran out: the folder then stays rather than the cleanup failing.
  try {
    ::rmdir(frame::host_path(path).c_str());
  } catch (const std::bad_alloc &) {
  }
}

}  // namespace nas::shares
