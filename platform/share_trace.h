// The trace line every share-service stand-in leaves.
#pragma once

namespace nas::platform {

// Writes one information line (printf format) to the storage trace log.
// Never fails the caller: a line that cannot be written is dropped.
void share_trace(const char *format, ...) noexcept __attribute__((format(printf, 1, 2)));

}  // namespace nas::platform
