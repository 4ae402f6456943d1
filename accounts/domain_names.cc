#include "accounts/domain_names.h"

#include <sys/stat.h>

#include <cerrno>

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
  Result<frame::TempFile> out = frame::TempFile::create(kOutputPrefix);
  if (!out) return out.status();
  frame::RunOptions options;
  options.stdout_file = out->logical();
  if (frame::run_tool(paths::kWbinfo, {option}, options) != 0) return Status(NAS_ERR_FAIL);
  Result<std::string> text = out->read_all();
  if (!text) return text.status();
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
  NAS_RETURN_IF_ERROR(make_cache_dir());
  NAS_RETURN_IF_ERROR(
      frame::write_file_atomically(frame::host_path(paths::kDomainUserCache), *users, kCacheMode));
  NAS_RETURN_IF_ERROR(
      frame::write_file_atomically(frame::host_path(paths::kDomainGroupCache), *groups, kCacheMode));
  return counts;
}

}  // namespace nas::accounts
