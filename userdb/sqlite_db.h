// Owning handles for an SQLite connection and its prepared statements.
// A connection is opened per operation with the busy wait set, and closed
// when the handle goes; statements are finalised before their connection
// because they are declared after it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "frame/status.h"

namespace nas::userdb {

// How long an operation waits for a database that another connection has
// locked.
inline constexpr int kBusyTimeoutMs = 20000;

// The wait actually used: kBusyTimeoutMs unless a test shortened it.
int busy_timeout_ms();
// Test hook: a shorter wait keeps lock tests fast. A negative value
// restores kBusyTimeoutMs.
void set_busy_timeout_for_testing(int ms);

enum class OpenMode {
  kExisting,  // the file must exist
  kCreate,    // created when missing
};

class Database {
 public:
  // Opens the database file at `host_path`, a file name only (never one of
  // SQLite's special names or URIs). NAS_ERR_DB when it cannot be opened,
  // also for an empty path.
  static Result<Database> open(const std::string &host_path, OpenMode mode);

  sqlite3 *get() const { return db_.get(); }

  // Runs statements without parameters (the schema); returns the SQLite
  // result code. Transactions go through Transaction.
  int exec(const char *sql);

 private:
  struct Closer {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
  };
  explicit Database(sqlite3 *db) : db_(db) {}
  std::unique_ptr<sqlite3, Closer> db_;
};

// A write transaction on an open connection, rolled back unless committed.
// BEGIN IMMEDIATE takes the write lock at once, so what the transaction
// reads cannot change before it writes.
class Transaction {
 public:
  // On failure (busy beyond the wait) the code is failure_code(rc, code).
  static Result<Transaction> begin_immediate(const Database &db, int code);
  // BEGIN EXCLUSIVE: no other connection to the file, under any of its
  // names, reads it until the transaction ends. Failures as above.
  static Result<Transaction> begin_exclusive(const Database &db, int code);

  Transaction(Transaction &&other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction &operator=(Transaction &&) = delete;
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  ~Transaction();

  // On failure the code is failure_code(rc, code), and nothing is kept.
  Status commit(int code);

 private:
  static Result<Transaction> begin(const Database &db, const char *sql, int code);
  explicit Transaction(sqlite3 *db) : db_(db) {}
  sqlite3 *db_;  // null once committed or rolled back
};

class Statement {
 public:
  // Prepares `sql` on `db`. On failure the code is failure_code(rc, code).
  static Result<Statement> prepare(const Database &db, std::string_view sql, int code);

  // Binds parameter `index` (1-based). The text must outlive the steps.
  // SQLite's result code.
  int bind_text(int index, std::string_view text);
  int bind_int64(int index, std::int64_t value);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Readies the statement for another row: back to its start, every
  // parameter unbound. What a failed step returned is already known, so
  // nothing is returned.
  void reset();

  sqlite3_stmt *get() const { return stmt_.get(); }
  int column_count() const { return sqlite3_column_count(stmt_.get()); }
  std::int64_t column_int64(int col) const { return sqlite3_column_int64(stmt_.get(), col); }
  // Null for an SQL NULL.
  const char *column_text(int col) const {
    return reinterpret_cast<const char *>(sqlite3_column_text(stmt_.get(), col));
  }

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
  };
  explicit Statement(sqlite3_stmt *stmt) : stmt_(stmt) {}
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

// The result code of a failed step: a file that is not a database is one
// that cannot be opened (NAS_ERR_DB), exhausted memory NAS_ERR_NO_MEMORY,
// anything else (busy beyond the wait, read-only, missing table) the code
// of the failed step.
int failure_code(int sqlite_rc, int step_code);

}  // namespace nas::userdb
