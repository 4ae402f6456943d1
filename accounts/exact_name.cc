#include "accounts/exact_name.h"

#include <kelvix_platform/directory.h>

#include <optional>

#include "accounts/domain_names.h"
#include "accounts/local_accounts.h"
#include "accounts/names.h"

namespace nas::accounts {

namespace {

// The calls that differ between users and groups.
struct Kind {
  std::size_t max_name;
  Result<std::string> (*local)(std::string_view);
  int (*ldap)(char *);
  Result<std::string> (*domain)(std::string_view);
};

Result<std::string> local_user_name(std::string_view name) {
  Result<UserRecord> user = find_local_user(name, NameMatch::kIgnoreCase);
  if (!user) return user.status();
  return std::move(user->name);
}

Result<std::string> local_group_name(std::string_view name) {
  Result<GroupRecord> group = find_local_group(name, NameMatch::kIgnoreCase);
  if (!group) return group.status();
  return std::move(group->name);
}

const Kind kUsers{kUserNameMax, local_user_name, Get_Exact_LDAP_User_Name, domain_user_name};
const Kind kGroups{kGroupNameMax, local_group_name, Get_Exact_LDAP_Group_Name, domain_group_name};

std::optional<std::string> ldap_name(const Kind &kind, std::string_view name) {
  std::string spelling(name);
  if (kind.ldap(spelling.data()) == 0) return std::nullopt;
  return spelling;
}

// The directory's spelling of a name the local file lacks.
Result<std::string> directory_name(const Kind &kind, std::string_view name, bool ldap_enabled) {
  if (ldap_enabled) {
    if (std::optional<std::string> found = ldap_name(kind, name)) return std::move(*found);
  }
  Result<std::string> found = kind.domain(name);
  if (!found) return failure_as(found.status(), NAS_ERR_NO_USER);
  return found;
}

Result<std::string> exact_name(const Kind &kind, std::string_view name) {
  if (!is_lookup_name(name, kind.max_name)) return Status(NAS_ERR_NO_USER);
  Result<std::string> local = kind.local(name);
  if (local || local.code() != NAS_ERR_NO_USER) return local;
  return directory_name(kind, name, Is_LDAP_Enable() != 0);
}

bool is_local(const Kind &kind, std::string_view name) {
  return is_lookup_name(name, kind.max_name) && kind.local(name).is_ok();
}

bool is_system(const Kind &kind, std::string_view name) {
  if (!is_lookup_name(name, kind.max_name)) return false;
  if (kind.local(name)) return true;
  if (Is_LDAP_Enable() != 0) return ldap_name(kind, name).has_value();
  return kind.domain(name).is_ok();
}

}  // namespace

Result<std::string> exact_user_name(std::string_view name) { return exact_name(kUsers, name); }
Result<std::string> exact_group_name(std::string_view name) { return exact_name(kGroups, name); }

bool is_local_user(std::string_view name) { return is_local(kUsers, name); }
bool is_local_group(std::string_view name) { return is_local(kGroups, name); }

bool is_system_user(std::string_view name) { return is_system(kUsers, name); }
bool is_system_group(std::string_view name) { return is_system(kGroups, name); }

}  // namespace nas::accounts
