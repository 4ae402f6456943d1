#include "shares/share_trace.h"

#include <cstdarg>
#include <string>

#include "frame/storage_trace.h"

namespace nas::shares {

void share_trace(int level, const char *format, ...) noexcept {
  try {
    std::string message;
    va_list ap;
    va_start(ap, format);
    const bool ok = frame::format_message(format, ap, message);
    va_end(ap);
    if (ok) (void)frame::write_storage_trace(level, message);
  } catch (...) {
  }
}

}  // namespace nas::shares
