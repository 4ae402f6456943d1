// Setting the user lists of shares from access entries.
#pragma once

#include <kelvix/share_record.h>

#include <string>
#include <string_view>
#include <vector>

namespace nas::shares {

// Set_Share_Privilege: see include/kelvix/share_access.h.
int set_share_privilege(std::string_view share, const std::vector<std::string> &entries);

// Set_Share_Privilege_Ex on the chain a handle holds (null: -1).
int set_share_privilege_ex(SMB_SHARE_RECORD *chain, std::string_view share, char *const entries[], int count,
                           bool clear);

}  // namespace nas::shares
