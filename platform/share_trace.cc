#include "platform/share_trace.h"

#include <fcntl.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "frame/appliance_root.h"
#include "frame/atomic_file.h"
#include "frame/paths.h"
#include "frame/unique_fd.h"

namespace nas::platform {

void share_trace(const char *format, ...) noexcept {
  char line[1024];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(line, sizeof line - 1, format, ap);
  va_end(ap);
  if (n < 0) return;
  std::size_t len = static_cast<std::size_t>(n) < sizeof line - 1 ? static_cast<std::size_t>(n) : sizeof line - 2;
  // A name from a caller must not start a line of its own in the log.
  for (std::size_t i = 0; i < len; ++i)
    if (static_cast<unsigned char>(line[i]) < 32 || line[i] == 127) line[i] = '?';
  line[len++] = '\n';
  try {
    const std::string path = frame::host_path(paths::kStorageLog);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640));
    if (fd) (void)frame::write_all(fd.get(), std::string_view(line, len));
  } catch (...) {
  }
}

}  // namespace nas::platform
