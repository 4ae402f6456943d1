#include "userdb/profile.h"

#include "frame/buffer.h"
#include "userdb/address_book.h"
#include "userdb/record.h"
#include "userdb/schema.h"
#include "userdb/sqlite_db.h"
#include "userdb/user_group_db.h"

namespace nas::userdb {

Status set_profile_item(const char *user, ProfileField field, const char *value) {
  auto db = Database::open(user_group_db_path(), OpenMode::kExisting);
  if (!db) return db.status();
  // The row is read and written back under one write lock, so two setters
  // of the same user neither lose each other's item nor both add a row.
  auto transaction = Transaction::begin_immediate(*db, NAS_ERR_ILLEGAL_NAME);
  if (!transaction) return transaction.status();
  OwnedRecord record;
  auto found = query_by_name(*db, user, kUserType, record.info);
  if (!found) return found.status();
  record.set(field, value);
  if (*found == Lookup::kFound) {
    NAS_RETURN_IF_ERROR(update_record(*db, record.info));
    return transaction->commit(NAS_ERR_DB_UPDATE);
  }
  record.info.type = kUserType;
  record.set(&Address_Book_Info::FN, user);
  NAS_RETURN_IF_ERROR(add_account(*db, record.info));
  return transaction->commit(NAS_ERR_DB_INSERT);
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
