#include "frame/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "frame/atomic_file.h"
#include "frame/real_path.h"
#include "frame/unique_fd.h"

namespace nas::frame {

namespace {

constexpr mode_t kLogMode = 0640;

bool make_log_dir(const std::string &dir) {
  // The log folder's parents belong to the appliance; create only the
  // last two levels ("var/log" exists on every root we run on).
  ::mkdir(dir_name(dir).c_str(), 0755);
  return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

void append_escaped(std::string &line, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line += c;
    }
  }
}

std::string log_time_stamp() {
  char when[32];
  const std::time_t now = std::time(nullptr);
  struct tm tm_now;
  if (::localtime_r(&now, &tm_now) == nullptr || std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm_now) == 0)
    return "-";
  return when;
}

bool append_log_record(const std::string &log_path, std::string_view record) {
  const auto open_log = [&] {
    return UniqueFd(::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLogMode));
  };
  // The folder is made only when the log cannot be opened for want of it:
  // a trace is written on every share change, and its folder almost always
  // exists.
  UniqueFd fd = open_log();
  if (!fd && errno == ENOENT && make_log_dir(dir_name(log_path))) fd = open_log();
  if (!fd) return false;
  // The lock keeps concurrent writers' records whole even when one line is
  // written in more than one piece. A signal that comes while another
  // writer holds it (a handler without SA_RESTART) only ends the wait.
  int locked;
  do {
    locked = ::flock(fd.get(), LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return false;
  return write_all(fd.get(), record);
}

}  // namespace nas::frame
