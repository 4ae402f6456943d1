// Numeric ids of users and groups.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/status.h"

namespace nas::accounts {

// The id the system account database gives the name, matched exactly.
// NAS_ERR_NO_USER when it has none.
Result<std::uint32_t> uid_by_name(std::string_view name);
Result<std::uint32_t> gid_by_name(std::string_view name);

// The uid of the account the user name means (its exact spelling settled
// first, so any case finds it), or the gid of the group so named (exactly).
// NAS_ERR_NO_ID on any failure, and for an id the int result cannot carry
// (above INT_MAX).
Result<int> system_user_id(std::string_view name);
Result<int> system_group_id(std::string_view name);

}  // namespace nas::accounts
