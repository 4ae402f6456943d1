/*
 * Turns an event record into one tab-separated line and appends it to the event log. The line is
 * built whole in memory and handed over in a single call, with the text fields going through
 * append_field for escaping.
 */
#include <kelvix_platform/event_log.h>

#include <errno.h>

#include <string>
#include <string_view>

#include "frame/appliance_root.h"
#include "frame/buffer.h"
#include "frame/c_api.h"
#include "frame/log_file.h"
#include "frame/paths.h"

namespace {

void append_field(std::string &line, const char *field, std::size_t max) {
  // The length is capped at max, so a field filled to its last byte without a NUL is not read past
  // its array.
  nas::frame::append_escaped(line, std::string_view(field, nas::frame::bounded_length(field, max)));
}

}  // namespace

extern "C" int naslog_event_add(const NASLOG_EVENT *event) {
  if (event == nullptr) return -1;
  return nas::guarded(
      [&] {
        std::string line = nas::frame::log_time_stamp();
        line += '\t';
        line += std::to_string(event->severity);
        line += '\t';
        append_field(line, event->user, sizeof event->user);
        line += '\t';
        append_field(line, event->source_address, sizeof event->source_address);
        line += '\t';
        // The fallback is glibc's global name of the running program, a pointer with no array size
        // to take, hence the explicit limit of 64 bytes.
        if (event->application[0] != '\0')
          append_field(line, event->application, sizeof event->application);
        else
          append_field(line, program_invocation_short_name, NASLOG_APP_LEN);
        line += '\t';
        append_field(line, event->message, sizeof event->message);
        line += '\n';
        return nas::frame::append_log_record(nas::frame::host_path(nas::paths::kEventLog), line) ? 0 : -1;
      },
      -1);
}
