// What the access lookups read, kept between calls: the user lists of every
// smb.conf section and, under an appliance root of its own, the account
// files. Each part is tied to the file it came from (device, inode, size,
// modification time) and read again as soon as the file differs, so any
// writer's change is seen by the next lookup. On the machine's own root the
// accounts come from the system database (NSS) on every call: directory
// accounts have no file to check.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frame/status.h"

namespace nas::shares {

// The lists the lookups read: "invalid users", "read list", "write list".
enum class ListKind { kInvalid = 0, kRead = 1, kWrite = 2 };
ListKind list_kind(char letter);
std::string_view list_kind_key(ListKind kind);

// The entries of a list value, split the way the share records split it
// (commas, blanks and semicolons outside double quotes; quotes removed,
// empty entries dropped), each whole.
std::vector<std::string> split_user_list(std::string_view value);

// What ties a part to its file. File systems stamp a change with a coarse
// clock: one tick (up to 10 ms) wide, or a whole second (ext2, ext3, ext4
// with 128-byte inodes; two on FAT), whose stamps then have no
// nanoseconds. A rewrite of the same size in the tick of the last change,
// which may reuse the inode number of a file renamed away meanwhile, leaves
// an equal stamp. A stamp is therefore `settled`, and a part read with it
// reusable, only when that tick was over before the stamp was taken; an
// unsettled part is read again on the next call, whatever the stamp says.
// The change time is part of the stamp: a writer can set the modification
// time back to what it was (touch -r, cp -p), never the change time.
struct FileStamp {
  bool exists = false;
  bool settled = true;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  // The file's stamp, `now` being the time just before the stat.
  static FileStamp of(const std::string &host_path, const struct timespec &now);
  // The same file in the same state (`settled` aside).
  bool operator==(const FileStamp &other) const;
};

// The group a list entry names, as Samba reads the marks: "@group" (a
// netgroup, else the group), "+group", "+&group" and "&+group"; none for a
// user or a bare netgroup ("&group").
std::optional<std::string_view> list_entry_group(std::string_view entry);

// The list values of each section, read as Samba reads them:
// - section names compared without case, runs of blanks as one and the
//   blanks inside the brackets kept ("[ docs ]" is no [docs]); "global"
//   or "globals" without case or any blank ("[glo bal]"), and the lines
//   before the first header, are [global], which no share name reaches;
//   parameter names without case or white space;
// - a field named more than once has its last value;
// - a section that sets no value for a list takes what [global] had set
//   before the section first appeared;
// - "copy = share" gives the section the share's values (none counts as an
//   empty list), from a share defined before it, where the section's own
//   lines set nothing; a later copy replaces an earlier one;
// - "include = FILE" (an absolute logical path) reads FILE in place of the
//   line: its first lines belong to the section of the include line, and
//   the lines after the include line to the section FILE ends in. A
//   folder includes nothing, as in Samba. A name
//   with "%" (per client), a missing file, a file already being read (a
//   loop) and any include past 100 deep are left out; a file that cannot
//   be read, or more than 64 MiB of text in all (files included many times
//   over), fails the parse.
class ShareListTable {
 public:
  // The text of an included file (a logical path), valid until parse()
  // returns; nothing for a missing file; the reader's code when the file
  // cannot be read, which fails the parse.
  using IncludeReader = std::function<Result<std::optional<std::string_view>>(const std::string &logical)>;
  // NAS_ERR_FAIL past the text limit, or the include reader's code.
  static Result<ShareListTable> parse(std::string_view smb_conf, const IncludeReader &include = {});
  std::optional<std::string_view> value(std::string_view share, ListKind kind) const;
  // The share's name as its header first spelt it (what "%S" stands for);
  // `share` itself when no section has that name.
  std::string_view written_name(std::string_view share) const;

 private:
  using Lists = std::array<std::optional<std::string>, 3>;
  struct Section {
    std::string name;  // the header's spelling
    Lists set;       // what the section's own lines set
    Lists copied;    // what its last "copy" gave it, where its lines set nothing
    Lists defaults;  // what [global] had set when the section was first seen
  };
  class Parser;
  static const std::optional<std::string> &effective(const Section &section, std::size_t kind);
  std::unordered_map<std::string, Section> lists_;
};

struct UserIds {
  uid_t uid = 0;
  gid_t gid = 0;
};

// The account lookups the access rules make.
class AccountLookup {
 public:
  virtual ~AccountLookup() = default;
  // The user named exactly `name` (the system database's getpwnam).
  virtual std::optional<UserIds> user(std::string_view name) const = 0;
  // The user's primary group first, then every group that lists the user.
  virtual std::vector<gid_t> group_ids(std::string_view name, gid_t primary) const = 0;
  // The users a list entry names: every account whose name equals it
  // without regard to case, in file order (accounts that differ only in
  // case are all named by it).
  virtual std::vector<uid_t> entry_uids(std::string_view name) const = 0;
  // A list entry's group (matched exactly).
  virtual std::optional<gid_t> entry_gid(std::string_view name) const = 0;
  // The name of the group `gid` (the first so numbered).
  virtual std::optional<std::string> group_name(gid_t gid) const = 0;
  // The name and primary group of the user `uid` (the first so numbered).
  virtual std::optional<std::pair<std::string, gid_t>> user_by_id(uid_t uid) const = 0;
};

// The account files of an appliance root, parsed once.
class AccountTables : public AccountLookup {
 public:
  static Result<std::unique_ptr<AccountTables>> load(const std::string &passwd_host,
                                                     const std::string &group_host);
  std::optional<UserIds> user(std::string_view name) const override;
  std::vector<gid_t> group_ids(std::string_view name, gid_t primary) const override;
  std::vector<uid_t> entry_uids(std::string_view name) const override;
  std::optional<gid_t> entry_gid(std::string_view name) const override;
  std::optional<std::string> group_name(gid_t gid) const override;
  std::optional<std::pair<std::string, gid_t>> user_by_id(uid_t uid) const override;

 private:
  std::unordered_map<std::string, UserIds> users_;            // exact, first entry
  std::unordered_map<uid_t, std::pair<std::string, gid_t>> users_by_id_;  // first entry
  std::unordered_map<gid_t, std::string> group_names_;        // first entry
  std::unordered_map<std::string, std::vector<uid_t>> users_folded_;  // lower case, every entry
  std::unordered_map<std::string, gid_t> groups_;             // exact, first entry
  std::unordered_map<std::string, std::vector<gid_t>> member_of_;  // exact member name
};

// The system account database, asked on every call. List entries are
// looked up in the local account files first (parsed once, `local` may be
// null), as the exact-name lookup does, so that only names the files lack
// go to the directory.
class SystemAccounts : public AccountLookup {
 public:
  explicit SystemAccounts(std::shared_ptr<const AccountTables> local) : local_(std::move(local)) {}
  std::optional<UserIds> user(std::string_view name) const override;
  std::vector<gid_t> group_ids(std::string_view name, gid_t primary) const override;
  std::vector<uid_t> entry_uids(std::string_view name) const override;
  std::optional<gid_t> entry_gid(std::string_view name) const override;
  std::optional<std::string> group_name(gid_t gid) const override;
  std::optional<std::pair<std::string, gid_t>> user_by_id(uid_t uid) const override;

 private:
  std::shared_ptr<const AccountTables> local_;
};

// The resolved IDs of one list, as smbd reads its entries:
// - A SID is "S-1-" ("S" in either case), an authority and up to 15 more
//   parts, all decimal (leading zeros allowed) and within 48 and 32 bits;
//   a text that is no SID is read as a name. "S-1-22-1-N" is the user of ID
//   N and "S-1-22-2-N" the group of ID N (N below 2^32 - 1); "S-1-1-0"
//   (Everyone), "S-1-5-2" (Network) and "S-1-5-11" (Authenticated Users)
//   are in every session's token and cover every user. Any other SID
//   covers nobody here: a domain's account, a group no session of this box
//   holds, and also the SIDs smbd gives this box's own accounts (its
//   machine SID and a RID), which would need smbd's own database to read. A SID behind a group mark ("@S-1-...") is a group name.
// - "%S" is the share's name as its header spells it, "%U" the session's
//   user, "%G" that user's primary group, substituted where they stand
//   before the entry is read ("@%G", "staff%U"). Entries with "%U" or "%G"
//   cannot be resolved without the user: they stay in `per_user`, to be
//   read for each session. Any other "%" sequence (a lone "%" included) is
//   filled from the client or the server (machine name, address, time
//   ...), or, as "%u" and "%g", is not yet filled when smbd checks the
//   lists: such an entry covers nobody.
struct IdList {
  std::vector<uid_t> uids;    // (uid_t)-1 for "@everyone" and the SIDs of every user
  std::vector<gid_t> gids;
  bool everyone = false;      // a SID that covers every user
  std::vector<std::string> per_user;  // entries as written, naming the session's user or group
};

// The user a lookup is for: what "%U" and "%G" stand for.
struct Session {
  std::string_view user;
  gid_t primary_gid = 0;
};

class AccessSnapshot;
Result<std::shared_ptr<const AccessSnapshot>> access_snapshot();

// One consistent view for one lookup.
class AccessSnapshot {
 public:
  const ShareListTable &lists() const { return *lists_; }
  const AccountLookup &accounts() const { return *accounts_; }
  // The IDs of the entries of a list; kept with the snapshot when the
  // accounts come from files. Entries that name the session's user or
  // group are left in `per_user`, unresolved.
  IdList ids(std::string_view share, ListKind kind) const;
  // Adds to `ids` (from ids() for the same share) what its `per_user`
  // entries name for `session`; with the user's primary group unnamed, the
  // entries with "%G" add nothing.
  void add_session_ids(IdList &ids, std::string_view share, const Session &session) const;
  // How many lists ids() has resolved and kept: at most three for each
  // section of the file that sets a list.
  std::size_t kept_lists() const;

 private:
  friend Result<std::shared_ptr<const AccessSnapshot>> access_snapshot();
  std::shared_ptr<const ShareListTable> lists_;
  std::shared_ptr<const AccountLookup> accounts_;
  bool memoize_ = false;
  mutable std::mutex memo_mutex_;
  mutable std::unordered_map<std::string, IdList> memo_;
};

// The snapshot of the current files. NAS_ERR_FAIL (or the reader's code)
// when smb.conf or an account file cannot be read.
Result<std::shared_ptr<const AccessSnapshot>> access_snapshot();

// Benchmarks compare lookups that keep what they read with lookups that
// read everything again on every call; false makes every call re-read.
void set_access_reuse(bool reuse);

}  // namespace nas::shares
