#include "accounts/account_type.h"

#include <optional>
#include <string>

#include "accounts/exact_name.h"
#include "accounts/names.h"
#include "accounts/system_db.h"
#include "frame/conf_file.h"
#include "frame/paths.h"
#include "frame/profile.h"

namespace nas::accounts {

namespace {

constexpr int kDefaultGroupType = 1;
// The type is read into a value buffer of this size: longer values are cut.
constexpr std::size_t kTypeValueBuffer = 257;

// pdcgroup holds one field per group, before any section header.
std::optional<int> stored_group_type(const std::string &group) {
  Result<std::string> value = conf::get_field(paths::kPdcGroup, "", group);
  if (!value) return std::nullopt;
  return conf::parse_integer(std::string_view(*value).substr(0, kTypeValueBuffer - 1));
}

}  // namespace

int user_type(std::string_view name) {
  if (!is_lookup_name(name, kUserNameMax)) return kUnknownUser;
  Result<UserRecord> user = system_user_ignoring_case(name);
  if (!user) return kUnknownUser;
  if (user->comment == "pdc") return kDomainUser;
  if (user->comment == "both") return kLocalAndDomainUser;
  return kLocalUser;
}

int group_type(std::string_view name) {
  Result<std::string> exact = exact_group_name(name);
  if (!exact) return 0;
  return stored_group_type(*exact).value_or(kDefaultGroupType);
}

}  // namespace nas::accounts
