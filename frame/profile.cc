#include "frame/profile.h"

namespace nas::conf {

std::string profile_string(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view fallback, const Options &opt) {
  auto value = get_field(file, section, key, opt);
  return value ? std::move(*value) : std::string(fallback);
}

int profile_integer(std::string_view file, std::string_view section, std::string_view key, int fallback,
                    const Options &opt) {
  auto value = get_field(file, section, key, opt);
  if (!value) return fallback;
  return parse_integer(*value).value_or(fallback);
}

int profile_switch(std::string_view file, std::string_view section, std::string_view key, int fallback,
                   const Options &opt) {
  auto value = get_field(file, section, key, opt);
  if (!value) return fallback;
  const auto on = parse_switch(*value);
  return on ? (*on ? 1 : 0) : fallback;
}

}  // namespace nas::conf
