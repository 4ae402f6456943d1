#include "userdb/schema.h"

#include "userdb/record.h"

namespace nas::userdb {

namespace {

constexpr const char *kAccountTables[] = {"USER_INFO", "GROUP_INFO"};

std::string create_account_table(const char *table) {
  std::string sql = "CREATE TABLE ";
  sql += table;
  sql += " (id INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, uid INTEGER";
  for (const TextField &f : text_fields()) {
    sql += ", ";
    sql += f.column;
    sql += " TEXT";
  }
  sql += ");\n";
  return sql;
}

// Lookups, updates and deletes all go by FN; without this index each is a
// scan of the whole table. Databases made before it existed have none and
// still work, only slower.
std::string create_name_index(const char *table) {
  return std::string("CREATE INDEX ") + table + "_FN ON " + table + " (FN);\n";
}

}  // namespace

std::optional<const char *> table_of(int type) {
  if (type == kUserType) return kAccountTables[0];
  if (type == kGroupType) return kAccountTables[1];
  return std::nullopt;
}

const std::string &create_schema_sql() {
  static const std::string sql = [] {
    std::string s;
    for (const char *table : kAccountTables) s += create_account_table(table);
    s += "CREATE TABLE TABLE_VERSION (table_name TEXT, table_version TEXT, misc TEXT);\n";
    for (const char *table : kAccountTables) s += create_name_index(table);
    return s;
  }();
  return sql;
}

std::string insert_sql(const char *table) {
  std::string sql = std::string("INSERT INTO ") + table + " (uid";
  std::string values = "?1";
  int n = 2;
  for (const TextField &f : text_fields()) {
    sql += ", ";
    sql += f.column;
    values += ", ?" + std::to_string(n++);
  }
  return sql + ") VALUES (" + values + ")";
}

ColumnChoice every_column() {
  ColumnChoice all;
  all.uid = true;
  const auto &fields = text_fields();
  for (std::size_t i = 0; i < fields.size(); ++i) all.text[i] = fields[i].member != &Address_Book_Info::FN;
  return all;
}

bool choose_column(ColumnChoice &choice, std::string_view name) {
  if (name == "uid") {
    choice.uid = true;
    return true;
  }
  const auto &fields = text_fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (name != fields[i].column || fields[i].member == &Address_Book_Info::FN) continue;
    choice.text[i] = true;
    return true;
  }
  return false;
}

std::string update_columns_sql(const char *table, const ColumnChoice &columns) {
  std::string sql = std::string("UPDATE ") + table + " SET ";
  int n = 1;
  auto assign = [&](const char *column) {
    if (n > 1) sql += ", ";
    sql += column;
    sql += " = ?" + std::to_string(n++);
  };
  if (columns.uid) assign("uid");
  const auto &fields = text_fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (columns.text[i]) assign(fields[i].column);
  return sql + " WHERE FN = ?" + std::to_string(n);
}

std::string select_by_name_sql(const char *table) {
  return std::string("SELECT * FROM ") + table + " WHERE FN = ?1 LIMIT 1";
}

std::string delete_sql(const char *table) { return std::string("DELETE FROM ") + table + " WHERE FN = ?1"; }

std::string list_sql(const char *table, bool limited) {
  return std::string("SELECT * FROM ") + table + (limited ? " LIMIT ?1 OFFSET ?2" : "");
}

std::string count_sql(const char *table, bool limited) {
  return std::string("SELECT COUNT(*) FROM ") + table + (limited ? " LIMIT ?1 OFFSET ?2" : "");
}

}  // namespace nas::userdb
