#include "frame/setting_value.h"

#include <charconv>

#include "frame/appliance_root.h"
#include "frame/whole_file.h"

namespace nas::conf {

std::optional<std::string> read_field_unlocked(std::string_view file, std::string_view section, std::string_view key,
                                               Case names) {
  auto text = frame::read_whole_file(frame::host_path(file));
  if (!text || !*text) return std::nullopt;
  auto value = find_value(**text, section, key, names);
  if (!value) return std::nullopt;
  return std::string(*value);
}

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

}  // namespace nas::conf
