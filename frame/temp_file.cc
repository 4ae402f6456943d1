#include "frame/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "frame/appliance_root.h"

namespace nas::frame {

Result<TempFile> TempFile::create(std::string_view logical_prefix) {
  std::string host = host_path(logical_prefix);
  host += "XXXXXX";
  // Both names exist before the file does: from the create on nothing may
  // throw until the file has an owner that removes it.
  std::string logical(logical_prefix);
  logical += "XXXXXX";
  // mkostemp creates the file with O_EXCL and mode 0600.
  UniqueFd fd(::mkostemp(host.data(), O_CLOEXEC));
  if (!fd) return status_from_errno(errno, NAS_ERR_OPEN);
  logical.replace(logical.size() - 6, 6, host, host.size() - 6, 6);
  return TempFile(std::move(logical), std::move(host), std::move(fd));
}

TempFile::TempFile(TempFile &&other) noexcept
    : logical_(std::move(other.logical_)), host_(std::move(other.host_)), fd_(std::move(other.fd_)) {
  other.host_.clear();
}

TempFile::~TempFile() {
  if (!host_.empty()) ::unlink(host_.c_str());
}

Result<std::string> TempFile::read_all() const {
  std::string content;
  char chunk[16384];
  for (off_t offset = 0;;) {
    const ssize_t n = ::pread(fd_.get(), chunk, sizeof chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return status_from_errno(errno, NAS_ERR_FAIL);
    if (n == 0) return content;
    content.append(chunk, static_cast<std::size_t>(n));
    offset += n;
  }
}

}  // namespace nas::frame
