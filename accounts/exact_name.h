// Which account a name means. The local files decide first (the first entry
// equal to the name without regard to case); a name they do not hold is
// looked up in the directory services: the LDAP directory when it is
// enabled, and the Windows domain.
#pragma once

#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::accounts {

// The stored spelling of the user / group `name` means.
// NAS_ERR_NO_USER when no account has that name (also for a name that
// cannot be one, see is_lookup_name), NAS_ERR_FAIL when the local file
// cannot be read. With LDAP enabled the directory is asked first and the
// domain second; a name neither knows is NAS_ERR_NO_USER, for users as for
// groups.
Result<std::string> exact_user_name(std::string_view name);
Result<std::string> exact_group_name(std::string_view name);

// True when the local file holds the name without regard to case.
bool is_local_user(std::string_view name);
bool is_local_group(std::string_view name);

// True when the name is local or, failing that, known to the directory:
// with LDAP enabled to the LDAP directory, else to the domain.
bool is_system_user(std::string_view name);
bool is_system_group(std::string_view name);

}  // namespace nas::accounts
