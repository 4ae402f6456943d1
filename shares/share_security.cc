#include "shares/share_security.h"

#include <algorithm>

#include "shares/share_name.h"

namespace nas::shares {

namespace {

// Share names as the list readers take them: leading, trailing and
// repeated blanks dropped.
std::string list_share_name(std::string_view share) { return trim_share_name(share); }

}  // namespace

Result<std::vector<std::string>> share_list_entries(std::string_view share, ListKind kind) {
  auto snapshot = access_snapshot();
  if (!snapshot) return snapshot.status();
  const auto value = (*snapshot)->lists().value(list_share_name(share), kind);
  if (!value) return std::vector<std::string>{};
  return split_user_list(*value);
}

Result<IdList> share_list_ids(std::string_view share, ListKind kind) {
  auto snapshot = access_snapshot();
  if (!snapshot) return snapshot.status();
  return (*snapshot)->ids(list_share_name(share), kind);
}

Result<IdList> share_list_ids_for(std::string_view share, ListKind kind, uid_t uid) {
  auto snapshot = access_snapshot();
  if (!snapshot) return snapshot.status();
  const AccessSnapshot &view = **snapshot;
  const std::string name = list_share_name(share);
  IdList ids = view.ids(name, kind);
  if (!ids.per_user.empty())
    if (const auto user = view.accounts().user_by_id(uid))
      view.add_session_ids(ids, name, Session{user->first, user->second});
  return ids;
}

bool list_covers(const IdList &ids, uid_t uid, std::span<const gid_t> gids, bool every_user) {
  if (ids.everyone) return true;
  for (uid_t listed : ids.uids) {
    if (listed == uid) return true;
    if (every_user && listed == static_cast<uid_t>(-1)) return true;
  }
  for (gid_t listed : ids.gids)
    if (std::find(gids.begin(), gids.end(), listed) != gids.end()) return true;
  return false;
}

Security user_security(std::string_view user, std::string_view share, bool every_user) {
  Security out;
  auto snapshot = access_snapshot();
  if (!snapshot) return out;
  const AccessSnapshot &view = **snapshot;
  const auto ids = view.accounts().user(user);
  if (!ids) return out;
  const std::vector<gid_t> gids = view.accounts().group_ids(user, ids->gid);
  const std::string name = list_share_name(share);
  const Session session{user, ids->gid};
  const auto covered = [&](ListKind kind) {
    IdList listed = view.ids(name, kind);
    view.add_session_ids(listed, name, session);
    return list_covers(listed, ids->uid, gids, every_user);
  };
  if (covered(ListKind::kInvalid)) {
    out.decided = ListKind::kInvalid;
    return out;
  }
  if (covered(ListKind::kWrite)) {
    out.level = 2;
    out.decided = ListKind::kWrite;
  } else if (covered(ListKind::kRead)) {
    out.level = 1;
    out.decided = ListKind::kRead;
  }
  return out;
}

}  // namespace nas::shares
