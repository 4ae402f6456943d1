// C interface of the user and group database and the extended profile.
#include <kelvix/userdb.h>

#include "frame/c_api.h"
#include "userdb/address_book.h"
#include "userdb/profile.h"
#include "userdb/schema.h"
#include "userdb/user_group_db.h"

using nas::guarded;
namespace db = nas::userdb;

namespace {

int set_item(const char *user, db::ProfileField field, const char *value) {
  if (user == nullptr) return NAS_ERR_INVALID;
  return guarded([&] { return db::set_profile_item(user, field, value).code(); });
}

int get_item(const char *user, db::ProfileField field, char *buf, uint32_t size) {
  if (user == nullptr || buf == nullptr) return NAS_ERR_INVALID;
  const int rc = guarded([&] { return db::get_profile_item(user, field, buf, size).code(); });
  // A failure before the lookup ended (memory ran out) has not emptied the
  // buffer yet; every failure leaves the empty text.
  if (rc < 0 && size > 0) buf[0] = '\0';
  return rc;
}

}  // namespace

extern "C" {

int Init_User_Group_DB(void) {
  return guarded([] { return db::init_user_group_db().code(); });
}

int User_Group_DB_Add_Info(Address_Book_Info *record) {
  if (record == nullptr) return NAS_ERR_INVALID;
  return guarded([&] { return db::add_account(*record).code(); });
}

int User_Group_DB_Update_Info(Address_Book_Info *record) {
  if (record == nullptr) return NAS_ERR_INVALID;
  return guarded([&] { return db::update_record(db::user_group_db_path(), *record).code(); });
}

int User_Group_DB_Update_Columns(const Address_Book_Info *record, const char *const columns[], int count) {
  if (record == nullptr || record->FN == nullptr || columns == nullptr || count < 1) return NAS_ERR_INVALID;
  return guarded([&] {
    db::ColumnChoice choice;
    for (int i = 0; i < count; ++i)
      if (columns[i] == nullptr || !db::choose_column(choice, columns[i])) return NAS_ERR_INVALID;
    return db::update_columns(db::user_group_db_path(), *record, choice).code();
  });
}

int User_Group_DB_Query_By_Name(const char *name, int type, Address_Book_Info *record) {
  if (name == nullptr || record == nullptr) return NAS_ERR_INVALID;
  return guarded([&] {
    auto found = db::query_by_name(db::user_group_db_path(), name, type, *record);
    if (!found) return found.code();
    return *found == db::Lookup::kFound ? NAS_OK : NAS_ERR_ILLEGAL_NAME;
  });
}

int User_Group_DB_Query(Address_Book_Query_Callback callback, int type, int order, int start, int end,
                        void *argument) {
  if (const nas::Status range = db::check_range(order, start, end); !range) return range.code();
  return guarded(
      [&] { return db::query_rows(db::user_group_db_path(), type, start, end, callback, argument).code(); });
}

int User_Group_DB_Query_Count(int32_t type, int32_t order, int32_t start, int32_t end) {
  if (const nas::Status range = db::check_range(order, start, end); !range) return range.code();
  return guarded([&] {
    auto count = db::count_rows(db::user_group_db_path(), type, start, end);
    return count ? *count : count.code();
  });
}

int User_Group_DB_Delete_Info(const char *name, int type) {
  if (name == nullptr) return NAS_ERR_INVALID;
  return guarded([&] { return db::delete_records(db::user_group_db_path(), name, type).code(); });
}

int Set_System_User_Full_Name_Ex(const char *user, const char *value) {
  return set_item(user, &Address_Book_Info::N, value);
}
int Set_System_User_Email_Ex(const char *user, const char *value) {
  return set_item(user, &Address_Book_Info::EMAIL, value);
}
int Set_System_User_Description_Ex(const char *user, const char *value) {
  return set_item(user, &Address_Book_Info::NOTE, value);
}

int Get_System_User_Full_Name_Ex(const char *user, char *buf, uint32_t size) {
  return get_item(user, &Address_Book_Info::N, buf, size);
}
int Get_System_User_Email_Ex(const char *user, char *buf, uint32_t size) {
  return get_item(user, &Address_Book_Info::EMAIL, buf, size);
}
int Get_System_User_Description_Ex(const char *user, char *buf, uint32_t size) {
  return get_item(user, &Address_Book_Info::NOTE, buf, size);
}
int Get_System_User_TEL_Ex(const char *user, char *buf, uint32_t size) {
  return get_item(user, &Address_Book_Info::TEL, buf, size);
}
int Get_System_User_Address_Ex(const char *user, char *buf, uint32_t size) {
  return get_item(user, &Address_Book_Info::ADR, buf, size);
}
int Get_System_User_IM_Ex(const char *user, char *buf, uint32_t size) {
  return get_item(user, &Address_Book_Info::IM, buf, size);
}

}  // extern "C"
