// The extended user profile: items of a user's row in the user and group
// database.
#pragma once

#include <kelvix/userdb.h>

#include <cstddef>

#include "frame/status.h"

namespace nas::userdb {

using ProfileField = char *Address_Book_Info::*;

// Updates the user's row, or adds one (uid from the account files) when
// there is none. A failed lookup is returned and adds nothing.
Status set_profile_item(const char *user, ProfileField field, const char *value);

// Copies the item into `buf` (the empty string on failure).
Status get_profile_item(const char *user, ProfileField field, char *buf, std::size_t size);

}  // namespace nas::userdb
