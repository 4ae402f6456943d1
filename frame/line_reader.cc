#include "frame/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace nas::frame {

Result<LineReader> LineReader::open(const std::string &host_path) {
  // O_NONBLOCK so that a named pipe put where a file is expected is refused
  // below rather than holding the caller until some writer opens it.
  UniqueFd fd(::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return status_from_errno(errno, errno == ENOENT ? NAS_ERR_NOT_EXIST : NAS_ERR_OPEN);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return status_from_errno(errno, NAS_ERR_OPEN);
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return Status(NAS_ERR_OPEN);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return status_from_errno(errno, NAS_ERR_OPEN);
  UniqueFile file(::fdopen(fd.get(), "r"));
  if (!file) return status_from_errno(errno, NAS_ERR_OPEN);
  (void)fd.release();  // the FILE owns it now
  return LineReader(std::move(file));
}

LineReader::LineReader(LineReader &&other) noexcept
    : file_(std::move(other.file_)),
      buf_(std::exchange(other.buf_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      status_(other.status_) {}

LineReader::~LineReader() { std::free(buf_); }

bool LineReader::next(std::string_view &line) {
  if (!file_) return false;
  errno = 0;
  const ssize_t got = ::getline(&buf_, &capacity_, file_.get());
  if (got < 0) {
    if (std::ferror(file_.get()) || errno == ENOMEM) status_ = status_from_errno(errno, NAS_ERR_FAIL);
    file_.reset();
    return false;
  }
  line = std::string_view(buf_, static_cast<std::size_t>(got));
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return true;
}

}  // namespace nas::frame
