#include "userdb/profile.h"

#include "frame/buffer.h"
#include "userdb/address_book.h"
#include "userdb/record.h"
#include "userdb/schema.h"
#include "userdb/sqlite_db.h"
#include "userdb/user_group_db.h"

namespace nas::userdb {

namespace {

// The write lock was refused (another connection writing beyond the wait,
// or a file SQLite may only read): the code the write would have met,
// found by a lookup that needs no write lock. A user with a row gets the
// update's, one without the add's (which first needs an account id).
Status refused_write(const Database &db, const char *user) {
  OwnedRecord record;
  auto found = query_by_name(db, user, kUserType, record.info);
  if (!found) return found.status();
  if (*found == Lookup::kFound) return Status(NAS_ERR_DB_UPDATE);
  record.info.type = kUserType;
  record.set(&Address_Book_Info::FN, user);
  NAS_RETURN_IF_ERROR(resolve_account_id(record.info));
  return Status(NAS_ERR_DB_INSERT);
}

}  // namespace

Status set_profile_item(const char *user, ProfileField field, const char *value) {
  auto db = Database::open(user_group_db_path(), OpenMode::kExisting);
  if (!db) return db.status();
  // The row is read and written back under one write lock, so two setters
  // of the same user neither lose each other's item nor both add a row.
  // Refused with NAS_ERR_DB_UPDATE unless the file is no database or
  // memory ran out.
  auto transaction = Transaction::begin_immediate(*db, NAS_ERR_DB_UPDATE);
  if (!transaction) {
    if (transaction.code() != NAS_ERR_DB_UPDATE) return transaction.status();
    return refused_write(*db, user);
  }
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
  frame::copy_text_to_buffer(text != nullptr ? text : "", buf, static_cast<std::ptrdiff_t>(size));
  return status;
}

}  // namespace nas::userdb
