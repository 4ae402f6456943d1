/*
 * Formats a printf-style message into a string and passes it to the storage trace.
 */
#include "platform/share_trace.h"

#include <cstdarg>
#include <string>

#include "frame/storage_trace.h"

namespace nas::platform {

void share_trace(const char *format, ...) noexcept {
  // The function is noexcept, so an exception leaving it, say from a failed allocation, would
  // terminate the program.
  try {
    std::string message;
    va_list ap;
    va_start(ap, format);
    const bool ok = frame::format_message(format, ap, message);
    va_end(ap);
    // Level 8: information.
    if (ok) (void)frame::write_storage_trace(8, message);
  } catch (...) {
  }
}

}  // namespace nas::platform
