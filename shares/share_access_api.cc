// C interface of share access rights.
#include <kelvix/share_access.h>

#include <cstdlib>
#include <cstring>

#include "frame/buffer.h"
#include "frame/c_api.h"
#include "shares/share_privilege.h"
#include "shares/share_security.h"

using nas::guarded;
using nas::shares::list_kind;

namespace {

// Null slots are skipped, so the result can be shorter than `count`: {"anna(w)", null, "bob(r)"}
// with a count of 3 gives two texts. The texts are copied, and nothing here points into the
// caller's array afterwards.
std::vector<std::string> entry_texts(char *const entries[], int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i)
    if (entries[i] != nullptr) out.emplace_back(entries[i]);
  return out;
}

template <class T>
T *malloc_copy(const std::vector<T> &v) {
  // An empty list becomes a null pointer without calling malloc, because malloc(0) may itself
  // return null, which the check below would take for running out of memory.
  if (v.empty()) return nullptr;
  T *p = static_cast<T *>(std::malloc(v.size() * sizeof(T)));
  if (p == nullptr) throw std::bad_alloc();
  std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}

}  // namespace

extern "C" {

int Set_Share_Privilege(const char *share, char *const entries[], int count) {
  if (share == nullptr || count < 0 || (entries == nullptr && count > 0)) return NAS_ERR_BAD_ARG;
  return guarded([&] { return nas::shares::set_share_privilege(share, entry_texts(entries, count)); });
}

// Unlike Set_Share_Privilege, this passes the raw array on, null slots included. Only `handle`
// itself is checked here, not the record pointer it holds.
int Set_Share_Privilege_Ex(SMB_SHARE_RECORD **handle, const char *share, char *const entries[], int count,
                           int clear) {
  if (handle == nullptr || share == nullptr || count < 0 || (entries == nullptr && count > 0))
    return NAS_ERR_BAD_ARG;
  return guarded([&] {
    return nas::shares::set_share_privilege_ex(*handle, share, entries, count, clear != 0);
  });
}

// A null `list` or a capacity of 0 asks for the size: the return value is then the full number of
// entries. Otherwise it is the number stored, so 5 entries with a capacity of 3 store and return
// 3.
int Get_NAS_User_List_For_Share(const char *share, char kind, char (*list)[NAS_SHARE_USER_SIZE], int capacity) {
  if (share == nullptr || capacity < 0) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto entries = nas::shares::share_list_entries(share, list_kind(kind));
    if (!entries) return 0;  // an unreadable file holds no entries
    const int count = static_cast<int>(entries->size());
    if (list == nullptr || capacity == 0) return count;
    const int stored = count < capacity ? count : capacity;
    for (int i = 0; i < stored; ++i)
      nas::frame::copy_to_buffer((*entries)[static_cast<std::size_t>(i)], list[i], NAS_SHARE_USER_SIZE);
    return stored;
  });
}

// The result is a level, so null arguments give 0 and not NAS_ERR_BAD_ARG as in the setters.
int Get_NAS_User_Security_For_Share_Ex2(const char *user, const char *share, int every_user) {
  if (user == nullptr || share == nullptr) return 0;
  return guarded([&] { return nas::shares::user_security(user, share, every_user != 0).level; }, 0);
}

int Get_NAS_User_Security_For_Share(const char *user, const char *share) {
  return Get_NAS_User_Security_For_Share_Ex2(user, share, 0);
}

int Get_NAS_User_Security_For_Share_Ex(const char *user, const char *share) {
  return Get_NAS_User_Security_For_Share_Ex2(user, share, 1);
}

int Explain_NAS_User_Security_For_Share(const char *user, const char *share, int every_user, char *list_key,
                                        int size) {
  // The empty key until a lookup decides, also for one that runs out of
  // memory: the caller reads the buffer whatever the level.
  nas::frame::copy_to_buffer("", list_key, size);
  if (user == nullptr || share == nullptr) return 0;
  return guarded(
      [&] {
        const auto security = nas::shares::user_security(user, share, every_user != 0);
        nas::frame::copy_to_buffer(security.decided ? nas::shares::list_kind_key(*security.decided) : "", list_key,
                                   size);
        return security.level;
      },
      0);
}

// The caller supplies the user's groups, while the list is resolved for `uid`. The answer is 1 or
// 0 only, so bad arguments and a list that could not be resolved both read as not found.
int Found_NAS_Security_For_Share(const char *share, char kind, uid_t uid, const gid_t *gids, int gid_count,
                                 int every_user) {
  if (share == nullptr || gid_count < 0 || (gids == nullptr && gid_count > 0)) return 0;
  return guarded(
      [&] {
        auto ids = nas::shares::share_list_ids_for(share, list_kind(kind), uid);
        if (!ids) return 0;
        const std::span<const gid_t> groups(gids, static_cast<std::size_t>(gid_count));
        return nas::shares::list_covers(*ids, uid, groups, every_user != 0) ? 1 : 0;
      },
      0);
}

// On NAS_OK the caller owns both arrays and releases them with free(). An empty list gives a null
// pointer and a count of 0.
int Get_NAS_ID_List_For_Share_Ex(const char *share, char kind, uid_t **uids, int *uid_count, gid_t **gids,
                                 int *gid_count) {
  if (share == nullptr || uids == nullptr || uid_count == nullptr || gids == nullptr || gid_count == nullptr)
    return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto ids = nas::shares::share_list_ids(share, list_kind(kind));
    if (!ids) return ids.code();
    // Both copies are made before any output is written, so a failure leaves the caller's four
    // variables as they were.
    uid_t *u = malloc_copy(ids->uids);
    gid_t *g = nullptr;
    // The second copy can throw once the first exists, and `u` would then leak. With no uids `u`
    // is null, which free() accepts.
    try {
      g = malloc_copy(ids->gids);
    } catch (...) {
      std::free(u);
      throw;
    }
    *uids = u;
    *uid_count = static_cast<int>(ids->uids.size());
    *gids = g;
    *gid_count = static_cast<int>(ids->gids.size());
    return NAS_OK;
  });
}

}  // extern "C"
