/*
 * Starts a program with its standard output and standard error on two pipes, drains both until
 * they close, then reaps the child. The raw wait status and the two texts travel back together,
 * and testparm judges success from both status and text.
 */
#include "tests/support/host_tool.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace nas::testing {

HostToolResult run_host_tool(const std::vector<std::string> &argv) {
  HostToolResult result;
  int out[2], err[2];
  if (argv.empty() || ::pipe(out) != 0) return result;
  if (::pipe(err) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }
  // Both pipes are polled together: reading one to its end first could block forever while the
  // child waits on the other, full pipe.
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string *sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  char buf[65536];
  // End of file arrives only because the parent closed its own write ends above.
  while (open_fds > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips entries with a negative descriptor, so a finished pipe no longer wakes the
        // loop.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (auto &f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = status;
  return result;
}

TestparmResult testparm(const std::string &host_path) {
  HostToolResult run = run_host_tool({"testparm", "-s", "--suppress-prompt", host_path});
  TestparmResult result;
  // A raw status of 0 means exit code 0 and no signal; a failed exec gives 127 << 8 = 32512.
  result.loaded = run.status == 0 && run.err.find("Loaded services file OK.") != std::string::npos;
  result.dump = std::move(run.out);
  result.messages = std::move(run.err);
  return result;
}

}  // namespace nas::testing
