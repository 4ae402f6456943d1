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

// The IDs of a share's list (Get_NAS_ID_List_For_Share_Ex); the entries
// that name the session's user or group are in `per_user` only.
Result<IdList> share_list_ids(std::string_view share, ListKind kind);

// As share_list_ids, with the entries that name the session's user or
// group read for the first account of ID `uid` (nothing when there is
// none), for Found_NAS_Security_For_Share.
Result<IdList> share_list_ids_for(std::string_view share, ListKind kind, uid_t uid);

// True when the list covers the user (Found_NAS_Security_For_Share): a SID
// of every user, the user's ID, NAS_EVERY_USER_ID with `every_user`, or
// one of `gids`.
bool list_covers(const IdList &ids, uid_t uid, std::span<const gid_t> gids, bool every_user);

struct Security {
  int level = 0;                     // 0, 1, 2
  std::optional<ListKind> decided;   // the list that gave the level
};

// The access level of `user` to `share`; level 0 when the user is unknown
// or the files cannot be read.
Security user_security(std::string_view user, std::string_view share, bool every_user);

}  // namespace nas::shares
