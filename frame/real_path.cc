#include "frame/real_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace nas::frame {

namespace {
constexpr int kMaxLinkHops = 40;
}

std::string dir_name(const std::string &path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

// `path` with its folder in canonical form (no links, ".", ".." or doubled
// "/"), so that every spelling of one file gives one text: locks are keyed
// by it. A bare name is in the working folder, as "./name" is. A folder
// that cannot be resolved leaves the path as it is; what is then done with
// it fails on its own.
std::string with_canonical_folder(const std::string &path) {
  if (path.empty()) return path;
  const auto slash = path.rfind('/');
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(dir_name(path).c_str(), nullptr), &std::free);
  if (!real) return path;
  std::string out(real.get());
  if (out.back() != '/') out.push_back('/');
  return out.append(path, slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

Result<std::string> resolve_real_path(const std::string &host_path) {
  std::string path = host_path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return with_canonical_folder(path);
      return status_from_errno(errno, NAS_ERR_OPEN);
    }
    if (!S_ISLNK(st.st_mode)) return with_canonical_folder(path);
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return Status(NAS_ERR_OPEN);
    std::string next(target.data(), static_cast<std::size_t>(n));
    if (next.empty()) return Status(NAS_ERR_OPEN);
    path = next.front() == '/' ? next : dir_name(path) + "/" + next;
  }
  return Status(NAS_ERR_OPEN);
}

}  // namespace nas::frame
