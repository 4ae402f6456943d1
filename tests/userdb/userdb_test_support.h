// Helpers shared by the database tests: an owning record, direct SQLite
// access for checking what the library wrote, and a child process runner.
#pragma once

#include <kelvix/userdb.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace nas::testing {

// A record initialised on construction and freed on destruction.
class Record {
 public:
  Record() { Init_Address_Book_Info(&info_); }
  Record(int type, const std::string &name, long long uid = -1) : Record() {
    info_.type = type;
    info_.uid = uid;
    set(&Address_Book_Info::FN, name);
  }
  ~Record() { Free_Address_Book_Info(&info_); }
  Record(const Record &) = delete;
  Record &operator=(const Record &) = delete;

  void set(char *Address_Book_Info::*field, const std::string &text) {
    info_.*field = Address_Book_DB_Copy(info_.*field, text.c_str());
  }
  std::string get(char *Address_Book_Info::*field) const {
    return info_.*field != nullptr ? info_.*field : "<null>";
  }
  Address_Book_Info *operator->() { return &info_; }
  Address_Book_Info *ptr() { return &info_; }

 private:
  Address_Book_Info info_{};
};

// The 33 column names of the account tables, in order.
const std::vector<std::string> &account_columns();

// A connection of the test's own to a database file (host path).
class Peer {
 public:
  explicit Peer(const std::string &host_path);
  ~Peer();
  Peer(const Peer &) = delete;
  Peer &operator=(const Peer &) = delete;

  // Runs `sql`; the result code.
  int exec(const std::string &sql);
  // The rows of `sql`, each column as text ("<null>" for NULL).
  std::vector<std::vector<std::string>> rows(const std::string &sql);
  // The single value of `sql`, or "<none>".
  std::string value(const std::string &sql);

 private:
  sqlite3 *db_ = nullptr;
};

}  // namespace nas::testing
