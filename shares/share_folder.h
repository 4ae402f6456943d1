// The folder of a new share.
#pragma once

#include <string>

#include "frame/status.h"

namespace nas::shares {

// Makes the folder at the logical `path` (mode 0777: Samba's user lists,
// not the mode, decide who may use a share) when it is missing; its parent
// must exist. Sets `created` when this call made it.
// NAS_ERR_NOT_EXIST when the parent is missing, NAS_ERR_FAIL when the path
// is something other than a folder or the folder cannot be made.
Status ensure_share_folder(const std::string &path, bool &created);

// Removes a folder ensure_share_folder made, if it is still empty.
void undo_share_folder(const std::string &path) noexcept;

}  // namespace nas::shares
