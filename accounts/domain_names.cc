#include "accounts/domain_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "accounts/names.h"
#include "frame/appliance_root.h"
#include "frame/atomic_file.h"
#include "frame/name_list.h"
#include "frame/paths.h"
#include "frame/real_path.h"
#include "frame/runner.h"
#include "frame/temp_file.h"

namespace nas::accounts {

namespace {

constexpr mode_t kCacheMode = 0644;
constexpr char kOutputPrefix[] = "/tmp/kelvix-wbinfo.";

Result<std::string> cached_name(const char *cache, std::string_view name, std::size_t max) {
  if (!is_lookup_name(name, max)) return Status(NAS_ERR_NO_USER);
  return frame::find_listed_name(frame::host_path(cache), name);
}

// One wbinfo query in list form.
Result<std::string> query(const char *option, std::size_t &count) {
  // The output is collected in a temporary file: failing to make it or to
  // read it back is one failure to the caller.
  Result<frame::TempFile> out = frame::TempFile::create(kOutputPrefix);
  if (!out) return failure_as(out.status(), NAS_ERR_OPEN);
  frame::RunOptions options;
  options.stdout_file = out->logical();
  // The runner lets the program run when it cannot open the file: the
  // file then stays empty, which is not the domain having no names.
  bool lost = false;
  options.output_lost = &lost;
  const int status = frame::run_tool(paths::kWbinfo, {option}, options);
  if (lost) return Status(NAS_ERR_OPEN);
  if (status != 0) return Status(NAS_ERR_FAIL);
  Result<std::string> text = out->read_all();
  if (!text) return failure_as(text.status(), NAS_ERR_OPEN);
  return frame::name_list_from_output(*text, count);
}

Status make_cache_dir() {
  // Only the last two levels are ours; /var exists on every root.
  const std::string dir = frame::host_path(paths::kAccountCacheDir);
  const std::string parent = frame::dir_name(dir);
  if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return status_from_errno(errno, NAS_ERR_FAIL);
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return status_from_errno(errno, NAS_ERR_FAIL);
  return Status::ok();
}

// Both new files are prepared (written, fsynced, closed) before either is
// renamed, so a full disk or an I/O error leaves both caches as they were.
// After the user cache's rename only the group cache's rename can fail and
// leave the user cache new; the folders are flushed after both renames, and
// a failure there leaves both new.
Status replace_caches(std::string_view users, std::string_view groups) {
  NAS_RETURN_IF_ERROR(make_cache_dir());
  auto user_file = frame::AtomicFile::begin(frame::host_path(paths::kDomainUserCache), kCacheMode);
  if (!user_file) return user_file.status();
  auto group_file = frame::AtomicFile::begin(frame::host_path(paths::kDomainGroupCache), kCacheMode);
  if (!group_file) return group_file.status();
  NAS_RETURN_IF_ERROR(user_file->write(users));
  NAS_RETURN_IF_ERROR(group_file->write(groups));
  NAS_RETURN_IF_ERROR(user_file->prepare());
  NAS_RETURN_IF_ERROR(group_file->prepare());
  // The folders are named before the renames and flushed here, so that no
  // lack of memory can come between the two renames or after them.
  const std::string user_dir = frame::dir_name(user_file->real_path());
  const std::string group_dir = frame::dir_name(group_file->real_path());
  NAS_RETURN_IF_ERROR(user_file->commit(frame::AtomicFile::FolderSync::kByCaller));
  NAS_RETURN_IF_ERROR(group_file->commit(frame::AtomicFile::FolderSync::kByCaller));
  // In one folder, one fsync makes both renames durable. After the renames
  // any failure is NAS_ERR_FAIL, never NAS_ERR_NO_MEMORY, which would say
  // that the caches are as they were.
  if (!frame::sync_directory(group_dir)) return Status(NAS_ERR_FAIL);
  if (user_dir != group_dir && !frame::sync_directory(user_dir)) return Status(NAS_ERR_FAIL);
  return Status::ok();
}

}  // namespace

Result<std::string> domain_user_name(std::string_view name) {
  return cached_name(paths::kDomainUserCache, name, kUserNameMax);
}

Result<std::string> domain_group_name(std::string_view name) {
  return cached_name(paths::kDomainGroupCache, name, kGroupNameMax);
}

Result<DomainNameCounts> refresh_domain_names() {
  DomainNameCounts counts;
  Result<std::string> users = query("-u", counts.users);
  if (!users) return users.status();
  Result<std::string> groups = query("-g", counts.groups);
  if (!groups) return groups.status();
  Status st = replace_caches(*users, *groups);
  // A cache that cannot be written is one failure to the caller, whatever
  // the step.
  if (!st.is_ok()) return failure_as(st, NAS_ERR_FAIL);
  return counts;
}

}  // namespace nas::accounts
