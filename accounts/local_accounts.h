// Lookups in the appliance root's own account files, /etc/passwd and
// /etc/group, each one pass over the file that stops at the first match.
//
// Errors: NAS_ERR_NO_USER when no well-formed entry matches, NAS_ERR_FAIL
// when the file cannot be opened or read (NAS_ERR_NO_MEMORY when memory
// runs out).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::accounts {

enum class NameMatch { kIgnoreCase, kExact };

struct UserRecord {
  std::string name;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::string comment;
};

struct GroupRecord {
  std::string name;
  std::uint32_t gid = 0;
  std::string members;
};

Result<UserRecord> find_local_user(std::string_view name, NameMatch match);
Result<GroupRecord> find_local_group(std::string_view name, NameMatch match);
Result<GroupRecord> find_local_group_by_gid(std::uint32_t gid);

// The number of passwd entries whose uid is not hidden.
Result<int> count_visible_users();

}  // namespace nas::accounts
