// Finding the line of a text file by one of its fields (the passwd-style
// lookups: "the line whose first ':' field is alice").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::frame {

// The first line of the file at `host_path` (without its line feed) whose
// field `n` (see string_field.h) equals `key`; nothing when no line does.
// NAS_ERR_OPEN when the file cannot be opened, NAS_ERR_FAIL when reading
// fails. Lines may be of any length.
Result<std::optional<std::string>> find_line_by_field(const std::string &host_path, std::size_t n, char sep,
                                                      std::string_view key);

}  // namespace nas::frame
