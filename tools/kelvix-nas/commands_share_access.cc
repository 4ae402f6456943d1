// share create, share remove, share grant, share access, share users.
#include <kelvix/result.h>
#include <kelvix/share.h>
#include <kelvix/share_access.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/buffer.h"
#include "tools/kelvix-nas/cli.h"
#include "tools/kelvix-nas/fill_grown.h"

namespace nas::cli {

namespace {

// The text into a fixed field; false when it does not fit.
template <std::size_t N>
bool fill(char (&field)[N], const std::string &value) {
  return frame::copy_to_buffer(value, field, static_cast<std::ptrdiff_t>(N));
}

// An array of `count` fixed-width names, as the share calls take them.
template <std::size_t N>
std::unique_ptr<char[][N]> name_array(std::size_t count) {
  return std::unique_ptr<char[][N]>(new char[count == 0 ? 1 : count][N]());
}

bool flag_value(const std::string &word, const char *const names[], const int values[], int count, int &out) {
  for (int i = 0; i < count; ++i)
    if (word == names[i]) {
      out = values[i];
      return true;
    }
  return false;
}

// The name a share is created under: leading and trailing blanks go, each
// run of blanks inside keeps its first character, as Create_NAS_Share
// trims the name it is given.
std::string trimmed_share_name(std::string_view name) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (blank(name[i]) && (out.empty() || blank(out.back()))) continue;
    out += name[i];
  }
  while (!out.empty() && blank(out.back())) out.pop_back();
  return out;
}

// share create NAME PATH [options]: one creation record from the options.
int cmd_share_create(const Invocation &in, Json &reply) {
  NAS_SHARE_CREATE_INFO info{};
  // A name longer than its field is one the library calls too long.
  if (!fill(info.name, in.args[0])) return NAS_ERR_ILLEGAL_NAME;
  if (!fill(info.path, in.args[1])) return NAS_ERR_BAD_ARG;
  std::vector<std::string> reads, writes;
  info.smb_encrypt_mode = NAS_SMB_ENCRYPT_DISABLED;
  info.mangled_names_mode = 0;
  for (std::size_t i = 2; i < in.args.size(); ++i) {
    const std::string &opt = in.args[i];
    const bool has_value = i + 1 < in.args.size();
    if (opt == "--comment" && has_value) {
      if (!fill(info.comment, in.args[++i])) return NAS_ERR_BAD_ARG;
    } else if (opt == "--read" && has_value) {
      reads.push_back(in.args[++i]);
    } else if (opt == "--write" && has_value) {
      writes.push_back(in.args[++i]);
    } else if (opt == "--hidden") {
      info.hidden = 1;
    } else if (opt == "--oplocks") {
      info.oplocks = 1;
    } else if (opt == "--ftp-write-only") {
      info.ftp_write_only = 1;
    } else if (opt == "--recycle-bin") {
      info.recycle_bin = 1;
    } else if (opt == "--recycle-bin-admins-only") {
      info.recycle_bin_administrators_only = 1;
    } else if (opt == "--vbox") {
      info.vbox = 1;
    } else if (opt == "--smb-encrypt" && has_value) {
      static const char *const names[] = {"disabled", "mandatory", "none"};
      static const int values[] = {NAS_SMB_ENCRYPT_DISABLED, NAS_SMB_ENCRYPT_MANDATORY, -1};
      if (!flag_value(in.args[++i], names, values, 3, info.smb_encrypt_mode)) return NAS_ERR_BAD_ARG;
    } else if (opt == "--mangled-names" && has_value) {
      static const char *const names[] = {"yes", "no", "global"};
      static const int values[] = {NAS_MANGLED_NAMES_YES, NAS_MANGLED_NAMES_NO, 0};
      if (!flag_value(in.args[++i], names, values, 3, info.mangled_names_mode)) return NAS_ERR_BAD_ARG;
    } else {
      return NAS_ERR_BAD_ARG;
    }
  }
  auto read_names = name_array<NAS_SHARE_USER_SIZE>(reads.size());
  auto write_names = name_array<NAS_SHARE_USER_SIZE>(writes.size());
  for (std::size_t i = 0; i < reads.size(); ++i)
    if (!fill(read_names[i], reads[i])) return NAS_ERR_BAD_ARG;
  for (std::size_t i = 0; i < writes.size(); ++i)
    if (!fill(write_names[i], writes[i])) return NAS_ERR_BAD_ARG;
  info.read_count = static_cast<int32_t>(reads.size());
  info.read_names = read_names.get();
  info.write_count = static_cast<int32_t>(writes.size());
  info.write_names = write_names.get();
  const int rc = Create_NAS_Share(&info);
  if (rc != NAS_OK) return rc;
  reply.set("created", trimmed_share_name(info.name));
  reply.set("path", info.path);
  return NAS_OK;
}

int cmd_share_remove(const Invocation &in, Json &reply) {
  const int rc = Remove_NAS_Share(in.args[0].c_str());
  if (rc != NAS_OK) return rc;
  reply.set("removed", in.args[0]);
  return NAS_OK;
}

// share names: every share's name; NAS_ERR_BUFFER_TOO_SMALL when other
// writers add shares on every fetch.
int cmd_share_list(const Invocation &, Json &reply) {
  const int count = Get_NAS_Share_List(nullptr, 0);
  if (count < 0) return count;
  // The fetch refuses an array that cannot hold every name (a share added
  // since the count): the names are counted again and fetched anew.
  std::unique_ptr<char[][NAS_SHARE_NAME_SIZE]> names;
  int got = 0;
  const int rc = fill_grown(count, [&](int capacity) {
    names = name_array<NAS_SHARE_NAME_SIZE>(static_cast<std::size_t>(capacity));
    got = Get_NAS_Share_List(capacity == 0 ? nullptr : names.get(), capacity);
    if (got != NAS_ERR_NO_MEMORY) return got;  // with no room, the count itself
    const int now = Get_NAS_Share_List(nullptr, 0);
    return now < 0 ? now : std::max(now, capacity + 1);
  });
  if (rc != NAS_OK) return rc;
  Json list = Json::array();
  for (int i = 0; i < got; ++i) list.push(std::string(names[i]));
  reply.set("shares", std::move(list));
  return NAS_OK;
}

// Whether Set_Share_Privilege applies `entry` as it is written: "name(L)"
// with L one of w, r, i in either case, the name 1 to
// NAS_SHARE_USER_SIZE - 1 bytes without a control character or a comma.
// The call passes over any other entry without a word, and cuts a longer
// name to a list entry's size, which names another account.
bool applied_entry(std::string_view entry) {
  const std::size_t open = entry.rfind('(');
  const std::size_t close = entry.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close != open + 2) return false;
  const char letter = entry[open + 1];
  if (std::string_view("wWrRiI").find(letter) == std::string_view::npos) return false;
  const std::string_view name = entry.substr(0, open);
  if (name.empty() || name.size() > NAS_SHARE_USER_SIZE - 1) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f || c == ',';
  });
}

// share grant NAME ENTRY...: the share's access becomes exactly these
// entries ("alice(w)", "@staff(r)", "bob(i)"). Set_Share_Privilege answers
// 0 for a share that is not there and for entries it passes over, with
// nothing granted (and tells the FTP service all the same): neither is
// handed to it, nor reported as granted.
int cmd_share_grant(const Invocation &in, Json &reply) {
  std::vector<char *> entries;
  for (std::size_t i = 1; i < in.args.size(); ++i) {
    if (!applied_entry(in.args[i])) return NAS_ERR_BAD_ARG;
    entries.push_back(const_cast<char *>(in.args[i].c_str()));
  }
  // Is_NAS_Share also answers 0 for an smb.conf it cannot read, which the
  // share count tells apart.
  if (Is_NAS_Share(in.args[0].c_str()) == 0) {
    const int shares = Get_NAS_Share_List(nullptr, 0);
    return shares < 0 ? shares : NAS_ERR_NOT_EXIST;
  }
  const int rc = Set_Share_Privilege(in.args[0].c_str(), entries.data(), static_cast<int>(entries.size()));
  if (rc != NAS_OK) return rc;
  reply.set("share", in.args[0]);
  Json list = Json::array();
  for (std::size_t i = 1; i < in.args.size(); ++i) list.push(in.args[i]);
  reply.set("entries", std::move(list));
  return NAS_OK;
}

// share access USER SHARE [--every-user]: the level and the list that
// decided it.
int cmd_share_access(const Invocation &in, Json &reply) {
  int every_user = 0;
  if (in.args.size() == 3) {
    if (in.args[2] != "--every-user") return NAS_ERR_BAD_ARG;
    every_user = 1;
  }
  char list[32];
  const int level =
      Explain_NAS_User_Security_For_Share(in.args[0].c_str(), in.args[1].c_str(), every_user, list, sizeof list);
  if (level < 0) return level;
  static const char *const kLevels[] = {"none", "read", "write"};
  reply.set("user", in.args[0]);
  reply.set("share", in.args[1]);
  reply.set("level", level);
  reply.set("access", level <= 2 ? kLevels[level] : "?");
  reply.set("decided_by", list[0] != '\0' ? list : "no list");
  return NAS_OK;
}

// share users NAME r|w|i: the entries of one list; NAS_ERR_BUFFER_TOO_SMALL
// when another writer lengthens it on every fetch.
int cmd_share_users(const Invocation &in, Json &reply) {
  if (in.args[1].size() != 1) return NAS_ERR_BAD_ARG;
  const char kind = in.args[1][0];
  const char *share = in.args[0].c_str();
  const int count = Get_NAS_User_List_For_Share(share, kind, nullptr, 0);
  if (count < 0) return count;
  // The fetch stores at most its capacity and says how many it stored, so
  // one slot more than counted shows whether the list grew in between: a
  // full array is fetched again, twice as large.
  std::unique_ptr<char[][NAS_SHARE_USER_SIZE]> names;
  int got = 0;
  const int rc = fill_grown(count + 1, [&](int capacity) {
    names = name_array<NAS_SHARE_USER_SIZE>(static_cast<std::size_t>(capacity));
    got = Get_NAS_User_List_For_Share(share, kind, names.get(), capacity);
    return got < capacity ? got : 2 * capacity;
  });
  if (rc != NAS_OK) return rc;
  // The fetch gives no entries for an smb.conf it cannot read: the share
  // count tells that apart from an empty list.
  if (got == 0) {
    const int shares = Get_NAS_Share_List(nullptr, 0);
    if (shares < 0) return shares;
  }
  Json list = Json::array();
  for (int i = 0; i < got; ++i) list.push(std::string(names[i]));
  reply.set("share", in.args[0]);
  reply.set("list", kind == 'r' || kind == 'R' ? "read list" : kind == 'w' || kind == 'W' ? "write list"
                                                                                          : "invalid users");
  reply.set("entries", std::move(list));
  return NAS_OK;
}

constexpr Command kCommands[] = {
    {"share create",
     "NAME PATH [--comment T] [--read N]... [--write N]... [--hidden] [--oplocks] [--ftp-write-only] "
     "[--recycle-bin] [--recycle-bin-admins-only] [--vbox] [--smb-encrypt disabled|mandatory|none] "
     "[--mangled-names yes|no|global]",
     cmd_share_create, 2, -1},
    {"share remove", "NAME", cmd_share_remove, 1, 1},
    {"share names", "", cmd_share_list, 0, 0},
    {"share grant", "NAME ENTRY... (alice(w) @staff(r) bob(i))", cmd_share_grant, 2, -1},
    {"share access", "USER SHARE [--every-user]", cmd_share_access, 2, 3},
    {"share users", "NAME r|w|i", cmd_share_users, 2, 2},
};

}  // namespace

std::span<const Command> share_access_commands() { return kCommands; }

}  // namespace nas::cli
