#include "accounts/membership.h"

#include "accounts/account_file.h"
#include "accounts/exact_name.h"
#include "accounts/local_accounts.h"
#include "accounts/names.h"
#include "accounts/system_db.h"
#include "frame/appliance_root.h"
#include "frame/text_compare.h"

namespace nas::accounts {

namespace {

// The name of the group with `gid`: the system's answer, or under an
// appliance root the group file the caller already read.
Result<std::string> group_name_of(std::uint32_t gid, const GroupFile *groups) {
  if (groups == nullptr || frame::root_is_system()) return system_group_name(gid);
  Result<GroupRecord> group = groups->find_by_gid(gid);
  if (!group) return group.status();
  return std::move(group->name);
}

Result<std::string> primary_group_name(std::string_view user, const GroupFile *groups) {
  if (!is_lookup_name(user, kUserNameMax)) return Status(NAS_ERR_NO_USER);
  Result<UserRecord> record = find_local_user(user, NameMatch::kIgnoreCase);
  if (!record && record.code() == NAS_ERR_NO_USER && frame::root_is_system()) record = system_user(user);
  if (!record) return record.status();
  Result<std::string> group = group_name_of(record->gid, groups);
  if (!group && group.code() == NAS_ERR_NO_USER) return Status(NAS_ERR_NO_ID);
  return group;
}

}  // namespace

Result<std::string> primary_group_name(std::string_view user) { return primary_group_name(user, nullptr); }

bool user_belongs_to_group(std::string_view user, std::string_view group) {
  if (!is_lookup_name(user, kUserNameMax) || !is_lookup_name(group, kGroupNameMax)) return false;
  // One read of the group file answers both of its questions. The member
  // list comes first: it needs no pass over passwd.
  Result<GroupFile> groups = GroupFile::read();
  if (!groups) return false;
  Result<GroupRecord> local = groups->find(group, NameMatch::kIgnoreCase);
  if (local && lists_member(local->members, user)) return true;
  Result<std::string> primary = primary_group_name(user, &*groups);
  if (primary && frame::compare_ignoring_case(*primary, group) == 0) return true;
  if (local || local.code() != NAS_ERR_NO_USER || !frame::root_is_system()) return false;
  // A group of the directory services: its members as the system sees them.
  Result<std::string> exact = exact_group_name(group);
  if (!exact) return false;
  Result<GroupRecord> remote = system_group(*exact);
  return remote && lists_member(remote->members, user);
}

}  // namespace nas::accounts
