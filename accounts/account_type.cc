#include "accounts/account_type.h"

#include <optional>
#include <string>

#include "accounts/exact_name.h"
#include "accounts/names.h"
#include "accounts/system_db.h"

namespace nas::accounts {

namespace {

constexpr int kDefaultGroupType = 1;

std::optional<int> stored_group_type(const std::string &) { return std::nullopt; }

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
