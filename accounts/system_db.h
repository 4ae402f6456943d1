// The system account database: what getpwnam(3) and its kin answer. On the
// machine's own root that is NSS, so that directory and domain accounts
// resolve as the system resolves them; under any other appliance root it is
// the root's own files, with names matched exactly as NSS matches them.
//
// Errors: NAS_ERR_NO_USER for an unknown name or id, NAS_ERR_FAIL when the
// database cannot be read.
//
// The two enumerations below take turns across the library's threads, as
// the system keeps one enumeration cursor per process; an application that
// enumerates the database itself at the same moment can still cut one short.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "accounts/local_accounts.h"
#include "frame/status.h"

namespace nas::accounts {

Result<UserRecord> system_user(std::string_view name);
// The first user whose ID is `uid` (getpwuid(3); under another root the
// first line of its /etc/passwd with that ID).
Result<UserRecord> system_user_by_uid(std::uint32_t uid);
Result<GroupRecord> system_group(std::string_view name);
Result<std::string> system_group_name(std::uint32_t gid);

// Calls `visit` with every user of the whole database, in its order (an
// enumeration, setpwent/getpwent/endpwent, on the machine's own root).
// Under any other root a missing /etc/passwd is NAS_ERR_NOT_EXIST, as for
// for_each_local_user.
Status for_each_system_user(const std::function<void(const UserRecord &)> &visit);

// The first user of the whole database whose name equals `name` without
// regard to case (an enumeration, setpwent/getpwent/endpwent, on the
// machine's own root).
Result<UserRecord> system_user_ignoring_case(std::string_view name);

}  // namespace nas::accounts
