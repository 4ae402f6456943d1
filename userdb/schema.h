// The layout shared by the user and group database and the address books:
// two account tables of 33 columns and the version table.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "userdb/record.h"

namespace nas::userdb {

inline constexpr char kVersionTableName[] = "address books table";
inline constexpr char kCurrentVersion[] = "0.9.2";

inline constexpr int kUserType = 1;
inline constexpr int kGroupType = 2;

// "USER_INFO" for type 1, "GROUP_INFO" for type 2, nothing otherwise.
std::optional<const char *> table_of(int type);

// The whole schema in one script, run in a transaction by the creator.
const std::string &create_schema_sql();

// Statements on one account table. Parameters: insert ?1 = uid, ?2..?32 the
// text fields; select and delete ?1 = FN; list ?1 = limit, ?2 = offset.
std::string insert_sql(const char *table);

// The columns an update sets: uid and text fields other than FN.
struct ColumnChoice {
  bool uid = false;
  std::array<bool, kTextFieldCount> text{};  // by position in text_fields()
};
// Every column an update can set: what a whole-record update writes.
ColumnChoice every_column();
// Adds the column `name` ("uid" or a text column other than FN, named as
// in the schema) to `choice`; false for any other name.
bool choose_column(ColumnChoice &choice, std::string_view name);
// Sets the chosen columns, in column order, of the rows of one FN:
// ?1 ... ?n the chosen columns, ?n+1 = FN. Column names come from the
// schema only.
std::string update_columns_sql(const char *table, const ColumnChoice &columns);
std::string select_by_name_sql(const char *table);
std::string delete_sql(const char *table);
std::string list_sql(const char *table, bool limited);
std::string count_sql(const char *table, bool limited);

inline constexpr char kInsertVersionSql[] =
    "INSERT INTO TABLE_VERSION (table_name, table_version, misc) VALUES (?1, ?2, ?3)";
inline constexpr char kSelectVersionSql[] = "SELECT table_version FROM TABLE_VERSION WHERE table_name = ?1";

}  // namespace nas::userdb
