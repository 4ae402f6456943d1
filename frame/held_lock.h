// Locks taken by one call and released by a later one, for the C calls that
// keep a lock across calls: by path (NAS_File_Lock / NAS_File_Unlock) or by
// handle (Ini_Conf_*_Lock_File / Ini_Conf_Unlock_File). The holds are
// FileLocks kept per thread in one table; a thread that ends still holding
// some has them released as it exits.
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

// Takes the lock of the file at `host_path` and keeps it under a new handle
// (> 0) of this thread. NAS_ERR_OPEN when it cannot be taken.
Result<int> hold_lock_handle(const std::string &host_path, LockMode mode);

// Releases the hold of this thread under `handle`. NAS_ERR_BAD_ARG when
// there is none.
Status drop_lock_handle(int handle);

}  // namespace nas::frame
