#include "frame/storage_trace.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>

#include "frame/appliance_root.h"
#include "frame/log_file.h"
#include "frame/paths.h"

namespace nas::frame {

bool format_message(const char *fmt, va_list ap, std::string &out) {
  if (fmt == nullptr) return false;
  va_list probe;
  va_copy(probe, ap);
  const int needed = std::vsnprintf(nullptr, 0, fmt, probe);
  va_end(probe);
  if (needed < 0) return false;
  out.assign(static_cast<std::size_t>(needed) + 1, '\0');
  if (std::vsnprintf(out.data(), out.size(), fmt, ap) != needed) return false;
  out.resize(static_cast<std::size_t>(needed));
  return true;
}

bool write_storage_trace(int level, std::string_view message) {
  if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  std::string line = log_time_stamp();
  line += '\t';
  line += std::to_string(level);
  line += '\t';
  append_escaped(line, program_invocation_short_name);
  line += '\t';
  line += std::to_string(::getpid());
  line += '\t';
  append_escaped(line, message);
  line += '\n';
  return append_log_record(host_path(paths::kStorageLog), line);
}

void storage_trace(int level, const char *format, ...) noexcept {
  try {
    std::string message;
    va_list ap;
    va_start(ap, format);
    const bool ok = format_message(format, ap, message);
    va_end(ap);
    if (ok) (void)write_storage_trace(level, message);
  } catch (...) {
  }
}

}  // namespace nas::frame
