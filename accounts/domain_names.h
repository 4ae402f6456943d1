// The Windows domain's user and group names, from the caches that the
// domain refresh fills with what `wbinfo -u` and `wbinfo -g` print.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::accounts {

// The cached spelling of a domain user or group that equals `name` without
// regard to case. NAS_ERR_NO_USER when it is not cached (or no cache exists
// yet, or `name` is no account name), NAS_ERR_FAIL when the cache cannot be
// read.
Result<std::string> domain_user_name(std::string_view name);
Result<std::string> domain_group_name(std::string_view name);

struct DomainNameCounts {
  std::size_t users = 0;
  std::size_t groups = 0;
};

// Asks the domain for its users and groups (wbinfo -u, wbinfo -g) and, when
// both answers arrive, replaces both caches, each atomically. A failed
// query leaves both caches as they were: NAS_ERR_OPEN when the output
// cannot be collected, NAS_ERR_FAIL when wbinfo fails or a cache cannot be
// written.
Result<DomainNameCounts> refresh_domain_names();

}  // namespace nas::accounts
