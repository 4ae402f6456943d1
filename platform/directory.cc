/*
 * Answers directory questions from local files: a switch read from the system configuration, and
 * name lookups that share correct_from_list and differ only in the cache they search. Each entry
 * point works inside nas::guarded with 0 as the fallback, so a caller cannot tell a failure from a
 * plain "no".
 */
#include <kelvix_platform/directory.h>

#include <cstring>
#include <string>

#include "frame/appliance_root.h"
#include "frame/buffer.h"
#include "frame/c_api.h"
#include "frame/name_list.h"
#include "frame/paths.h"
#include "frame/setting_value.h"

namespace {

// The switch in Kelvix.conf.
constexpr char kLdapSection[] = "LDAP";
constexpr char kLdapSwitch[] = "Enable";

int correct_from_list(const char *cache, char *name) {
  if (name == nullptr) return 0;
  return nas::guarded(
      [&] {
        const std::size_t len = std::strlen(name);
        nas::Result<std::string> found = nas::frame::find_listed_name(nas::frame::host_path(cache), {name, len});
        if (!found) return 0;
        // A match differs from the caller's text in ASCII case alone, so it has the same length:
        // "bob" offers 4 bytes, enough for "Bob" and its NUL.
        nas::frame::copy_to_buffer(*found, name, static_cast<std::ptrdiff_t>(len + 1));
        return 1;
      },
      0);
}

}  // namespace

extern "C" {

int Is_LDAP_Enable(void) {
  return nas::guarded(
      [] {
        // Section and key as written, the configuration service's default.
        auto value = nas::conf::read_field_unlocked(nas::paths::kSystemConf, kLdapSection, kLdapSwitch,
                                                    nas::conf::Case::kSensitive);
        // A missing field and a value that parse_switch does not understand both end up as off.
        return value && nas::conf::parse_switch(*value).value_or(false) ? 1 : 0;
      },
      0);
}

int Get_Exact_LDAP_User_Name(char *name) { return correct_from_list(nas::paths::kLdapUserCache, name); }

int Get_Exact_LDAP_Group_Name(char *name) { return correct_from_list(nas::paths::kLdapGroupCache, name); }

}  // extern "C"
