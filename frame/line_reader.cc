#include "frame/line_reader.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace nas::frame {

Result<LineReader> LineReader::open(const std::string &host_path) {
  UniqueFile file(std::fopen(host_path.c_str(), "re"));
  if (!file) return status_from_errno(errno, errno == ENOENT ? NAS_ERR_NOT_EXIST : NAS_ERR_OPEN);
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
