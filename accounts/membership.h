// Group membership: a user belongs to its primary group and to every group
// that lists it as a member.
#pragma once

#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::accounts {

// The name of the user's primary group. The user is looked up without
// regard to case in the local passwd file and, on the machine's own root,
// in the system database; its gid in the group file (or the system
// database). NAS_ERR_NO_USER for an unknown user, NAS_ERR_NO_ID when no
// group has its gid, NAS_ERR_FAIL when the files cannot be read.
Result<std::string> primary_group_name(std::string_view user);

// True when `group` (any case) is the user's primary group or lists the
// user (any case) as a member: in the local group file, or for a group
// only the directory services know, in the system database on the
// machine's own root.
bool user_belongs_to_group(std::string_view user, std::string_view group);

}  // namespace nas::accounts
