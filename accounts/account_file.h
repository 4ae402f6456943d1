// The lines of the account files /etc/passwd and /etc/group.
//
// A passwd line has seven fields separated by ":" (name, password, uid, gid,
// comment, home, shell), a group line four (name, password, gid, members
// separated by ","); the fields after the ids may be missing from the end of
// the line, and the last field (shell, members) takes the rest of the line,
// colons included. Blanks at the start of a line are skipped, and a line
// that then starts with "#" is a comment. A line is an entry only when it
// has a non-empty name, decimal ids below 2^32 - 1 and no NUL; any other
// line is skipped by every reader, as the C library's readers skip it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nas::accounts {

struct PasswdEntry {
  std::string_view name;
  std::string_view password;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::string_view comment;
  std::string_view home;
  std::string_view shell;
};

struct GroupEntry {
  std::string_view name;
  std::string_view password;
  std::uint32_t gid = 0;
  std::string_view members;
};

// The entry a line holds (views into `line`), or nothing for a malformed line.
std::optional<PasswdEntry> parse_passwd_line(std::string_view line);
std::optional<GroupEntry> parse_group_line(std::string_view line);

// The name field of a line (everything before the first ":", after the
// blanks that start it; empty for a comment), without checking the rest:
// lookups compare it first and parse only the lines whose name matches.
std::string_view line_name(std::string_view line);

// The blanks of the C locale's isspace().
constexpr bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Calls `each` with every member of a group line's comma-separated
// `members` in order, as the C library reads them: the blanks before a
// member are no part of it, and empty members ("bob,,carol") are none.
// Stops at the first call that returns true, and returns whether one did.
template <class Each>
bool any_member(std::string_view members, Each &&each) {
  for (;;) {
    const std::size_t comma = members.find(',');
    std::string_view member = members.substr(0, comma);
    while (!member.empty() && is_c_space(member.front())) member.remove_prefix(1);
    if (!member.empty() && each(member)) return true;
    if (comma == std::string_view::npos) return false;
    members.remove_prefix(comma + 1);
  }
}

// True when the comma-separated `members` list `user` without regard to case.
bool lists_member(std::string_view members, std::string_view user);

}  // namespace nas::accounts
