#include "accounts/local_accounts.h"

#include <optional>

#include "accounts/account_file.h"
#include "accounts/names.h"
#include "frame/appliance_root.h"
#include "frame/line_reader.h"
#include "frame/paths.h"
#include "frame/text_compare.h"

namespace nas::accounts {

namespace {

bool name_matches(std::string_view stored, std::string_view name, NameMatch match) {
  return match == NameMatch::kExact ? stored == name : frame::compare_ignoring_case(stored, name) == 0;
}

// Runs `visit` on each line of the account file `logical` until it returns
// true. NAS_ERR_NO_USER when it never does.
template <class Visit>
Status scan(const char *logical, Visit &&visit) {
  Result<frame::LineReader> reader = frame::LineReader::open(frame::host_path(logical));
  if (!reader) return Status(NAS_ERR_FAIL);
  for (std::string_view line; reader->next(line);)
    if (visit(line)) return Status::ok();
  if (!reader->status()) return reader->status();
  return Status(NAS_ERR_NO_USER);
}

UserRecord user_record(const PasswdEntry &e) {
  return UserRecord{std::string(e.name), e.uid, e.gid, std::string(e.comment)};
}

GroupRecord group_record(const GroupEntry &e) {
  return GroupRecord{std::string(e.name), e.gid, std::string(e.members)};
}

}  // namespace

Result<UserRecord> find_local_user(std::string_view name, NameMatch match) {
  std::optional<UserRecord> found;
  NAS_RETURN_IF_ERROR(scan(paths::kPasswd, [&](std::string_view line) {
    if (!name_matches(line_name(line), name, match)) return false;
    const auto entry = parse_passwd_line(line);
    if (entry) found = user_record(*entry);
    return entry.has_value();
  }));
  return std::move(*found);
}

Result<GroupRecord> find_local_group(std::string_view name, NameMatch match) {
  std::optional<GroupRecord> found;
  NAS_RETURN_IF_ERROR(scan(paths::kGroup, [&](std::string_view line) {
    if (!name_matches(line_name(line), name, match)) return false;
    const auto entry = parse_group_line(line);
    if (entry) found = group_record(*entry);
    return entry.has_value();
  }));
  return std::move(*found);
}

Result<GroupRecord> find_local_group_by_gid(std::uint32_t gid) {
  std::optional<GroupRecord> found;
  NAS_RETURN_IF_ERROR(scan(paths::kGroup, [&](std::string_view line) {
    const auto entry = parse_group_line(line);
    if (entry && entry->gid == gid) found = group_record(*entry);
    return found.has_value();
  }));
  return std::move(*found);
}

Result<int> count_visible_users() {
  int count = 0;
  const Status st = scan(paths::kPasswd, [&](std::string_view line) {
    const auto entry = parse_passwd_line(line);
    if (entry && !is_hidden_uid(entry->uid)) ++count;
    return false;
  });
  if (st.code() != NAS_ERR_NO_USER) return st;
  return count;
}

}  // namespace nas::accounts
