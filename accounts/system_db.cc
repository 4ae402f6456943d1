#include "accounts/system_db.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include "frame/appliance_root.h"
#include "frame/text_compare.h"

namespace nas::accounts {

namespace {

// Entries larger than this (a group with a very long member list) are
// treated as unreadable rather than grown without bound.
constexpr std::size_t kMaxEntryBuffer = 1 << 20;
constexpr std::size_t kFirstEntryBuffer = 4096;

UserRecord user_record(const passwd &pw) {
  return UserRecord{pw.pw_name, static_cast<std::uint32_t>(pw.pw_uid), static_cast<std::uint32_t>(pw.pw_gid),
                    pw.pw_gecos ? pw.pw_gecos : ""};
}

GroupRecord group_record(const group &gr) {
  GroupRecord record{gr.gr_name, static_cast<std::uint32_t>(gr.gr_gid), {}};
  for (char **m = gr.gr_mem; m != nullptr && *m != nullptr; ++m) {
    if (m != gr.gr_mem) record.members += ',';
    record.members += *m;
  }
  return record;
}

// Calls one of the reentrant lookups, growing its buffer while it reports
// ERANGE, and converts the entry while its buffer is alive.
// `call(entry, buffer, size, found)` returns the function's error number.
template <class Entry, class Call, class Convert>
auto reentrant_lookup(Call &&call, Convert &&convert) -> Result<decltype(convert(std::declval<Entry &>()))> {
  std::vector<char> buffer(kFirstEntryBuffer);
  while (true) {
    Entry entry;
    Entry *found = nullptr;
    const int err = call(&entry, buffer.data(), buffer.size(), &found);
    if (err == 0 && found != nullptr) return convert(entry);
    if (err == 0 || err == ENOENT || err == ESRCH || err == EBADF || err == EPERM) return Status(NAS_ERR_NO_USER);
    if (err != ERANGE || buffer.size() >= kMaxEntryBuffer) return status_from_errno(err, NAS_ERR_FAIL);
    buffer.resize(buffer.size() * 2);
  }
}

// The system password database has one enumeration cursor per process:
// two walks at once would each see part of the list, and take an early end
// for the real one. The library's own walks take turns on this mutex; an
// application that walks the database itself at the same moment can still
// disturb one.
std::mutex g_passwd_walk;

// Holds the walk's turn and ends the enumeration on every path.
class PasswdEnumeration {
 public:
  PasswdEnumeration() : turn_(g_passwd_walk) { ::setpwent(); }
  ~PasswdEnumeration() { ::endpwent(); }
  PasswdEnumeration(const PasswdEnumeration &) = delete;
  PasswdEnumeration &operator=(const PasswdEnumeration &) = delete;

 private:
  std::lock_guard<std::mutex> turn_;
};

Result<UserRecord> next_passwd_entry() {
  return reentrant_lookup<passwd>(
      [](passwd *e, char *buf, std::size_t size, passwd **found) { return ::getpwent_r(e, buf, size, found); },
      user_record);
}

}  // namespace

Result<UserRecord> system_user(std::string_view name) {
  if (!frame::root_is_system()) return find_local_user(name, NameMatch::kExact);
  const std::string key(name);
  return reentrant_lookup<passwd>(
      [&](passwd *e, char *buf, std::size_t size, passwd **found) {
        return ::getpwnam_r(key.c_str(), e, buf, size, found);
      },
      user_record);
}

Result<UserRecord> system_user_by_uid(std::uint32_t uid) {
  if (!frame::root_is_system()) {
    std::optional<UserRecord> first;
    NAS_RETURN_IF_ERROR(for_each_local_user([&](const UserRecord &user) {
      if (!first && user.uid == uid) first = user;
    }));
    if (!first) return Status(NAS_ERR_NO_USER);
    return std::move(*first);
  }
  return reentrant_lookup<passwd>(
      [&](passwd *e, char *buf, std::size_t size, passwd **found) {
        return ::getpwuid_r(static_cast<uid_t>(uid), e, buf, size, found);
      },
      user_record);
}

Result<GroupRecord> system_group(std::string_view name) {
  if (!frame::root_is_system()) return find_local_group(name, NameMatch::kExact);
  const std::string key(name);
  return reentrant_lookup<group>(
      [&](group *e, char *buf, std::size_t size, group **found) {
        return ::getgrnam_r(key.c_str(), e, buf, size, found);
      },
      group_record);
}

Result<std::string> system_group_name(std::uint32_t gid) {
  if (!frame::root_is_system()) {
    Result<GroupRecord> g = find_local_group_by_gid(gid);
    if (!g) return g.status();
    return std::move(g->name);
  }
  return reentrant_lookup<group>(
      [&](group *e, char *buf, std::size_t size, group **found) {
        return ::getgrgid_r(static_cast<gid_t>(gid), e, buf, size, found);
      },
      [](const group &gr) { return std::string(gr.gr_name); });
}

Status for_each_system_user(const std::function<void(const UserRecord &)> &visit) {
  if (!frame::root_is_system()) return for_each_local_user(visit);
  // Collected first, so that the visitor runs after the walk has ended and
  // never holds up another walk.
  std::vector<UserRecord> users;
  {
    PasswdEnumeration enumeration;
    while (true) {
      Result<UserRecord> next = next_passwd_entry();
      if (!next) {
        if (next.code() != NAS_ERR_NO_USER) return next.status();
        break;
      }
      users.push_back(std::move(*next));
    }
  }
  for (const UserRecord &u : users) visit(u);
  return Status::ok();
}

Result<UserRecord> system_user_ignoring_case(std::string_view name) {
  if (!frame::root_is_system()) return find_local_user(name, NameMatch::kIgnoreCase);
  PasswdEnumeration enumeration;
  while (true) {
    Result<UserRecord> next = next_passwd_entry();
    if (!next || frame::compare_ignoring_case(next->name, name) == 0) return next;
  }
}

}  // namespace nas::accounts
