// The kind of an account: local, or of a directory domain.
#pragma once

#include <string_view>

namespace nas::accounts {

// The values of NAS_Get_User_Type.
enum UserType : int { kUnknownUser = 0, kLocalUser = 1, kDomainUser = 2, kLocalAndDomainUser = 3 };

// The user's type from the comment field of its password database entry
// (found without regard to case): "pdc" domain, "both" local and domain,
// anything else local; kUnknownUser when there is no such user.
int user_type(std::string_view name);

// 0 when no group has the name (see exact_group_name); else the type stored
// for the group's exact name in /etc/config/pdcgroup, 1 when none is.
int group_type(std::string_view name);

}  // namespace nas::accounts
