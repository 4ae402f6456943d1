// Resolving the real file behind a path, so that rewrites replace the file a
// link points to and never the link itself.
#pragma once

#include <string>

#include "frame/status.h"

namespace nas::frame {

// Follows symbolic links of the last component of `host_path` (relative
// targets resolve against the link's folder) until a path that is not a
// link; a path that does not exist yet is its own real path. The folder of
// the result is canonical (links, ".", ".." and doubled "/" resolved; a
// bare name is in the working folder), so every spelling of one file gives
// the same text.
// NAS_ERR_OPEN for a loop of links or an unreadable link.
Result<std::string> resolve_real_path(const std::string &host_path);

// The folder part of a path ("." when it has none).
std::string dir_name(const std::string &path);

}  // namespace nas::frame
