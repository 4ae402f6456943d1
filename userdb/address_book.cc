#include "userdb/address_book.h"

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "userdb/record.h"
#include "userdb/schema.h"

namespace nas::userdb {

namespace {

// Binds every text field from parameter `first` on.
bool bind_fields(Statement &stmt, const Address_Book_Info &record, int first) {
  int index = first;
  for (const TextField &f : text_fields()) {
    const char *text = record.*f.member;
    if (stmt.bind_text(index++, text != nullptr ? text : "") != SQLITE_OK) return false;
  }
  return true;
}

// Binds ?1 = limit and ?2 = offset when the range is limited.
bool bind_range(Statement &stmt, int start, int end) {
  if (start == 0 && end == 0) return true;
  return stmt.bind_int64(1, static_cast<std::int64_t>(end) - start) == SQLITE_OK &&
         stmt.bind_int64(2, start) == SQLITE_OK;
}

Status read_row(const Statement &stmt, int type, Address_Book_Info &record) {
  record.type = type;
  record.id = stmt.column_int64(0);
  record.uid = stmt.column_int64(1);
  int col = 2;
  for (const TextField &f : text_fields()) {
    const char *text = stmt.column_text(col++);
    char *&field = record.*f.member;
    field = copy_text(field, text);
    if (field == nullptr && text != nullptr) return Status(NAS_ERR_NO_MEMORY);
  }
  return Status::ok();
}

}  // namespace

Status check_range(int order, int start, int end) {
  if (order != 0 && order != 1) return Status(NAS_ERR_INVALID);
  if (start < 0 || end < 0 || end < start) return Status(NAS_ERR_INVALID);
  return Status::ok();
}

Status create_tables(const std::string &host) {
  auto db = Database::open(host, OpenMode::kCreate);
  if (!db) return db.status();
  // A failing CREATE rolls the transaction back and leaves none of the
  // others behind.
  auto transaction = Transaction::begin_immediate(*db, NAS_ERR_NO_SHADOW);
  if (!transaction) return transaction.status();
  if (const int rc = db->exec(create_schema_sql().c_str()); rc != SQLITE_OK)
    return Status(failure_code(rc, NAS_ERR_NO_SHADOW));
  return transaction->commit(NAS_ERR_NO_SHADOW);
}

int check_version(const std::string &host) {
  char version[64] = {};
  if (auto db = Database::open(host, OpenMode::kExisting)) {
    if (auto stmt = Statement::prepare(*db, kSelectVersionSql, NAS_ERR_FAIL)) {
      if (stmt->bind_text(1, kVersionTableName) == SQLITE_OK && stmt->step() == SQLITE_ROW) {
        if (const char *text = stmt->column_text(0)) std::strncpy(version, text, sizeof version - 1);
      }
    }
  }
  return std::strcmp(kCurrentVersion, version) > 0 ? NAS_ERR_FAIL : NAS_OK;
}

Result<Statement> prepare_insert(const Database &db, const char *table) {
  return Statement::prepare(db, insert_sql(table), NAS_ERR_DB_INSERT);
}

Status insert_record(Statement &stmt, const Address_Book_Info &record) {
  Status status;
  if (stmt.bind_int64(1, record.uid) != SQLITE_OK || !bind_fields(stmt, record, 2)) {
    status = Status(NAS_ERR_DB_INSERT);
  } else if (const int rc = stmt.step(); rc != SQLITE_DONE) {
    status = Status(failure_code(rc, NAS_ERR_DB_INSERT));
  }
  stmt.reset();
  return status;
}

Status insert_version_row(const Database &db) {
  auto stmt = Statement::prepare(db, kInsertVersionSql, NAS_ERR_DB_INSERT);
  if (!stmt) return stmt.status();
  if (stmt->bind_text(1, kVersionTableName) != SQLITE_OK || stmt->bind_text(2, kCurrentVersion) != SQLITE_OK ||
      stmt->bind_text(3, "") != SQLITE_OK)
    return Status(NAS_ERR_DB_INSERT);
  const int rc = stmt->step();
  if (rc != SQLITE_DONE) return Status(failure_code(rc, NAS_ERR_DB_INSERT));
  return Status::ok();
}

Status add_record(const Database &db, Address_Book_Info &record) {
  fill_null_fields(record);
  const auto table = table_of(record.type);
  if (!table) return Status(NAS_ERR_OUT_OF_RANGE);
  auto stmt = prepare_insert(db, *table);
  if (!stmt) return stmt.status();
  return insert_record(*stmt, record);
}

Status add_record(const std::string &host, Address_Book_Info &record) {
  fill_null_fields(record);
  if (!table_of(record.type)) return Status(NAS_ERR_OUT_OF_RANGE);
  auto db = Database::open(host, OpenMode::kExisting);
  if (!db) return db.status();
  return add_record(*db, record);
}

namespace {

// Sets the chosen columns of the rows of record.FN in `table` from the
// record; a null text field sets the empty text. NAS_ERR_DB_UPDATE when a
// step fails or no row matched.
Status update_rows(const Database &db, const char *table, const Address_Book_Info &record,
                   const ColumnChoice &columns) {
  auto stmt = Statement::prepare(db, update_columns_sql(table, columns), NAS_ERR_DB_UPDATE);
  if (!stmt) return stmt.status();
  int index = 1;
  if (columns.uid && stmt->bind_int64(index++, record.uid) != SQLITE_OK) return Status(NAS_ERR_DB_UPDATE);
  const auto &fields = text_fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!columns.text[i]) continue;
    const char *text = record.*fields[i].member;
    if (stmt->bind_text(index++, text != nullptr ? text : "") != SQLITE_OK) return Status(NAS_ERR_DB_UPDATE);
  }
  if (stmt->bind_text(index, record.FN) != SQLITE_OK) return Status(NAS_ERR_DB_UPDATE);
  const int rc = stmt->step();
  if (rc != SQLITE_DONE) return Status(failure_code(rc, NAS_ERR_DB_UPDATE));
  if (sqlite3_changes64(db.get()) == 0) return Status(NAS_ERR_DB_UPDATE);
  return Status::ok();
}

}  // namespace

Status update_record(const Database &db, Address_Book_Info &record) {
  fill_null_fields(record);
  const auto table = table_of(record.type);
  if (!table) return Status(NAS_ERR_OUT_OF_RANGE);
  return update_rows(db, *table, record, every_column());
}

Status update_record(const std::string &host, Address_Book_Info &record) {
  fill_null_fields(record);
  if (!table_of(record.type)) return Status(NAS_ERR_OUT_OF_RANGE);
  auto db = Database::open(host, OpenMode::kExisting);
  if (!db) return db.status();
  return update_record(*db, record);
}

Status update_columns(const std::string &host, const Address_Book_Info &record, const ColumnChoice &columns) {
  const auto table = table_of(record.type);
  if (!table) return Status(NAS_ERR_OUT_OF_RANGE);
  auto db = Database::open(host, OpenMode::kExisting);
  if (!db) return db.status();
  return update_rows(*db, *table, record, columns);
}

Result<Lookup> query_by_name(const Database &db, const char *name, int type, Address_Book_Info &record) {
  const auto table = table_of(type);
  if (!table) return Status(NAS_ERR_OUT_OF_RANGE);
  auto stmt = Statement::prepare(db, select_by_name_sql(*table), NAS_ERR_ILLEGAL_NAME);
  if (!stmt) return stmt.status();
  if (stmt->bind_text(1, name) != SQLITE_OK) return Status(NAS_ERR_ILLEGAL_NAME);
  const int rc = stmt->step();
  if (rc == SQLITE_DONE) return Lookup::kMissing;
  if (rc != SQLITE_ROW) return Status(failure_code(rc, NAS_ERR_ILLEGAL_NAME));
  NAS_RETURN_IF_ERROR(read_row(*stmt, type, record));
  return Lookup::kFound;
}

Result<Lookup> query_by_name(const std::string &host, const char *name, int type, Address_Book_Info &record) {
  if (!table_of(type)) return Status(NAS_ERR_OUT_OF_RANGE);
  auto db = Database::open(host, OpenMode::kExisting);
  if (!db) return db.status();
  return query_by_name(*db, name, type, record);
}

Status query_rows(const std::string &host, int type, int start, int end, Address_Book_Query_Callback callback,
                  void *argument) {
  const auto table = table_of(type);
  if (!table) return Status(NAS_ERR_OUT_OF_RANGE);
  auto db = Database::open(host, OpenMode::kExisting);
  if (!db) return db.status();
  const bool limited = start != 0 || end != 0;
  auto stmt = Statement::prepare(*db, list_sql(*table, limited), NAS_ERR_ILLEGAL_NAME);
  if (!stmt) return stmt.status();
  if (!bind_range(*stmt, start, end)) return Status(NAS_ERR_ILLEGAL_NAME);

  // Every row is read before the first callback, and the statement reset,
  // so that no lock of the database is held while the caller's code runs:
  // a callback that writes the database (a row's profile item, say) would
  // otherwise wait for the read lock of its own listing until the busy
  // wait ran out, and every other writer with it.
  std::vector<std::string> names;
  std::vector<std::vector<std::optional<std::string>>> rows;
  for (bool first = true;; first = false) {
    const int rc = stmt->step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return Status(failure_code(rc, NAS_ERR_ILLEGAL_NAME));
    // Taken once the first step has run: that step prepares the statement
    // again when another connection changed the schema, which may change
    // the columns.
    if (first) {
      const int columns = stmt->column_count();
      for (int c = 0; c < columns; ++c) {
        const char *name = sqlite3_column_name(stmt->get(), c);
        if (name == nullptr) return Status(NAS_ERR_NO_MEMORY);
        names.emplace_back(name);
      }
    }
    auto &row = rows.emplace_back();
    for (std::size_t c = 0; c < names.size(); ++c) {
      const char *text = stmt->column_text(static_cast<int>(c));
      row.push_back(text != nullptr ? std::optional<std::string>(text) : std::nullopt);
    }
  }
  stmt->reset();
  if (callback == nullptr) return Status::ok();
  std::vector<char *> name_ptrs;
  for (std::string &name : names) name_ptrs.push_back(name.data());
  std::vector<char *> values(names.size());
  for (auto &row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) values[c] = row[c] ? row[c]->data() : nullptr;
    if (callback(argument, static_cast<int>(names.size()), values.data(), name_ptrs.data()) != 0)
      return Status(NAS_ERR_ILLEGAL_NAME);
  }
  return Status::ok();
}

Result<int> count_rows(const std::string &host, int type, int start, int end) {
  const auto table = table_of(type);
  if (!table) return Status(NAS_ERR_OUT_OF_RANGE);
  auto db = Database::open(host, OpenMode::kExisting);
  if (!db) return db.status();
  const bool limited = start != 0 || end != 0;
  auto stmt = Statement::prepare(*db, count_sql(*table, limited), NAS_ERR_ILLEGAL_NAME);
  if (!stmt) return stmt.status();
  if (!bind_range(*stmt, start, end)) return Status(NAS_ERR_ILLEGAL_NAME);
  const int rc = stmt->step();
  if (rc != SQLITE_ROW) return Status(failure_code(rc, NAS_ERR_ILLEGAL_NAME));
  const std::int64_t count = stmt->column_int64(0);
  return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

Status delete_records(const std::string &host, const char *name, int type) {
  const auto table = table_of(type);
  if (!table) return Status(NAS_ERR_OUT_OF_RANGE);
  auto db = Database::open(host, OpenMode::kExisting);
  if (!db) return db.status();
  auto stmt = Statement::prepare(*db, delete_sql(*table), NAS_ERR_DB_DELETE);
  if (!stmt) return stmt.status();
  if (stmt->bind_text(1, name) != SQLITE_OK) return Status(NAS_ERR_DB_DELETE);
  const int rc = stmt->step();
  if (rc != SQLITE_DONE) return Status(failure_code(rc, NAS_ERR_DB_DELETE));
  return Status::ok();
}

}  // namespace nas::userdb
