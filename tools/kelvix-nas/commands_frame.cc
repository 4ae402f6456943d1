// version, sandbox init, run.
#include <kelvix/result.h>
#include <kelvix/runner.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "frame/appliance_root.h"
#include "tools/kelvix-nas/cli.h"
#include "tools/sandbox/sandbox.h"

namespace nas::cli {

namespace {

int cmd_version(const Invocation &, Json &reply) {
  reply.set("version", KELVIX_VERSION);
  return NAS_OK;
}

int cmd_sandbox_init(const Invocation &in, Json &reply) {
  std::string dir = in.args[0];
  // An empty word (an unset variable) would lay the root out in the
  // current folder.
  if (dir.empty()) return NAS_ERR_BAD_ARG;
  if (dir.front() != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return NAS_ERR_FAIL;
    dir = std::string(cwd) + "/" + dir;
  }
  const Status st = sandbox::lay_out(dir);
  if (!st) return st.code();
  reply.set("sandbox", dir);
  Json tools = Json::array();
  for (const std::string &t : sandbox::recorded_tools()) tools.push(t);
  reply.set("recording_tools", std::move(tools));
  reply.set("tool_log", sandbox::kToolLog);
  return NAS_OK;
}

std::string slurp_and_remove(const std::string &logical) {
  const std::string host = frame::host_path(logical);
  std::ifstream f(host, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ::unlink(host.c_str());
  return text;
}

// run -- PROGRAM ARGS...: the program runs through the library's runner
// (resolved under the root); its output is captured and shown.
int cmd_run(const Invocation &in, Json &reply) {
  std::size_t first = 0;
  if (in.args[0] == "--") first = 1;
  if (first >= in.args.size()) return NAS_ERR_BAD_ARG;
  std::vector<char *> argv;
  for (std::size_t i = first; i < in.args.size(); ++i) argv.push_back(const_cast<char *>(in.args[i].c_str()));
  argv.push_back(nullptr);
  char out_name[] = "/tmp/kelvix-run-out.XXXXXX";
  char err_name[] = "/tmp/kelvix-run-err.XXXXXX";
  if (vrex_mktmpname(out_name) != 0) return NAS_ERR_OPEN;
  if (vrex_mktmpname(err_name) != 0) {
    slurp_and_remove(out_name);
    return NAS_ERR_OPEN;
  }
  const int status = vrex_exec_v(out_name, err_name, nullptr, argv[0], argv.data());
  reply.set("program", in.args[first]);
  reply.set("status", status);
  reply.set("stdout", slurp_and_remove(out_name));
  reply.set("stderr", slurp_and_remove(err_name));
  return status < 0 ? NAS_ERR_FAIL : NAS_OK;
}

constexpr Command kCommands[] = {
    {"version", "", cmd_version, 0, 0},
    {"sandbox init", "DIR", cmd_sandbox_init, 1, 1},
    {"run", "-- PROGRAM [ARGS...]", cmd_run, 1, -1},
};

}  // namespace

std::span<const Command> frame_commands() { return kCommands; }

}  // namespace nas::cli
