// C interface of the storage trace.
#include <kelvix/volume.h>

#include <cstdarg>
#include <string>

#include "frame/c_api.h"
#include "frame/storage_trace.h"

extern "C" {

int SM_TRACE(int level, const char *fmt, ...) {
  if (fmt == nullptr) return -1;
  va_list ap;
  va_start(ap, fmt);
  const int rc = nas::guarded(
      [&] {
        std::string message;
        if (!nas::frame::format_message(fmt, ap, message)) return -1;
        return nas::frame::write_storage_trace(level, message) ? 0 : -1;
      },
      -1);
  va_end(ap);
  return rc;
}

}  // extern "C"
