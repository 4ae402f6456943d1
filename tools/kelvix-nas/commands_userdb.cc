// userdb init|add|get|set|delete|list|count: the user and group database.
#include <kelvix/result.h>
#include <kelvix/userdb.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frame/paths.h"
#include "tools/kelvix-nas/cli.h"

namespace nas::cli {

namespace {

struct FieldName {
  const char *name;
  char *Address_Book_Info::*member;
};

#define KELVIX_FIELD(name) FieldName{#name, &Address_Book_Info::name},
constexpr FieldName kFields[] = {ADDRESS_BOOK_INFO_TEXT_FIELDS(KELVIX_FIELD)};
#undef KELVIX_FIELD

class Record {
 public:
  Record() { Init_Address_Book_Info(&info); }
  ~Record() { Free_Address_Book_Info(&info); }
  Record(const Record &) = delete;
  Record &operator=(const Record &) = delete;
  Address_Book_Info info{};
};

// "user" 1, "group" 2, else 0.
int type_of(const std::string &word) {
  if (word == "user") return 1;
  if (word == "group") return 2;
  return 0;
}

const char *type_name(int type) { return type == 1 ? "user" : "group"; }

bool parse_int(const std::string &text, long long &out) {
  if (text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// Applies FIELD=VALUE words (FIELD a column name, or uid) to the record and
// adds each FIELD to `columns` when given; FN, the key, may not be set this
// way.
int apply_fields(const std::vector<std::string> &words, std::size_t first, Address_Book_Info &info,
                 std::vector<const char *> *columns = nullptr) {
  for (std::size_t i = first; i < words.size(); ++i) {
    const std::string &word = words[i];
    const auto eq = word.find('=');
    if (eq == std::string::npos) return NAS_ERR_BAD_ARG;
    const std::string key = word.substr(0, eq);
    const std::string value = word.substr(eq + 1);
    if (key == "uid") {
      long long uid;
      if (!parse_int(value, uid)) return NAS_ERR_BAD_ARG;
      info.uid = uid;
      if (columns != nullptr) columns->push_back("uid");
      continue;
    }
    bool known = false;
    for (const FieldName &f : kFields) {
      if (key != f.name || f.member == &Address_Book_Info::FN) continue;
      info.*f.member = Address_Book_DB_Copy(info.*f.member, value.c_str());
      if (info.*f.member == nullptr) return NAS_ERR_NO_MEMORY;
      if (columns != nullptr) columns->push_back(f.name);
      known = true;
    }
    if (!known) return NAS_ERR_BAD_ARG;
  }
  return NAS_OK;
}

void put_record(const Address_Book_Info &info, Json &reply) {
  reply.set("type", type_name(info.type));
  reply.set("id", static_cast<long long>(info.id));
  reply.set("uid", static_cast<long long>(info.uid));
  for (const FieldName &f : kFields) {
    const char *text = info.*f.member;
    reply.set(f.name, text != nullptr ? Json(text) : Json());
  }
}

// The optional START END words of list and count.
int parse_range(const Invocation &in, int &start, int &end) {
  start = end = 0;
  if (in.args.size() == 1) return NAS_OK;
  long long s;
  long long e;
  if (in.args.size() != 3 || !parse_int(in.args[1], s) || !parse_int(in.args[2], e)) return NAS_ERR_BAD_ARG;
  if (s < INT_MIN || s > INT_MAX || e < INT_MIN || e > INT_MAX) return NAS_ERR_BAD_ARG;
  start = static_cast<int>(s);
  end = static_cast<int>(e);
  return NAS_OK;
}

int cmd_init(const Invocation &, Json &reply) {
  const int rc = Init_User_Group_DB();
  if (rc != NAS_OK) return rc;
  reply.set("database", paths::kUserGroupDb);
  const int users = User_Group_DB_Query_Count(1, 0, 0, 0);
  const int groups = User_Group_DB_Query_Count(2, 0, 0, 0);
  if (users < 0) return users;
  if (groups < 0) return groups;
  reply.set("users", users);
  reply.set("groups", groups);
  return NAS_OK;
}

int cmd_add(const Invocation &in, Json &reply) {
  const int type = type_of(in.args[0]);
  if (type == 0) return NAS_ERR_BAD_ARG;
  Record r;
  r.info.type = type;
  r.info.FN = Address_Book_DB_Copy(r.info.FN, in.args[1].c_str());
  if (r.info.FN == nullptr) return NAS_ERR_NO_MEMORY;
  if (const int rc = apply_fields(in.args, 2, r.info); rc != NAS_OK) return rc;
  const int rc = User_Group_DB_Add_Info(&r.info);
  if (rc != NAS_OK) return rc;
  reply.set("added", in.args[1]);
  reply.set("type", type_name(type));
  reply.set("uid", static_cast<long long>(r.info.uid));
  return NAS_OK;
}

int cmd_get(const Invocation &in, Json &reply) {
  const int type = type_of(in.args[0]);
  if (type == 0) return NAS_ERR_BAD_ARG;
  Record r;
  const int rc = User_Group_DB_Query_By_Name(in.args[1].c_str(), type, &r.info);
  if (rc != NAS_OK) return rc;
  put_record(r.info, reply);
  return NAS_OK;
}

int cmd_set(const Invocation &in, Json &reply) {
  const int type = type_of(in.args[0]);
  if (type == 0) return NAS_ERR_BAD_ARG;
  Record r;
  int rc = User_Group_DB_Query_By_Name(in.args[1].c_str(), type, &r.info);
  if (rc != NAS_OK) return rc;
  std::vector<const char *> columns;
  if ((rc = apply_fields(in.args, 2, r.info, &columns)) != NAS_OK) return rc;
  // Only the named columns are written: what another writer put into the
  // others since the read above is kept.
  if ((rc = User_Group_DB_Update_Columns(&r.info, columns.data(), static_cast<int>(columns.size()))) != NAS_OK)
    return rc;
  put_record(r.info, reply);
  return NAS_OK;
}

int cmd_delete(const Invocation &in, Json &reply) {
  const int type = type_of(in.args[0]);
  if (type == 0) return NAS_ERR_BAD_ARG;
  const int rc = User_Group_DB_Delete_Info(in.args[1].c_str(), type);
  if (rc != NAS_OK) return rc;
  reply.set("deleted", in.args[1]);
  reply.set("type", type_name(type));
  return NAS_OK;
}

// A listed row: id, uid and FN always, the other columns when they hold
// something (get shows a whole row).
int add_row(void *arg, int columns, char **values, char **names) {
  Json row = Json::object();
  for (int c = 0; c < columns; ++c) {
    const bool key = c < 3;
    if (!key && values[c] != nullptr && values[c][0] == '\0') continue;
    row.set(names[c], values[c] != nullptr ? Json(values[c]) : Json());
  }
  static_cast<Json *>(arg)->push(std::move(row));
  return 0;
}

int cmd_list(const Invocation &in, Json &reply) {
  const int type = type_of(in.args[0]);
  if (type == 0) return NAS_ERR_BAD_ARG;
  int start;
  int end;
  if (const int rc = parse_range(in, start, end); rc != NAS_OK) return rc;
  Json rows = Json::array();
  const int rc = User_Group_DB_Query(add_row, type, 0, start, end, &rows);
  if (rc != NAS_OK) return rc;
  reply.set("rows", std::move(rows));
  return NAS_OK;
}

int cmd_count(const Invocation &in, Json &reply) {
  const int type = type_of(in.args[0]);
  if (type == 0) return NAS_ERR_BAD_ARG;
  int start;
  int end;
  if (const int rc = parse_range(in, start, end); rc != NAS_OK) return rc;
  const int count = User_Group_DB_Query_Count(type, 0, start, end);
  if (count < 0) return count;
  reply.set("count", count);
  return NAS_OK;
}

// The database family's own meanings of two numbers of the code table.
constexpr CodeMeaning kAddCodes[] = {{NAS_ERR_PASSWORD_EXPIRED, "the account files give the name no id"}};
constexpr CodeMeaning kReadCodes[] = {{NAS_ERR_ILLEGAL_NAME, "no such row, or the query failed"}};

constexpr Command kCommands[] = {
    {"userdb init", "", cmd_init, 0, 0},
    {"userdb add", "user|group NAME [uid=N] [FIELD=VALUE...]", cmd_add, 2, -1, kAddCodes},
    {"userdb get", "user|group NAME", cmd_get, 2, 2, kReadCodes},
    {"userdb set", "user|group NAME [uid=N] FIELD=VALUE...", cmd_set, 3, -1, kReadCodes},
    {"userdb delete", "user|group NAME", cmd_delete, 2, 2},
    {"userdb list", "user|group [START END]", cmd_list, 1, 3, kReadCodes},
    {"userdb count", "user|group [START END]", cmd_count, 1, 3, kReadCodes},
};

}  // namespace

std::span<const Command> userdb_commands() { return kCommands; }

}  // namespace nas::cli
