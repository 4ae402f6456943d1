// The one way the library starts a program: a path and an argument vector,
// no shell, standard output and error each appended to a file or dropped,
// and the raw wait status back. Paths (program and files) are logical and
// resolve under the appliance root; the argument vector passes untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nas::frame {

struct RunRequest {
  const char *stdout_file = nullptr;  // null: the stream goes to /dev/null
  const char *stderr_file = nullptr;  // equal to stdout_file: one shared file
  const char *trace_file = nullptr;   // optional trace of the run
  const char *program = nullptr;
  char *const *argv = nullptr;        // null-terminated, argv[0] first
  // Text written to the child's standard input, which is then closed; a
  // secret given to a tool goes here, never into argv. Without it the child
  // inherits the caller's standard input.
  std::optional<std::string_view> stdin_text;
  // When given, set to whether an output file could not be opened, the
  // child having run with its output lost: a caller that reads the output
  // back must not take lost output for empty output.
  bool *output_lost = nullptr;
};

// Runs the request. Returns the wait status (0, n * 256 for exit status n,
// the signal number for a killed child), 256 when the program cannot be
// executed, -1 when no child could be started or waited for.
int run_program(const RunRequest &request);

// Convenience form: runs `program` with argv[0] = its base name followed by
// `args`.
struct RunOptions {
  std::optional<std::string> stdout_file = {};
  std::optional<std::string> stderr_file = {};
  std::optional<std::string> trace_file = {};
  std::optional<std::string> stdin_text = {};
  bool *output_lost = nullptr;  // as in RunRequest
};
int run_tool(const std::string &program, const std::vector<std::string> &args,
             const RunOptions &options = {});

// The last component of a path (all of it when it has no "/").
std::string_view base_name(std::string_view path);

}  // namespace nas::frame
