// The text of one setting: its value in a file read without the file's
// lock, and its integer and switch forms. Nothing here keeps state, so the
// platform stand-ins can use it; the configuration service with its locks
// is not linked into the platform library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/ini.h"

namespace nas::conf {

// The value of `key` in `section` of the logical `file`; nothing when the
// file or the field is missing or the file cannot be read. No lock is
// taken: every writer of the configuration files renames a whole new file
// into place, so a reader sees the old text or the new one.
std::optional<std::string> read_field_unlocked(std::string_view file, std::string_view section, std::string_view key,
                                               Case names);

// A decimal int, optional sign, blanks trimmed; nothing for any other text
// or a number beyond int.
std::optional<int> parse_integer(std::string_view text);
// "1", "yes", "true", "on" / "0", "no", "false", "off", in any case.
std::optional<bool> parse_switch(std::string_view text);

}  // namespace nas::conf
