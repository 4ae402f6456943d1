#include "accounts/local_accounts.h"

#include <optional>

#include "accounts/account_file.h"
#include "accounts/names.h"
#include "frame/appliance_root.h"
#include "frame/paths.h"
#include "frame/text_compare.h"
#include "frame/whole_file.h"

namespace nas::accounts {

namespace {

bool name_matches(std::string_view stored, std::string_view name, NameMatch match) {
  return match == NameMatch::kExact ? stored == name : frame::compare_ignoring_case(stored, name) == 0;
}

// The whole file. The account files are replaced by rename, never locked by
// their writers, so they are read without the configuration lock. A file
// that open() does not find (a dangling link too) is NAS_ERR_NOT_EXIST.
Result<std::string> read_whole(const char *logical) {
  auto text = frame::read_whole_file(frame::host_path(logical));
  if (!text) return failure_as(text.status(), NAS_ERR_FAIL);
  if (!*text) return Status(NAS_ERR_NOT_EXIST);
  return std::move(**text);
}

// To a lookup, a file that is not there is one that cannot be read.
Status lookup_failure(const Status &read) {
  return read.code() == NAS_ERR_NOT_EXIST ? Status(NAS_ERR_FAIL) : read;
}

// Runs `visit` on each line of `text` until it returns true; false when it
// never does.
template <class Visit>
bool scan(std::string_view text, Visit &&visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (visit(text.substr(0, end))) return true;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

UserRecord user_record(const PasswdEntry &e) {
  return UserRecord{std::string(e.name), e.uid, e.gid, std::string(e.comment)};
}

GroupRecord group_record(const GroupEntry &e) {
  return GroupRecord{std::string(e.name), e.gid, std::string(e.members)};
}

}  // namespace

Result<PasswdFile> PasswdFile::read() {
  Result<std::string> text = read_whole(paths::kPasswd);
  if (!text) return text.status();
  return PasswdFile(std::move(*text));
}

Result<UserRecord> PasswdFile::find(std::string_view name, NameMatch match) const {
  std::optional<UserRecord> found;
  scan(text_, [&](std::string_view line) {
    if (!name_matches(line_name(line), name, match)) return false;
    const auto entry = parse_passwd_line(line);
    if (entry) found = user_record(*entry);
    return entry.has_value();
  });
  if (!found) return Status(NAS_ERR_NO_USER);
  return std::move(*found);
}

int PasswdFile::count_visible() const {
  int count = 0;
  scan(text_, [&](std::string_view line) {
    const auto entry = parse_passwd_line(line);
    if (entry && !is_hidden_uid(entry->uid)) ++count;
    return false;
  });
  return count;
}

void PasswdFile::for_each(const std::function<void(const UserRecord &)> &visit) const {
  scan(text_, [&](std::string_view line) {
    if (const auto entry = parse_passwd_line(line)) visit(user_record(*entry));
    return false;
  });
}

Result<GroupFile> GroupFile::read() {
  Result<std::string> text = read_whole(paths::kGroup);
  if (!text) return text.status();
  return GroupFile(std::move(*text));
}

Result<GroupRecord> GroupFile::find(std::string_view name, NameMatch match) const {
  std::optional<GroupRecord> found;
  scan(text_, [&](std::string_view line) {
    if (!name_matches(line_name(line), name, match)) return false;
    const auto entry = parse_group_line(line);
    if (entry) found = group_record(*entry);
    return entry.has_value();
  });
  if (!found) return Status(NAS_ERR_NO_USER);
  return std::move(*found);
}

Result<GroupRecord> GroupFile::find_by_gid(std::uint32_t gid) const {
  std::optional<GroupRecord> found;
  scan(text_, [&](std::string_view line) {
    const auto entry = parse_group_line(line);
    if (entry && entry->gid == gid) found = group_record(*entry);
    return found.has_value();
  });
  if (!found) return Status(NAS_ERR_NO_USER);
  return std::move(*found);
}

void GroupFile::for_each(const std::function<void(const GroupRecord &)> &visit) const {
  scan(text_, [&](std::string_view line) {
    if (const auto entry = parse_group_line(line)) visit(group_record(*entry));
    return false;
  });
}

Result<UserRecord> find_local_user(std::string_view name, NameMatch match) {
  Result<PasswdFile> file = PasswdFile::read();
  if (!file) return lookup_failure(file.status());
  return file->find(name, match);
}

Result<GroupRecord> find_local_group(std::string_view name, NameMatch match) {
  Result<GroupFile> file = GroupFile::read();
  if (!file) return lookup_failure(file.status());
  return file->find(name, match);
}

Result<GroupRecord> find_local_group_by_gid(std::uint32_t gid) {
  Result<GroupFile> file = GroupFile::read();
  if (!file) return lookup_failure(file.status());
  return file->find_by_gid(gid);
}

Result<int> count_visible_users() {
  Result<PasswdFile> file = PasswdFile::read();
  if (!file) return lookup_failure(file.status());
  return file->count_visible();
}

Status for_each_local_user(const std::function<void(const UserRecord &)> &visit) {
  Result<PasswdFile> file = PasswdFile::read();
  if (!file) return file.status();
  file->for_each(visit);
  return Status::ok();
}

Status for_each_local_group(const std::function<void(const GroupRecord &)> &visit) {
  Result<GroupFile> file = GroupFile::read();
  if (!file) return file.status();
  file->for_each(visit);
  return Status::ok();
}

}  // namespace nas::accounts
