#include "userdb/sqlite_db.h"

#include <atomic>

namespace nas::userdb {

namespace {

std::atomic<int> g_busy_timeout_ms{kBusyTimeoutMs};

}  // namespace

int busy_timeout_ms() { return g_busy_timeout_ms.load(std::memory_order_relaxed); }

void set_busy_timeout_for_testing(int ms) {
  g_busy_timeout_ms.store(ms < 0 ? kBusyTimeoutMs : ms, std::memory_order_relaxed);
}

int failure_code(int sqlite_rc, int step_code) {
  switch (sqlite_rc & 0xff) {
    case SQLITE_NOTADB:
      return NAS_ERR_DB;
    case SQLITE_NOMEM:
      return NAS_ERR_NO_MEMORY;
    default:
      return step_code;
  }
}

Result<Database> Database::open(const std::string &host_path, OpenMode mode) {
  // SQLite gives names of its own a meaning: "" is a private temporary
  // database, ":memory:" one in memory, and a name that starts with
  // "file:" a URI (this build reads URIs everywhere) whose path and
  // parameters (mode, vfs, nolock ...) say what is opened. A path here names
  // a file and nothing else: none for "", and "./" before a relative one
  // keeps it a plain file name.
  if (host_path.empty()) return Status(NAS_ERR_DB);
  const std::string file = host_path.front() == '/' ? host_path : "./" + host_path;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (mode == OpenMode::kCreate) flags |= SQLITE_OPEN_CREATE;
  sqlite3 *raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  Database db(raw);  // closes a handle that a failed open still allocated
  if (rc != SQLITE_OK) return Status(rc == SQLITE_NOMEM ? NAS_ERR_NO_MEMORY : NAS_ERR_DB);
  if (sqlite3_busy_timeout(raw, busy_timeout_ms()) != SQLITE_OK) return Status(NAS_ERR_DB);
  return db;
}

int Database::exec(const char *sql) { return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr); }

Result<Transaction> Transaction::begin(const Database &db, const char *sql, int code) {
  const int rc = sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Status(failure_code(rc, code));
  return Transaction(db.get());
}

Result<Transaction> Transaction::begin_immediate(const Database &db, int code) {
  return begin(db, "BEGIN IMMEDIATE", code);
}

Result<Transaction> Transaction::begin_exclusive(const Database &db, int code) {
  return begin(db, "BEGIN EXCLUSIVE", code);
}

Transaction::~Transaction() {
  // A failed COMMIT may have ended the transaction already.
  if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0)
    (void)sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Status Transaction::commit(int code) {
  const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Status(failure_code(rc, code));
  db_ = nullptr;
  return Status::ok();
}

Result<Statement> Statement::prepare(const Database &db, std::string_view sql, int code) {
  sqlite3_stmt *raw = nullptr;
  const int rc = sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  Statement stmt(raw);
  if (rc != SQLITE_OK || raw == nullptr) return Status(failure_code(rc, code));
  return stmt;
}

int Statement::bind_text(int index, std::string_view text) {
  // A null data pointer would bind SQL NULL; an empty text stays a text.
  const char *data = text.data() != nullptr ? text.data() : "";
  return sqlite3_bind_text64(stmt_.get(), index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

int Statement::bind_int64(int index, std::int64_t value) {
  return sqlite3_bind_int64(stmt_.get(), index, value);
}

int Statement::step() { return sqlite3_step(stmt_.get()); }

void Statement::reset() {
  (void)sqlite3_reset(stmt_.get());
  (void)sqlite3_clear_bindings(stmt_.get());
}

}  // namespace nas::userdb
