// C interface of share creation, removal, the name rules and the list.
#include <kelvix/share.h>

#include "frame/c_api.h"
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

}  // extern "C"
