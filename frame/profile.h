// Profile reads: configuration fields with a default, as text, integer or
// switch. Every failure to read (missing file or field, unreadable file)
// gives the default, as profile callers expect.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/conf_file.h"
#include "frame/setting_value.h"

namespace nas::conf {

std::string profile_string(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view fallback, const Options &opt = {});
int profile_integer(std::string_view file, std::string_view section, std::string_view key, int fallback,
                    const Options &opt = {});
// 1 or 0 for a switch value, else `fallback`.
int profile_switch(std::string_view file, std::string_view section, std::string_view key, int fallback,
                   const Options &opt = {});

}  // namespace nas::conf
