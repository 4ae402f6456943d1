// C interface of account lookup and classification.
#include <kelvix/accounts.h>

#include <cstring>
#include <string_view>

#include "accounts/account_type.h"
#include "accounts/domain_names.h"
#include "accounts/exact_name.h"
#include "accounts/ids.h"
#include "accounts/local_accounts.h"
#include "accounts/membership.h"
#include "accounts/names.h"
#include "frame/buffer.h"
#include "frame/c_api.h"

using nas::guarded;
namespace acc = nas::accounts;

namespace {

// A caller's name, read no further than one byte past the longest account
// name, so that an over-long name is seen as such without reading it all.
std::string_view name_arg(const char *name, std::size_t max) {
  return {name, nas::frame::bounded_length(name, max + 1)};
}

// Writes a settled spelling over the caller's name (of equal length).
int correct_in_place(char *name, std::size_t max, nas::Result<std::string> (*settle)(std::string_view)) {
  if (name == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    const std::string_view given = name_arg(name, max);
    nas::Result<std::string> exact = settle(given);
    if (!exact) return exact.code();
    nas::frame::copy_to_buffer(*exact, name, static_cast<std::ptrdiff_t>(given.size() + 1));
    return NAS_OK;
  });
}

// A 1/0 test of a name; 0 for a null name and on any failure.
int test_name(const char *name, std::size_t max, bool (*test)(std::string_view)) {
  if (name == nullptr) return 0;
  return guarded([&] { return test(name_arg(name, max)) ? 1 : 0; }, 0);
}

uint32_t id_or_none(const char *name, std::size_t max, nas::Result<std::uint32_t> (*lookup)(std::string_view)) {
  uint32_t id = NAS_NO_ID;
  if (name == nullptr) return id;
  guarded([&] {
    nas::Result<std::uint32_t> found = lookup(name_arg(name, max));
    if (found) id = *found;
    return 0;
  });
  return id;
}

int id_or_code(const char *name, std::size_t max, nas::Result<int> (*lookup)(std::string_view)) {
  if (name == nullptr) return NAS_ERR_NO_ID;
  return guarded([&] {
    nas::Result<int> id = lookup(name_arg(name, max));
    return id ? *id : id.code();
  });
}

}  // namespace

extern "C" {

uint32_t get_uid_by_name(const char *name) { return id_or_none(name, acc::kUserNameMax, acc::uid_by_name); }
uint32_t get_gid_by_name(const char *name) { return id_or_none(name, acc::kGroupNameMax, acc::gid_by_name); }

int Get_System_User_ID(const char *name) { return id_or_code(name, acc::kUserNameMax, acc::system_user_id); }
int Get_System_Group_ID(const char *name) { return id_or_code(name, acc::kGroupNameMax, acc::system_group_id); }

int get_total_user_count(void) {
  return guarded(
      [] {
        nas::Result<int> count = acc::count_visible_users();
        return count ? *count : 0;
      },
      0);
}

int Get_Exact_System_User_Name(char *name) { return correct_in_place(name, acc::kUserNameMax, acc::exact_user_name); }
int Get_Exact_NAS_User_Name(char *name) { return Get_Exact_System_User_Name(name); }
int Get_Exact_System_Group_Name(char *name) {
  return correct_in_place(name, acc::kGroupNameMax, acc::exact_group_name);
}
int Get_Exact_NAS_Group_Name(char *name) { return Get_Exact_System_Group_Name(name); }

int Get_Exact_Domain_User_Name(char *name) { return correct_in_place(name, acc::kUserNameMax, acc::domain_user_name); }
int Get_Exact_Domain_Group_Name(char *name) {
  return correct_in_place(name, acc::kGroupNameMax, acc::domain_group_name);
}

int Refresh_Domain_Name_Cache(int *user_count, int *group_count) {
  return guarded([&] {
    nas::Result<acc::DomainNameCounts> counts = acc::refresh_domain_names();
    if (!counts) return counts.code();
    if (user_count) *user_count = static_cast<int>(counts->users);
    if (group_count) *group_count = static_cast<int>(counts->groups);
    return NAS_OK;
  });
}

int Is_Reserved_User(const char *name) { return test_name(name, acc::kUserNameMax, acc::is_reserved_user); }
int Is_Hidden_User(const char *name) { return test_name(name, acc::kUserNameMax, acc::is_hidden_user); }
int Is_Reserved_Group(const char *name) { return test_name(name, acc::kGroupNameMax, acc::is_reserved_group); }
int Is_Hidden_Group(const char *name) { return test_name(name, acc::kGroupNameMax, acc::is_hidden_group); }

int Is_Hidden_User_By_Uid(uint32_t uid) { return acc::is_hidden_uid(uid) ? 1 : 0; }
int Is_Hidden_Group_By_Gid(uint32_t gid) { return acc::is_hidden_gid(gid) ? 1 : 0; }

int Is_Hidden_User_By_Name(const char *name) {
  const uint32_t uid = get_uid_by_name(name);
  return uid != NAS_NO_ID && acc::is_hidden_uid(uid) ? 1 : 0;
}
int Is_Hidden_Group_By_Name(const char *name) {
  const uint32_t gid = get_gid_by_name(name);
  return gid != NAS_NO_ID && acc::is_hidden_gid(gid) ? 1 : 0;
}

int Is_System_Local_User(const char *name) { return test_name(name, acc::kUserNameMax, acc::is_local_user); }
int Is_System_Local_Group(const char *name) { return test_name(name, acc::kGroupNameMax, acc::is_local_group); }
int IsLocalUser(const char *name) { return Is_System_Local_User(name); }

int Is_System_User(const char *name) { return test_name(name, acc::kUserNameMax, acc::is_system_user); }
int Is_System_Group(const char *name) { return test_name(name, acc::kGroupNameMax, acc::is_system_group); }

int NAS_Get_User_Type(const char *name) {
  if (name == nullptr) return NAS_USER_TYPE_UNKNOWN;
  return guarded([&] { return acc::user_type(name_arg(name, acc::kUserNameMax)); }, NAS_USER_TYPE_UNKNOWN);
}

int NAS_Get_Group_Type(const char *name) {
  if (name == nullptr) return 0;
  return guarded([&] { return acc::group_type(name_arg(name, acc::kGroupNameMax)); }, 0);
}

int Get_Group_Name_By_User_Name(const char *user, char *group, int size) {
  if (user == nullptr || group == nullptr || size < 1) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    nas::Result<std::string> name = acc::primary_group_name(name_arg(user, acc::kUserNameMax));
    if (!name) return name.code();
    nas::frame::copy_to_buffer(*name, group, size);
    return NAS_OK;
  });
}

int User_Belongs_To_Group(const char *user, const char *group) {
  if (user == nullptr || group == nullptr) return 0;
  return guarded(
      [&] {
        return acc::user_belongs_to_group(name_arg(user, acc::kUserNameMax), name_arg(group, acc::kGroupNameMax))
                   ? 1
                   : 0;
      },
      0);
}

}  // extern "C"
