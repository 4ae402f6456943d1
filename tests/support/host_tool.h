// Running one of the machine's own programs from a test (a real peer such
// as testparm), outside the appliance root, with its output captured.
#pragma once

#include <string>
#include <vector>

namespace nas::testing {

struct HostToolResult {
  int status = -1;  // wait status; -1 when it could not be started
  std::string out;
  std::string err;
};

// Runs argv[0] (searched in PATH) with argv and waits for it.
HostToolResult run_host_tool(const std::vector<std::string> &argv);

// testparm -s on `host_path`: ok when Samba loaded the file.
struct TestparmResult {
  bool loaded = false;
  std::string dump;      // what it printed on standard output
  std::string messages;  // standard error
};
TestparmResult testparm(const std::string &host_path);

}  // namespace nas::testing
