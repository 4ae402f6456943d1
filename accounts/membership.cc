#include "accounts/membership.h"

#include "accounts/account_file.h"
#include "accounts/exact_name.h"
#include "accounts/local_accounts.h"
#include "accounts/names.h"
#include "accounts/system_db.h"
#include "frame/appliance_root.h"
#include "frame/text_compare.h"

namespace nas::accounts {

Result<std::string> primary_group_name(std::string_view user) {
  if (!is_lookup_name(user, kUserNameMax)) return Status(NAS_ERR_NO_USER);
  Result<UserRecord> record = find_local_user(user, NameMatch::kIgnoreCase);
  if (!record && record.code() == NAS_ERR_NO_USER && frame::root_is_system()) record = system_user(user);
  if (!record) return record.status();
  Result<std::string> group = system_group_name(record->gid);
  if (!group && group.code() == NAS_ERR_NO_USER) return Status(NAS_ERR_NO_ID);
  return group;
}

bool user_belongs_to_group(std::string_view user, std::string_view group) {
  if (!is_lookup_name(user, kUserNameMax) || !is_lookup_name(group, kGroupNameMax)) return false;
  // The member list is one pass over the group file and answers most
  // questions; the primary group costs a pass over passwd as well.
  Result<GroupRecord> local = find_local_group(group, NameMatch::kIgnoreCase);
  if (local && lists_member(local->members, user)) return true;
  Result<std::string> primary = primary_group_name(user);
  if (primary && frame::compare_ignoring_case(*primary, group) == 0) return true;
  if (local || local.code() != NAS_ERR_NO_USER || !frame::root_is_system()) return false;
  // A group of the directory services: its members as the system sees them.
  Result<std::string> exact = exact_group_name(group);
  if (!exact) return false;
  Result<GroupRecord> remote = system_group(*exact);
  return remote && lists_member(remote->members, user);
}

}  // namespace nas::accounts
