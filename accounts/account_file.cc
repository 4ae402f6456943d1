#include "accounts/account_file.h"

#include <array>
#include <cstddef>

#include "frame/text_compare.h"

namespace nas::accounts {

namespace {

// The fields an entry cannot do without: name, password and ids. The
// others (comment, home, shell; the member list) may be missing from the
// end of the line, as the C library's readers allow.
constexpr std::size_t kPasswdRequiredFields = 4;
constexpr std::size_t kGroupRequiredFields = 3;


// What the C library's readers parse of a line: blanks at its start are
// skipped, and a line that then starts with "#" is a comment (nothing).
std::string_view entry_text(std::string_view line) {
  std::size_t skip = 0;
  while (skip < line.size() && is_c_space(line[skip])) ++skip;
  line.remove_prefix(skip);
  if (!line.empty() && line.front() == '#') return {};
  return line;
}

// Splits `line` at ":" into at least `min` and at most N fields; the last
// field takes the rest of the line, colons included, and the fields a short
// line lacks are empty.
template <std::size_t N>
std::optional<std::array<std::string_view, N>> split_fields(std::string_view line, std::size_t min) {
  line = entry_text(line);
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  std::array<std::string_view, N> fields;
  std::size_t count = 0;
  while (true) {
    if (count == N - 1) {
      fields[count++] = line;
      break;
    }
    const std::size_t colon = line.find(':');
    fields[count++] = line.substr(0, colon);
    if (colon == std::string_view::npos) break;
    line.remove_prefix(colon + 1);
  }
  if (count < min || fields[0].empty()) return std::nullopt;
  return fields;
}

// A decimal id: digits only, below (uint32_t)-1, which means "no id".
std::optional<std::uint32_t> parse_id(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value >= UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<PasswdEntry> parse_passwd_line(std::string_view line) {
  const auto f = split_fields<7>(line, kPasswdRequiredFields);
  if (!f) return std::nullopt;
  const auto uid = parse_id((*f)[2]);
  const auto gid = parse_id((*f)[3]);
  if (!uid || !gid) return std::nullopt;
  return PasswdEntry{(*f)[0], (*f)[1], *uid, *gid, (*f)[4], (*f)[5], (*f)[6]};
}

std::optional<GroupEntry> parse_group_line(std::string_view line) {
  const auto f = split_fields<4>(line, kGroupRequiredFields);
  if (!f) return std::nullopt;
  const auto gid = parse_id((*f)[2]);
  if (!gid) return std::nullopt;
  return GroupEntry{(*f)[0], (*f)[1], *gid, (*f)[3]};
}

std::string_view line_name(std::string_view line) {
  line = entry_text(line);
  return line.substr(0, line.find(':'));
}

bool lists_member(std::string_view members, std::string_view user) {
  return any_member(members, [&](std::string_view member) { return frame::compare_ignoring_case(member, user) == 0; });
}

}  // namespace nas::accounts
