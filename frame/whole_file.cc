#include "frame/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "frame/unique_fd.h"

namespace nas::frame {

Result<std::optional<std::string>> read_whole_file(const std::string &host_path) {
  // O_NONBLOCK so that a named pipe put where a file is expected is refused
  // below rather than holding the caller until some writer opens it; reads
  // of a regular file do not see the flag.
  UniqueFd fd(::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::optional<std::string>();
    return status_from_errno(errno, NAS_ERR_OPEN);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return status_from_errno(errno, NAS_ERR_FAIL);
  if (!S_ISREG(st.st_mode)) return Status(NAS_ERR_OPEN);

  // Sized by fstat with one byte more, so that a file that did not grow is
  // known complete after one read; read to the end all the same, as the
  // size of some files (in /proc) is not known before they are read.
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) text.resize(text.size() * 2);
    const ssize_t n = ::read(fd.get(), text.data() + used, text.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return status_from_errno(errno, NAS_ERR_FAIL);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  text.resize(used);
  return std::optional<std::string>(std::move(text));
}

}  // namespace nas::frame
