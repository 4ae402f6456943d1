#include "frame/profile.h"

#include <charconv>

namespace nas::conf {

std::optional<int> parse_integer(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars takes a '-' of its own: "+-5" is no number.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  int value = 0;
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<bool> parse_switch(std::string_view text) {
  text = trim(text);
  for (std::string_view word : {"1", "yes", "true", "on"})
    if (names_equal(text, word, Case::kInsensitive)) return true;
  for (std::string_view word : {"0", "no", "false", "off"})
    if (names_equal(text, word, Case::kInsensitive)) return false;
  return std::nullopt;
}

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
