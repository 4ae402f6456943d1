// Reading a whole file into memory in one pass.
#pragma once

#include <optional>
#include <string>

#include "frame/status.h"

namespace nas::frame {

// The whole content of the regular file at `host_path`; nothing when it
// does not exist. NAS_ERR_OPEN when it cannot be opened or is not a regular
// file (a named pipe is refused at once, never waited on), NAS_ERR_FAIL
// when a read fails.
Result<std::optional<std::string>> read_whole_file(const std::string &host_path);

}  // namespace nas::frame
