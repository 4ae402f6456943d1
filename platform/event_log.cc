#include <kelvix_platform/event_log.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "frame/appliance_root.h"
#include "frame/atomic_file.h"
#include "frame/buffer.h"
#include "frame/paths.h"
#include "frame/unique_fd.h"

namespace {

constexpr mode_t kLogMode = 0640;

void append_field(std::string &line, const char *field, std::size_t max) {
  const std::size_t len = nas::frame::bounded_length(field, max);
  for (std::size_t i = 0; i < len; ++i) {
    switch (field[i]) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line += field[i];
    }
  }
}

bool make_log_dir(const std::string &dir) {
  // The log folder's parents belong to the appliance; create only the
  // last two levels ("var/log" exists on every root we run on).
  const std::string parent = dir.substr(0, dir.rfind('/'));
  ::mkdir(parent.c_str(), 0755);
  return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

extern "C" int naslog_event_add(const NASLOG_EVENT *event) {
  if (event == nullptr) return -1;
  try {
    std::string line;
    char when[32];
    const std::time_t now = std::time(nullptr);
    struct tm tm_now;
    if (::localtime_r(&now, &tm_now) == nullptr ||
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm_now) == 0)
      std::strcpy(when, "-");
    line += when;
    line += '\t';
    line += std::to_string(event->severity);
    line += '\t';
    append_field(line, event->user, sizeof event->user);
    line += '\t';
    append_field(line, event->source_address, sizeof event->source_address);
    line += '\t';
    if (event->application[0] != '\0')
      append_field(line, event->application, sizeof event->application);
    else
      append_field(line, program_invocation_short_name, NASLOG_APP_LEN);
    line += '\t';
    append_field(line, event->message, sizeof event->message);
    line += '\n';

    const std::string path = nas::frame::host_path(nas::paths::kEventLog);
    if (!make_log_dir(nas::frame::host_path(nas::paths::kLogDir))) return -1;
    nas::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLogMode));
    if (!fd) return -1;
    // The lock keeps concurrent writers' records whole even when one line is
    // written in more than one piece.
    if (::flock(fd.get(), LOCK_EX) != 0) return -1;
    return nas::frame::write_all(fd.get(), line) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}
