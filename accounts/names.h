// What a user or group name may be in a lookup, and the fixed lists of
// reserved and hidden accounts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nas::accounts {

// Longest user name (its buffers hold 32 characters and a terminator) and
// longest group name (257-byte buffers).
inline constexpr std::size_t kUserNameMax = 32;
inline constexpr std::size_t kGroupNameMax = 256;

// True when `name` can name an account at all: not empty, at most `max`
// bytes, and free of the separators of the account files (":", line ends)
// and of NUL. Any other name matches nothing.
bool is_lookup_name(std::string_view name, std::size_t max);

// The fixed lists, compared without regard to case.
bool is_reserved_user(std::string_view name);
bool is_hidden_user(std::string_view name);
bool is_reserved_group(std::string_view name);
bool is_hidden_group(std::string_view name);

// Hidden ids: system accounts and the overflow id "nobody".
bool is_hidden_uid(std::uint32_t uid);
bool is_hidden_gid(std::uint32_t gid);

}  // namespace nas::accounts
