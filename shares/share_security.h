// Access levels of users to shares, from the share's user lists.
#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.h"
#include "shares/access_snapshot.h"

namespace nas::shares {

// The entries of a share's list (Get_NAS_User_List_For_Share).
Result<std::vector<std::string>> share_list_entries(std::string_view share, ListKind kind);

// The IDs of a share's list (Get_NAS_ID_List_For_Share_Ex).
Result<IdList> share_list_ids(std::string_view share, ListKind kind);

// True when the list covers the user (Found_NAS_Security_For_Share).
bool list_covers(const IdList &ids, uid_t uid, std::span<const gid_t> gids, bool every_user);

struct Security {
  int level = 0;                     // 0, 1, 2
  std::optional<ListKind> decided;   // the list that gave the level
};

// The access level of `user` to `share`; level 0 when the user is unknown
// or the files cannot be read.
Security user_security(std::string_view user, std::string_view share, bool every_user);

}  // namespace nas::shares
