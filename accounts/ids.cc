#include "accounts/ids.h"

#include <climits>

#include "accounts/exact_name.h"
#include "accounts/names.h"
#include "accounts/system_db.h"

namespace nas::accounts {

namespace {

Result<int> as_id(Result<std::uint32_t> id) {
  if (!id || *id > static_cast<std::uint32_t>(INT_MAX)) return Status(NAS_ERR_NO_ID);
  return static_cast<int>(*id);
}

}  // namespace

Result<std::uint32_t> uid_by_name(std::string_view name) {
  if (!is_lookup_name(name, kUserNameMax)) return Status(NAS_ERR_NO_USER);
  Result<UserRecord> user = system_user(name);
  if (!user) return user.status();
  return user->uid;
}

Result<std::uint32_t> gid_by_name(std::string_view name) {
  if (!is_lookup_name(name, kGroupNameMax)) return Status(NAS_ERR_NO_USER);
  Result<GroupRecord> group = system_group(name);
  if (!group) return group.status();
  return group->gid;
}

Result<int> system_user_id(std::string_view name) {
  Result<std::string> exact = exact_user_name(name);
  if (!exact) return Status(NAS_ERR_NO_ID);
  return as_id(uid_by_name(*exact));
}

Result<int> system_group_id(std::string_view name) { return as_id(gid_by_name(name)); }

}  // namespace nas::accounts
