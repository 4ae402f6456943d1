/*
 * Works on text alone and never asks the file system, so symbolic links are not resolved.
 * path_within compares characters, so both sides should already have the form normalize_path
 * gives.
 */
#include "frame/volume_record.h"

#include <charconv>
#include <vector>

#include "frame/paths.h"

namespace nas::frame {

std::string Volume::mount_point() const { return std::string(paths::kShareRoot) + "/" + mapping_name; }

std::optional<int> numbered_section(std::string_view section, std::string_view prefix, int min) {
  if (!section.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = section.substr(prefix.size());
  // "0" alone passes but "01" does not, so padding cannot give one number a second spelling.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // For "VOL_12x", from_chars stops at the x and end falls short; a number too large for int sets
  // ec.
  if (ec != std::errc() || end != digits.data() + digits.size() || n < min) return std::nullopt;
  return n;
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string normalize_path(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  for (std::size_t pos = 0; pos <= path.size();) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    if (part == "..") {
      // ".." cancels a name but not a kept "..": "a/../../b" gives "../b", while "/../a" gives
      // "/a".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);  // above a relative start: kept
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out.append(parts[i]);
  }
  return out.empty() ? "." : out;
}

bool path_within(std::string_view path, std::string_view dir) {
  if (!path.starts_with(dir)) return false;
  // The next character must be a slash, or "/share/AB" would count as inside "/share/A"; "/"
  // already ends in one.
  return path.size() == dir.size() || dir == "/" || path[dir.size()] == '/';
}

}  // namespace nas::frame
