// C interface of the profile items that the account files carry.
#include <kelvix/userdb.h>

#include <cstddef>
#include <string_view>

#include "accounts/local_accounts.h"
#include "accounts/names.h"
#include "frame/buffer.h"
#include "frame/c_api.h"
#include "userdb/gecos.h"

using nas::guarded;
namespace db = nas::userdb;

namespace {

int gecos(const char *user, char *buf, int size, db::GecosItem item) {
  if (user == nullptr || buf == nullptr || size < 1) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    // A name no account may have (too long, ":" or a line end in it) is no
    // user, as in every other account lookup, even when a line of
    // /etc/passwd carries it.
    if (!nas::accounts::is_lookup_name(user, nas::accounts::kUserNameMax)) return NAS_ERR_NO_USER;
    auto found = nas::accounts::find_local_user(user, nas::accounts::NameMatch::kIgnoreCase);
    if (!found) return found.code();
    nas::frame::copy_text_to_buffer(db::gecos_item(found->comment, item), buf, size);
    return NAS_OK;
  });
}

}  // namespace

extern "C" {

int Get_System_User_Full_Name(const char *user, char *buf, int size) {
  return gecos(user, buf, size, db::GecosItem::kFullName);
}
int Get_System_User_Email(const char *user, char *buf, int size) {
  return gecos(user, buf, size, db::GecosItem::kEmail);
}
int Get_System_User_Description(const char *user, char *buf, int size) {
  return gecos(user, buf, size, db::GecosItem::kDescription);
}

}  // extern "C"
