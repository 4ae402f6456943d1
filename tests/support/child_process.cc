/*
 * Forks, runs the body in the child and collects its exit status, of which only the low eight bits
 * survive.
 */
#include "tests/support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

namespace nas::testing {

int run_in_child(const std::function<int()> &body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace nas::testing
