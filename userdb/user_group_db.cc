#include "userdb/user_group_db.h"

#include <sys/stat.h>

#include "accounts/ids.h"
#include "accounts/local_accounts.h"
#include "accounts/names.h"
#include "accounts/system_db.h"
#include "frame/appliance_root.h"
#include "frame/buffer.h"
#include "frame/paths.h"
#include "userdb/address_book.h"
#include "userdb/gecos.h"
#include "userdb/pending_database.h"
#include "userdb/record.h"
#include "userdb/schema.h"
#include "userdb/sqlite_db.h"

namespace nas::userdb {

namespace {

// Profile texts of a new database are read into buffers of this size.
constexpr std::size_t kProfileTextSize = 80;
// Higher uids are directory and domain accounts, which get no row.
constexpr std::uint32_t kLastListedUid = 99999;

// Cut before a character that would not fit whole: the text is stored,
// and every reader would show a split one as a broken character.
std::string bounded(std::string_view text) {
  return std::string(frame::cut_at_character(text, kProfileTextSize - 1));
}

// The outcome of reading one account file for the rows: a file that is not
// there holds no accounts, so its table stays empty; any other failure to
// read it means the rows cannot be written.
Status account_file_read(const Status &read) {
  if (read.code() == NAS_ERR_NOT_EXIST) return Status::ok();
  return failure_as(read, NAS_ERR_DB_INSERT);
}

// One row per listed user and group, in the caller's transaction. The
// first failure is returned and no later row is tried; the caller's
// transaction is then never committed.
Status fill_accounts(const Database &db) {
  auto user_insert = prepare_insert(db, "USER_INFO");
  if (!user_insert) return user_insert.status();
  auto group_insert = prepare_insert(db, "GROUP_INFO");
  if (!group_insert) return group_insert.status();
  Status rows;
  OwnedRecord user;
  user.info.type = kUserType;
  Status read = accounts::for_each_system_user([&](const accounts::UserRecord &u) {
    if (!rows || u.uid > kLastListedUid || accounts::is_hidden_uid(u.uid)) return;
    user.info.uid = u.uid;
    user.set(&Address_Book_Info::FN, u.name.c_str());
    user.set(&Address_Book_Info::N, bounded(gecos_item(u.comment, GecosItem::kFullName)).c_str());
    fill_null_fields(user.info);
    rows = insert_record(*user_insert, user.info);
  });
  NAS_RETURN_IF_ERROR(rows);
  NAS_RETURN_IF_ERROR(account_file_read(read));
  OwnedRecord group;
  group.info.type = kGroupType;
  read = accounts::for_each_local_group([&](const accounts::GroupRecord &g) {
    if (!rows || accounts::is_hidden_gid(g.gid)) return;
    group.info.uid = g.gid;
    group.set(&Address_Book_Info::FN, g.name.c_str());
    fill_null_fields(group.info);
    rows = insert_record(*group_insert, group.info);
  });
  NAS_RETURN_IF_ERROR(rows);
  return account_file_read(read);
}

}  // namespace

std::string user_group_db_path() { return frame::host_path(paths::kUserGroupDb); }

Status init_user_group_db() {
  const std::string path = user_group_db_path();
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return Status::ok();

  auto pending = PendingDatabase::create(path);
  if (!pending) return pending.status();
  {
    auto db = Database::open(pending->path(), OpenMode::kExisting);
    if (!db) return db.status();
    // Every failure below returns before the commit: the transaction rolls
    // back, and the temporary file is removed unpublished.
    auto transaction = Transaction::begin_immediate(*db, NAS_ERR_DB);
    if (!transaction) return transaction.status();
    if (const int rc = db->exec(create_schema_sql().c_str()); rc != SQLITE_OK)
      return Status(failure_code(rc, NAS_ERR_DB_INSERT));
    NAS_RETURN_IF_ERROR(insert_version_row(*db));
    NAS_RETURN_IF_ERROR(fill_accounts(*db));
    NAS_RETURN_IF_ERROR(transaction->commit(NAS_ERR_DB_INSERT));
    // Published under the file's exclusive lock, which its new name shares:
    // no other connection reads it before publish has removed what a
    // deleted database of that name left beside it.
    auto hold = Transaction::begin_exclusive(*db, NAS_ERR_DB);
    if (!hold) return hold.status();
    return pending->publish();
  }
}

Status resolve_account_id(Address_Book_Info &record) {
  fill_null_fields(record);
  if (record.uid >= 0) return Status::ok();
  Result<int> id = Status(NAS_ERR_NO_ID);
  if (record.type == kUserType) {
    id = accounts::system_user_id(record.FN);
  } else if (record.type == kGroupType) {
    id = accounts::system_group_id(record.FN);
  } else {
    return Status(NAS_ERR_OUT_OF_RANGE);
  }
  if (!id || *id < 0) return Status(kNoAccountId);
  record.uid = *id;
  return Status::ok();
}

Status add_account(const Database &db, Address_Book_Info &record) {
  NAS_RETURN_IF_ERROR(resolve_account_id(record));
  return add_record(db, record);
}

Status add_account(Address_Book_Info &record) {
  NAS_RETURN_IF_ERROR(resolve_account_id(record));
  return add_record(user_group_db_path(), record);
}

}  // namespace nas::userdb
