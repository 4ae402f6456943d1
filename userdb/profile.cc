#include "userdb/profile.h"

#include "frame/buffer.h"
#include "userdb/address_book.h"
#include "userdb/record.h"
#include "userdb/schema.h"
#include "userdb/user_group_db.h"

namespace nas::userdb {

Status set_profile_item(const char *user, ProfileField field, const char *value) {
  OwnedRecord record;
  auto found = query_by_name(user_group_db_path(), user, kUserType, record.info);
  if (!found) return found.status();
  record.set(field, value);
  if (*found == Lookup::kFound) return update_record(user_group_db_path(), record.info);
  record.info.type = kUserType;
  record.set(&Address_Book_Info::FN, user);
  return add_account(record.info);
}

Status get_profile_item(const char *user, ProfileField field, char *buf, std::size_t size) {
  OwnedRecord record;
  auto found = query_by_name(user_group_db_path(), user, kUserType, record.info);
  Status status = !found ? found.status()
                  : *found == Lookup::kMissing ? Status(NAS_ERR_ILLEGAL_NAME)
                                               : Status::ok();
  const char *text = status ? record.info.*field : nullptr;
  frame::copy_to_buffer(text != nullptr ? text : "", buf, static_cast<std::ptrdiff_t>(size));
  return status;
}

}  // namespace nas::userdb
