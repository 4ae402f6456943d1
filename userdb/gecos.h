// The profile items that the passwd comment field carries for a user.
#pragma once

#include <string>
#include <string_view>

namespace nas::userdb {

enum class GecosItem { kFullName, kEmail, kDescription };

// The full name is the comment's first comma-separated part, or nothing
// when the field only records a domain account's origin ("pdc", "both").
// The account files hold no e-mail address and no description: empty.
std::string gecos_item(std::string_view comment, GecosItem item);

}  // namespace nas::userdb
