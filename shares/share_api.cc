// C interface of share creation, removal, the name rules and the list.
#include <kelvix/share.h>

#include <cstring>

#include "frame/buffer.h"
#include "frame/c_api.h"
#include "shares/share_create.h"
#include "shares/share_name.h"

using nas::guarded;

extern "C" {

int Check_Share_Name_Legal(const char *name) {
  if (name == nullptr) return NAS_ERR_ILLEGAL_NAME;
  return guarded([&] { return nas::shares::check_share_name_legal(name).code(); });
}

int Is_Reserved_Share(const char *name) {
  if (name == nullptr) return 0;
  return nas::shares::is_reserved_share(name) ? 1 : 0;
}

// The null test has to come first, because create_share takes the record by reference.
int Create_NAS_Share(const NAS_SHARE_CREATE_INFO *info) {
  if (info == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] { return nas::shares::create_share(*info).code(); });
}

int Remove_NAS_Share(const char *name) {
  // An empty name is answered here, before remove_share locks and reads smb.conf.
  if (name == nullptr || *name == '\0') return NAS_ERR_EMPTY_NAME;
  return guarded([&] { return nas::shares::remove_share(name).code(); });
}

int Is_NAS_Share(const char *name) {
  if (name == nullptr) return 0;
  // A 0 also covers an smb.conf that could not be read, so it does not prove the name is free;
  // create_share repeats the check under the file's lock.
  return guarded([&] { return nas::shares::is_share(name) ? 1 : 0; }, 0);
}

int Get_NAS_Share_List(char (*list)[NAS_SHARE_NAME_SIZE], int capacity) {
  if (capacity < 0) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto names = nas::shares::share_names();
    if (!names) return names.code();
    const int count = static_cast<int>(names->size());
    // A null list or zero capacity asks only for the count. The lock is not held between calls, so
    // a later call can find more shares than were counted.
    if (list == nullptr || capacity == 0) return count;
    // Nothing is copied unless every name fits: 5 shares with a capacity of 3 leave the list
    // untouched.
    if (count > capacity) return NAS_ERR_NO_MEMORY;
    for (int i = 0; i < count; ++i)
      nas::frame::copy_to_buffer((*names)[static_cast<std::size_t>(i)], list[i], NAS_SHARE_NAME_SIZE);
    return count;
  });
}

}  // extern "C"
