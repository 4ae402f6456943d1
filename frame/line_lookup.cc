#include "frame/line_lookup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "frame/string_field.h"
#include "frame/unique_fd.h"

namespace nas::frame {

namespace {

// The buffer getline() grows; freed on every return path.
struct LineBuffer {
  char *data = nullptr;
  std::size_t capacity = 0;
  LineBuffer() = default;
  LineBuffer(const LineBuffer &) = delete;
  LineBuffer &operator=(const LineBuffer &) = delete;
  ~LineBuffer() { std::free(data); }
};

}  // namespace

Result<std::optional<std::string>> find_line_by_field(const std::string &host_path, std::size_t n, char sep,
                                                      std::string_view key) {
  UniqueFile file(std::fopen(host_path.c_str(), "re"));
  if (!file) return status_from_errno(errno, NAS_ERR_OPEN);

  LineBuffer buf;
  for (;;) {
    errno = 0;
    const ssize_t got = ::getline(&buf.data, &buf.capacity, file.get());
    if (got < 0) break;
    std::string_view line(buf.data, static_cast<std::size_t>(got));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const auto field = field_at(line, n, sep);
    if (field && *field == key) return std::optional<std::string>(std::string(line));
  }
  if (std::ferror(file.get()) || errno == ENOMEM) return status_from_errno(errno, NAS_ERR_FAIL);
  return std::optional<std::string>();
}

}  // namespace nas::frame
