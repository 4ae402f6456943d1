// Locks taken by one call and released by a later one, for the C calls that
// hand the caller no handle (NAS_File_Lock / NAS_File_Unlock). The holds are
// FileLocks kept per thread, by lock file, and released last-in first-out.
#pragma once

#include <string>

#include "frame/file_lock.h"
#include "frame/status.h"

namespace nas::frame {

// Takes the lock of the file at `host_path` (a path ending in ".lckfile"
// names the lock file itself) and keeps it. NAS_ERR_OPEN when it cannot be
// taken.
Status hold_lock(const std::string &host_path, LockMode mode);

// Releases the latest hold of this thread on the same lock. NAS_ERR_FAIL
// when there is none.
Status drop_lock(const std::string &host_path);

}  // namespace nas::frame
