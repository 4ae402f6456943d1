// Lookups in the appliance root's own account files, /etc/passwd and
// /etc/group. A file is read in one piece and searched in memory, one pass
// that stops at the first match; a caller with several questions about one
// file reads it once and asks them all of the same state of it.
//
// Errors: NAS_ERR_NO_USER when no well-formed entry matches, NAS_ERR_FAIL
// when the file cannot be opened or read, a missing file included
// (NAS_ERR_NO_MEMORY when memory runs out). The file readers and the walks
// of every entry tell a missing file (open() finds none, as for a dangling
// link) by NAS_ERR_NOT_EXIST instead: to a caller that lists the accounts,
// no file may mean no accounts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::accounts {

enum class NameMatch { kIgnoreCase, kExact };

struct UserRecord {
  std::string name;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::string comment;
};

struct GroupRecord {
  std::string name;
  std::uint32_t gid = 0;
  std::string members;
};

class PasswdFile {
 public:
  static Result<PasswdFile> read();
  Result<UserRecord> find(std::string_view name, NameMatch match) const;
  // The number of entries whose uid is not hidden.
  int count_visible() const;
  // Calls `visit` with every well-formed entry, in file order.
  void for_each(const std::function<void(const UserRecord &)> &visit) const;

 private:
  explicit PasswdFile(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

class GroupFile {
 public:
  static Result<GroupFile> read();
  Result<GroupRecord> find(std::string_view name, NameMatch match) const;
  Result<GroupRecord> find_by_gid(std::uint32_t gid) const;
  // Calls `visit` with every well-formed entry, in file order.
  void for_each(const std::function<void(const GroupRecord &)> &visit) const;

 private:
  explicit GroupFile(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// One read, one lookup.
Result<UserRecord> find_local_user(std::string_view name, NameMatch match);
Result<GroupRecord> find_local_group(std::string_view name, NameMatch match);
Result<GroupRecord> find_local_group_by_gid(std::uint32_t gid);
Result<int> count_visible_users();
// One read, every entry.
Status for_each_local_user(const std::function<void(const UserRecord &)> &visit);
Status for_each_local_group(const std::function<void(const GroupRecord &)> &visit);

}  // namespace nas::accounts
