#include "tests/userdb/userdb_test_support.h"

namespace nas::testing {

const std::vector<std::string> &account_columns() {
  static const std::vector<std::string> columns = {
      "id",     "uid",    "FN",         "N",     "NICKNAME", "PHOTO", "BDAY",    "ADR",   "TEL",
      "EMAIL",  "MAILER", "IM",         "TZ",    "GEO",      "TITLE", "ROLE",    "LOGO",  "AGENT",
      "ORG",    "NOTE",   "PRODID",     "REV",   "SORTSTRING", "SOUND", "UUID",  "URL",   "VERSION",
      "CLASS",  "KEY",    "passwd",     "member", "expire",  "notification"};
  return columns;
}

Peer::Peer(const std::string &host_path) {
  sqlite3_open_v2(host_path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_busy_timeout(db_, 5000);
}

Peer::~Peer() { sqlite3_close_v2(db_); }

int Peer::exec(const std::string &sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

std::vector<std::vector<std::string>> Peer::rows(const std::string &sql) {
  std::vector<std::vector<std::string>> out;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
      row.push_back(text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)))
                                    : "<null>");
    }
    out.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return out;
}

std::string Peer::value(const std::string &sql) {
  const auto r = rows(sql);
  return r.empty() || r[0].empty() ? "<none>" : r[0][0];
}

}  // namespace nas::testing
