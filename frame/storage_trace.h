// The storage trace: diagnostic lines of the storage-facing code, one line a
// call, in the log named by paths::kStorageLog.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace nas::frame {

// printf formatting into a string; false for a null format or a failed
// formatting.
bool format_message(const char *fmt, va_list ap, std::string &out);

// Appends the trace line of `message` at `level`. False when the log
// cannot be written.
bool write_storage_trace(int level, std::string_view message);

// The form for code whose work must not depend on its trace: a printf
// formatted line at `level` (1 error, 8 information); a line that cannot
// be written is dropped.
void storage_trace(int level, const char *format, ...) noexcept __attribute__((format(printf, 2, 3)));

}  // namespace nas::frame
