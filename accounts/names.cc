#include "accounts/names.h"

#include <algorithm>
#include <array>

#include "frame/text_compare.h"

namespace nas::accounts {

namespace {

constexpr std::uint32_t kOverflowId = 65534;
constexpr std::uint32_t kLastHiddenUid = 499;
constexpr std::uint32_t kLastHiddenGid = 99;

constexpr std::array<std::string_view, 10> kReservedUsers = {
    "admin", "guest", "root", "anonymous", "httpdusr", "[appuser]", "TimeMachine", "dovecot", "ssods", "xmail"};
constexpr std::array<std::string_view, 9> kHiddenUsers = {
    "TimeMachine", "guest", "root", "anonymous", "httpdusr", "[appuser]", "dovecot", "ssods", "xmail"};
constexpr std::array<std::string_view, 6> kReservedGroups = {"administrators", "everyone", "guest",
                                                             "dovecot",        "xmail",    "aid_inet"};
constexpr std::array<std::string_view, 3> kHiddenGroups = {"guest", "dovecot", "xmail"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N> &list, std::string_view name) {
  return std::any_of(list.begin(), list.end(),
                     [name](std::string_view entry) { return frame::compare_ignoring_case(entry, name) == 0; });
}

}  // namespace

bool is_lookup_name(std::string_view name, std::size_t max) {
  return !name.empty() && name.size() <= max &&
         name.find_first_of(std::string_view(":\n\r\0", 4)) == std::string_view::npos;
}

bool is_reserved_user(std::string_view name) { return listed(kReservedUsers, name); }
bool is_hidden_user(std::string_view name) { return listed(kHiddenUsers, name); }
bool is_reserved_group(std::string_view name) { return listed(kReservedGroups, name); }
bool is_hidden_group(std::string_view name) { return listed(kHiddenGroups, name); }

bool is_hidden_uid(std::uint32_t uid) { return (uid >= 1 && uid <= kLastHiddenUid) || uid == kOverflowId; }
bool is_hidden_gid(std::uint32_t gid) { return (gid >= 1 && gid <= kLastHiddenGid) || gid == kOverflowId; }

}  // namespace nas::accounts
