// Trace lines of the share operations (level 1 error, 8 information).
#pragma once

namespace nas::shares {

void share_trace(int level, const char *format, ...) noexcept __attribute__((format(printf, 2, 3)));

}  // namespace nas::shares
