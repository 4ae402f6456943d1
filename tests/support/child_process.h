// Runs a piece of a test in a child process of its own, so that what it
// does to the process (memory that runs out, replaced calls that fail)
// touches nothing else.
#pragma once

#include <functional>

namespace nas::testing {

// Runs `body` in a child and returns the child's exit status, -1 when it
// did not exit (a crash, a signal) or could not be started. The child
// leaves through _exit, past the checks that run at a normal exit.
int run_in_child(const std::function<int()> &body);

}  // namespace nas::testing
