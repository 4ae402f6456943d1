// C interface of the record helpers and the generic database operations.
#include <kelvix/userdb.h>

#include "frame/appliance_root.h"
#include "frame/c_api.h"
#include "userdb/address_book.h"
#include "userdb/record.h"

using nas::guarded;
using nas::frame::host_path;
namespace db = nas::userdb;

extern "C" {

Address_Book_Info *Init_Address_Book_Info(Address_Book_Info *record) {
  if (record != nullptr) db::init_record(*record);
  return record;
}

int Check_Address_Book_Info(Address_Book_Info *record) {
  if (record != nullptr) db::fill_null_fields(*record);
  return NAS_OK;
}

int Free_Address_Book_Info(Address_Book_Info *record) {
  if (record != nullptr) db::free_record(*record);
  return NAS_OK;
}

char *Address_Book_DB_Copy(char *old, const char *text) { return db::copy_text(old, text); }

char *User_Group_DB_Copy(char *old, const char *text) { return db::copy_text(old, text); }

int Address_Book_DB_Create_Tbl(const char *path) {
  if (path == nullptr) return NAS_ERR_INVALID;
  return guarded([&] { return db::create_tables(host_path(path)).code(); });
}

int Check_Address_Book_DB(const char *path) {
  return guarded([&] { return db::check_version(path != nullptr ? host_path(path) : std::string()); },
                 NAS_ERR_FAIL);
}

int Address_Book_Add_Info(const char *path, Address_Book_Info *record) {
  if (path == nullptr || record == nullptr) return NAS_ERR_INVALID;
  return guarded([&] { return db::add_record(host_path(path), *record).code(); });
}

int Address_Book_Update_Info(const char *path, Address_Book_Info *record) {
  if (path == nullptr || record == nullptr) return NAS_ERR_INVALID;
  return guarded([&] { return db::update_record(host_path(path), *record).code(); });
}

int Address_Book_Query_By_Name(const char *path, const char *name, int type, Address_Book_Info *record) {
  if (path == nullptr || name == nullptr || record == nullptr) return NAS_ERR_INVALID;
  return guarded([&] {
    auto found = db::query_by_name(host_path(path), name, type, *record);
    if (!found) return found.code();
    return *found == db::Lookup::kFound ? NAS_OK : NAS_ERR_ILLEGAL_NAME;
  });
}

int Address_Book_Query(Address_Book_Query_Callback callback, const char *path, int type, int order, int start,
                       int end, void *argument) {
  if (path == nullptr) return NAS_ERR_INVALID;
  if (const nas::Status range = db::check_range(order, start, end); !range) return range.code();
  return guarded([&] { return db::query_rows(host_path(path), type, start, end, callback, argument).code(); });
}

int Address_Book_Query_Count(const char *path, int type, int order, int start, int end) {
  if (path == nullptr) return NAS_ERR_INVALID;
  if (const nas::Status range = db::check_range(order, start, end); !range) return range.code();
  return guarded([&] {
    auto count = db::count_rows(host_path(path), type, start, end);
    return count ? *count : count.code();
  });
}

int Address_Book_Delete_Info(const char *path, const char *name, int type) {
  if (path == nullptr || name == nullptr) return NAS_ERR_INVALID;
  return guarded([&] { return db::delete_records(host_path(path), name, type).code(); });
}

}  // extern "C"
