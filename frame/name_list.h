// Name lists: files of account names, one a line, exactly as `wbinfo -u` and
// `wbinfo -g` print them. The domain and directory caches are such files.
// Empty lines are ignored and a CR before the line end is not part of the
// name; a name never holds a NUL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::frame {

// The stored spelling of the first listed name that equals `name` without
// regard to (ASCII) case. NAS_ERR_NO_USER when it is not listed or the file
// does not exist; NAS_ERR_FAIL when the file cannot be opened or read.
Result<std::string> find_listed_name(const std::string &host_path, std::string_view name);

// The list form of a tool's output: its lines less empty ones and those
// holding a NUL, CR dropped, each ended by a newline. `count` receives the
// number of names.
std::string name_list_from_output(std::string_view output, std::size_t &count);

}  // namespace nas::frame
