/*
 * Runs the reload tools of the file services and records each attempt. The entry points pick a
 * program and its arguments; run_and_trace then checks that it is installed, runs it and logs the
 * outcome. Refresh_Samba checks beforehand as well, because it has to choose among several tools.
 * A missing program returns 0, just as a successful run does, and -1 is the fallback of
 * nas::guarded.
 */
#include <kelvix_platform/services.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "frame/appliance_root.h"
#include "frame/c_api.h"
#include "frame/paths.h"
#include "frame/runner.h"
#include "frame/log_file.h"

namespace {

constexpr char kReload[] = "reload";

// X_OK makes a file without execute permission count as not installed, and access judges by the
// real user ID, not the effective one.
bool installed(const char *logical) { return ::access(nas::frame::host_path(logical).c_str(), X_OK) == 0; }

void trace(const char *call, const std::string &what, const std::string &status) {
  std::string line = nas::frame::log_time_stamp();
  for (std::string_view field : {std::string_view(call), std::string_view(what), std::string_view(status)}) {
    line += '\t';
    // Fields are escaped one by one, before the tabs join them, so a tab inside an argument cannot
    // pass for a separator.
    nas::frame::append_escaped(line, field);
  }
  line += '\n';
  (void)nas::frame::append_log_record(nas::frame::host_path(nas::paths::kServicesLog), line);
}

int run_and_trace(const char *call, const char *program, const std::vector<std::string> &args) {
  if (!installed(program)) {
    trace(call, std::string(program) + " not installed", "-");
    return 0;
  }
  const int status = nas::frame::run_tool(program, args);
  std::string what = program;
  for (const std::string &a : args) what += ' ' + a;
  trace(call, what, std::to_string(status));
  return status;
}

}  // namespace

extern "C" int Refresh_Samba(void) {
  return nas::guarded([] {
    for (const char *tool : nas::paths::kSmbcontrol) {
      // The first installed tool decides the result: if its run fails, the next one is not tried.
      if (!installed(tool)) continue;
      std::vector<std::string> args;
      const std::string conf = nas::frame::host_path(nas::paths::kSmbConf);
      struct stat st;
      // smbcontrol opens this file itself, so it needs the host path; without the file it falls
      // back on its own default configuration.
      if (::stat(conf.c_str(), &st) == 0) args = {"-s", conf};
      args.insert(args.end(), {"smbd", "reload-config"});
      return run_and_trace("Refresh_Samba", tool, args);
    }
    trace("Refresh_Samba", "Samba not installed", "-");
    return 0;
  }, -1);
}

extern "C" int Reconfig_AFP(void) {
  return nas::guarded([] { return run_and_trace("Reconfig_AFP", nas::paths::kAfpScript, {kReload}); }, -1);
}

extern "C" int FTP_Create_Conf(void) {
  return nas::guarded([] { return run_and_trace("FTP_Create_Conf", nas::paths::kFtpScript, {kReload}); }, -1);
}
