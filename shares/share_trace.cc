#include "shares/share_trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "frame/appliance_root.h"
#include "frame/log_file.h"
#include "frame/paths.h"

namespace nas::shares {

void share_trace(int level, const char *format, ...) noexcept {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return;
  try {
    std::string line = frame::log_time_stamp() + "\t" + std::to_string(level) + "\t";
    frame::append_escaped(line, text);
    line += '\n';
    (void)frame::append_log_record(frame::host_path(paths::kStorageLog), line);
  } catch (...) {
  }
}

}  // namespace nas::shares
