#include "frame/runner.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "frame/appliance_root.h"
#include "frame/atomic_file.h"
#include "frame/paths.h"
#include "frame/unique_fd.h"

namespace nas::frame {

namespace {

constexpr mode_t kOutputMode = 0774;

// Keeps a descriptor, created close-on-exec, clear of 0, 1 and 2, so that
// the child's dup2 onto the standard descriptors can never clobber it.
bool prepare_descriptor(UniqueFd &fd) {
  if (fd.get() > STDERR_FILENO) return true;
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return false;
  fd.reset(moved);
  return true;
}

void trace(std::FILE *t, const char *fmt, const char *arg) {
  if (t) std::fprintf(t, fmt, arg);
}

// printf prints a null string as "(null)"; the trace keeps that spelling.
const char *printable(const char *s) { return s ? s : "(null)"; }

// An output file opened for appending; `created` says whether this call
// made it, which only an exclusive create can tell.
struct OutputFile {
  UniqueFd fd;
  bool created = false;
};

OutputFile open_output(const char *logical) {
  const std::string host = host_path(logical);
  OutputFile out;
  out.fd.reset(::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, kOutputMode));
  out.created = out.fd.valid();
  // A plain create as well when the exclusive one saw a name: a link to a
  // file yet to be made is followed as before, and counts as not ours.
  if (!out.fd && errno == EEXIST)
    out.fd.reset(::open(host.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, kOutputMode));
  if (out.fd) ::lseek(out.fd.get(), 0, SEEK_END);
  return out;
}

// Removes an output file this call created, as long as it is still that
// file and still empty; a file that was there before is never touched.
// Closes it either way.
void remove_if_created_empty(OutputFile &file, const char *logical) {
  const UniqueFd fd = std::move(file.fd);
  if (!fd || !file.created) return;
  const std::string host = host_path(logical);
  struct stat opened, named;
  if (::fstat(fd.get(), &opened) == 0 && opened.st_size == 0 && ::lstat(host.c_str(), &named) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
    ::unlink(host.c_str());
}

// Writes `input` to the child's standard input and closes it. A child
// that exits without reading it all ends the writing (EPIPE, no signal);
// the rest is dropped.
void feed(UniqueFd &in, std::string_view input) {
  while (!input.empty()) {
    const ssize_t w = ::send(in.get(), input.data(), input.size(), MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    input.remove_prefix(static_cast<std::size_t>(w));
  }
  in.reset();
}

// The wait status of a program that could not be executed, as a shell
// reports it.
constexpr int kNotExecuted = 1 << 8;

// Starts the child with its standard descriptors in place. posix_spawn,
// not fork: on Linux it starts the child in the caller's memory (clone
// with CLONE_VM | CLONE_VFORK), so the page tables of a large heap (a
// chain of thousands of shares) are not copied only for exec to drop
// them. Unlike a bare vfork it blocks signals across the start and resets
// the caller's handlers in the child, so no handler of the application
// ever runs in the child on the caller's memory. A failed exec comes back
// as its error, with the child already reaped.
// Returns the child, 0 when the program could not be executed (after its
// descriptors were set up, or at exec), -1 when no child could be made.
pid_t start_child(const char *program, char *const *argv, int out_w, int err_w, int in_child) {
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
  struct ActionsGuard {
    posix_spawn_file_actions_t *a;
    ~ActionsGuard() { ::posix_spawn_file_actions_destroy(a); }
  } guard{&actions};
  if (::posix_spawn_file_actions_adddup2(&actions, out_w, STDOUT_FILENO) != 0 ||
      ::posix_spawn_file_actions_adddup2(&actions, err_w, STDERR_FILENO) != 0 ||
      (in_child >= 0 && ::posix_spawn_file_actions_adddup2(&actions, in_child, STDIN_FILENO) != 0))
    return -1;
  // The caller's signal mask and an ignored SIGPIPE are its own, not the
  // program's: both outlive exec, and a tool (or a daemon a service script
  // starts) would run with SIGTERM blocked by a caller that takes its
  // signals through signalfd, or spin in a loop writing to a closed pipe.
  posix_spawnattr_t attr;
  if (::posix_spawnattr_init(&attr) != 0) return -1;
  struct AttrGuard {
    posix_spawnattr_t *a;
    ~AttrGuard() { ::posix_spawnattr_destroy(a); }
  } attr_guard{&attr};
  sigset_t no_signals, to_default;
  sigemptyset(&no_signals);
  sigemptyset(&to_default);
  sigaddset(&to_default, SIGPIPE);
  if (::posix_spawnattr_setsigmask(&attr, &no_signals) != 0 ||
      ::posix_spawnattr_setsigdefault(&attr, &to_default) != 0 ||
      ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0)
    return -1;
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program, &actions, &attr, argv, environ);
  if (rc == 0) return pid;
  return rc == EAGAIN || rc == ENOMEM ? -1 : 0;
}

// What came of starting the program and waiting for it.
struct Outcome {
  bool started;  // false: no child could be made
  int result;    // run_program's result
};

// Starts the program, writes its input and waits for it. `in_child` is
// closed once the child has it: a copy left here would keep the writing
// from ending when the program exits without reading.
Outcome start_feed_wait(const char *program, char *const *argv, int out_child, int err_child, UniqueFd &in_child,
                        UniqueFd &in_parent, std::string_view input) {
  const pid_t pid = start_child(program, argv, out_child, err_child, in_child.get());
  if (pid < 0) return {false, -1};
  in_child.reset();
  if (in_parent) feed(in_parent, input);
  // A program that could not be executed went through the same steps as
  // one that exits at once with status 1, its output files included.
  if (pid == 0) return {true, kNotExecuted};
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return {true, waited == pid ? status : -1};
}

// Whether the caller does something of its own with SIGCHLD: ignoring it
// (or SA_NOCLDWAIT) has the kernel reap every child at once, and a handler
// may reap them; either way the program's status would be gone before the
// wait here.
bool sigchld_taken_by_caller() {
  struct sigaction action;
  if (::sigaction(SIGCHLD, nullptr, &action) != 0) return false;
  return action.sa_handler != SIG_DFL || (action.sa_flags & SA_NOCLDWAIT) != 0;
}

// Closes, but for those in `keep`, the descriptors that an exec would
// close: the watcher then holds no more of the caller's descriptors than
// the program does, and a lock that another thread of the caller releases,
// or a connection it closes, is not held on by this copy.
void close_on_exec_now(std::initializer_list<int> keep) {
  UniqueDir fds(::opendir(paths::kOwnDescriptors));
  if (!fds) return;
  const int listing = ::dirfd(fds.get());
  while (const dirent *e = ::readdir(fds.get())) {
    char *end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || fd == listing || std::find(keep.begin(), keep.end(), fd) != keep.end())
      continue;
    const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) != 0) ::close(static_cast<int>(fd));
  }
}

// start_feed_wait in a child of our own, the watcher, whose SIGCHLD is the
// default: the program is the watcher's child, and the watcher sends its
// outcome back through a pipe. Only the watcher ends as the caller's
// SIGCHLD says. The watcher is a fork, not a child in the caller's memory,
// as it runs alongside the caller's other threads until the program ends;
// it keeps every signal blocked, and no handler of the caller's ever runs
// in it. This costs the copy of the caller's page tables that the plain
// start avoids, only for callers that take SIGCHLD.
Outcome run_watched(const char *program, char *const *argv, int out_child, int err_child, UniqueFd &in_child,
                    UniqueFd &in_parent, std::string_view input) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {false, -1};
  UniqueFd report_r(report[0]), report_w(report[1]);
  sigset_t all, caller_mask;
  ::sigfillset(&all);
  if (::pthread_sigmask(SIG_SETMASK, &all, &caller_mask) != 0) return {false, -1};
  const pid_t watcher = ::fork();
  if (watcher == 0) {
    for (int sig = 1; sig < NSIG; ++sig) {
      struct sigaction action;
      if (::sigaction(sig, nullptr, &action) != 0) continue;  // one the C library keeps for itself
      if (sig == SIGCHLD || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN)) {
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        (void)::sigaction(sig, &action, nullptr);
      }
    }
    report_r.reset();
    close_on_exec_now({out_child, err_child, in_child.get(), in_parent.get(), report_w.get()});
    const Outcome outcome = start_feed_wait(program, argv, out_child, err_child, in_child, in_parent, input);
    (void)write_all(report_w.get(), std::string_view(reinterpret_cast<const char *>(&outcome), sizeof outcome));
    ::_exit(0);
  }
  (void)::pthread_sigmask(SIG_SETMASK, &caller_mask, nullptr);
  if (watcher < 0) return {false, -1};
  // The watcher alone holds the input's ends now, so that the program sees
  // its end and the writing sees the program go.
  report_w.reset();
  in_child.reset();
  in_parent.reset();
  Outcome outcome{true, -1};  // a watcher that died without its report
  std::size_t got = 0;
  while (got < sizeof outcome) {
    const ssize_t n = ::read(report_r.get(), reinterpret_cast<char *>(&outcome) + got, sizeof outcome - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != sizeof outcome) outcome = {true, -1};
  // Reaped here unless the kernel or the caller's handler did it.
  while (::waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
  }
  return outcome;
}

}  // namespace

std::string_view base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int run_program(const RunRequest &rq) {
  if (rq.output_lost != nullptr) *rq.output_lost = false;
  if (rq.program == nullptr || rq.argv == nullptr) return -1;

  UniqueFile trace_file;
  if (rq.trace_file) trace_file.reset(std::fopen(host_path(rq.trace_file).c_str(), "a+e"));
  std::FILE *t = trace_file.get();
  trace(t, "cmd=%s\n", rq.program);
  trace(t, "stdout_file=%s\n", printable(rq.stdout_file));
  trace(t, "stderr_file=%s\n", printable(rq.stderr_file));

  // The child writes straight into its output files, as after a shell's
  // "> file": no pipe stays open to us, so a daemon the program starts,
  // which keeps copies of the descriptors, cannot hold the call after the
  // program has ended.
  OutputFile out_file, err_file;
  bool shared = false;  // one descriptor for both streams
  bool opened = true;   // false once an output file failed to open
  if (rq.stdout_file) {
    out_file = open_output(rq.stdout_file);
    if (!out_file.fd || !prepare_descriptor(out_file.fd)) {
      trace(t, "open %s failed\n", rq.stdout_file);
      remove_if_created_empty(out_file, rq.stdout_file);
      opened = false;
    }
  }
  if (opened && rq.stderr_file) {
    shared = rq.stdout_file && std::strcmp(rq.stdout_file, rq.stderr_file) == 0;
    if (shared) {
      trace(t, "pipe stdout and stderr to the same file %s\n", rq.stderr_file);
    } else {
      err_file = open_output(rq.stderr_file);
      if (!err_file.fd || !prepare_descriptor(err_file.fd)) {
        trace(t, "open %s failed\n", rq.stderr_file);
        remove_if_created_empty(err_file, rq.stderr_file);
        remove_if_created_empty(out_file, rq.stdout_file);
        opened = false;
      }
    }
  }
  // Without its files (closed above) the child still runs to its end, its
  // output lost.
  if (!opened && rq.output_lost != nullptr) *rq.output_lost = true;
  const auto forget_created = [&] {
    remove_if_created_empty(out_file, rq.stdout_file);
    remove_if_created_empty(err_file, rq.stderr_file);
  };

  UniqueFd null_device;
  if (!out_file.fd || !(err_file.fd || shared)) {
    null_device.reset(::open(paths::kNullDevice, O_WRONLY | O_CLOEXEC));
    if (!null_device || !prepare_descriptor(null_device)) {
      trace(t, "open %s failed\n", paths::kNullDevice);
      forget_created();
      return -1;
    }
  }
  UniqueFd in_parent, in_child;
  if (rq.stdin_text) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      trace(t, "%s", "pipe error\n");
      forget_created();
      return -1;
    }
    in_parent.reset(sv[0]);
    in_child.reset(sv[1]);
    if (!prepare_descriptor(in_parent) || !prepare_descriptor(in_child)) {
      trace(t, "%s", "pipe error\n");
      forget_created();
      return -1;
    }
    ::shutdown(in_parent.get(), SHUT_RD);
  }

  const std::string program = host_path(rq.program);
  if (t) std::fflush(t);  // the child must not inherit unwritten trace text

  const int out_child = out_file.fd ? out_file.fd.get() : null_device.get();
  const int err_child = shared ? out_child : err_file.fd ? err_file.fd.get() : null_device.get();
  const std::string_view input = rq.stdin_text.value_or(std::string_view());
  const Outcome outcome =
      sigchld_taken_by_caller()
          ? run_watched(program.c_str(), rq.argv, out_child, err_child, in_child, in_parent, input)
          : start_feed_wait(program.c_str(), rq.argv, out_child, err_child, in_child, in_parent, input);
  if (!outcome.started) forget_created();
  return outcome.result;
}

int run_tool(const std::string &program, const std::vector<std::string> &args, const RunOptions &options) {
  std::string argv0(base_name(program));
  std::vector<char *> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(argv0.data());
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);

  RunRequest rq;
  rq.program = program.c_str();
  rq.argv = argv.data();
  rq.stdout_file = options.stdout_file ? options.stdout_file->c_str() : nullptr;
  rq.stderr_file = options.stderr_file ? options.stderr_file->c_str() : nullptr;
  rq.trace_file = options.trace_file ? options.trace_file->c_str() : nullptr;
  if (options.stdin_text) rq.stdin_text = std::string_view(*options.stdin_text);
  rq.output_lost = options.output_lost;
  return run_program(rq);
}

}  // namespace nas::frame
