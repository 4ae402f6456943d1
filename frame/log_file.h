// Appending records to the library's text logs (event log, storage trace):
// one record a line, whole even with concurrent writers.
#pragma once

#include <string>
#include <string_view>

namespace nas::frame {

// Appends `text` to `line` with backslash, tab, CR and LF written as "\\",
// "\t", "\r", "\n", so that a field never splits a record.
void append_escaped(std::string &line, std::string_view text);

// The local time as "YYYY-MM-DD HH:MM:SS" ("-" when it cannot be had).
std::string log_time_stamp();

// Appends `record` (one line, with its line feed) to the log at the host
// path `log_path` (mode 0640 when created), creating the log's folder and
// its parent when missing, under an exclusive lock on the log itself so
// that concurrent records never interleave. Returns false when it cannot.
bool append_log_record(const std::string &log_path, std::string_view record);

}  // namespace nas::frame
