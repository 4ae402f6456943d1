#include "frame/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frame/appliance_root.h"
#include "frame/paths.h"
#include "frame/unique_fd.h"

namespace nas::frame {

namespace {

constexpr std::size_t kChunk = 1024;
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

// Created close-on-exec at once: a program another thread starts meanwhile
// must not inherit a write end, or our pump would wait for that program too.
bool make_pipe(UniqueFd &read_end, UniqueFd &write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return prepare_descriptor(read_end) && prepare_descriptor(write_end);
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
void remove_if_created_empty(OutputFile &file, const char *logical) {
  if (!file.fd || !file.created) return;
  const std::string host = host_path(logical);
  struct stat opened, named;
  if (::fstat(file.fd.get(), &opened) == 0 && opened.st_size == 0 && ::lstat(host.c_str(), &named) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
    ::unlink(host.c_str());
  file.fd.reset();
}

// Copies the pipes into their files (or drops them) and feeds the child's
// standard input, waiting on whichever descriptor is ready.
void pump(UniqueFd &out_r, UniqueFd &err_r, UniqueFd &in_w, std::string_view input, int out_file,
          int err_file) {
  char buf[kChunk];
  while (out_r || err_r || in_w) {
    struct pollfd pfd[3];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_r) { out_i = n; pfd[n++] = {out_r.get(), POLLIN, 0}; }
    if (err_r) { err_i = n; pfd[n++] = {err_r.get(), POLLIN, 0}; }
    if (in_w) { in_i = n; pfd[n++] = {in_w.get(), POLLOUT, 0}; }
    if (::poll(pfd, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto drain = [&](int index, UniqueFd &fd, int file) {
      if (index < 0 || pfd[index].revents == 0) return;
      const ssize_t got = ::read(fd.get(), buf, sizeof buf);
      if (got < 0 && errno == EINTR) return;
      if (got <= 0) {
        fd.reset();
        return;
      }
      if (file >= 0) {
        // A failed write (full disk) loses output but the child still runs
        // to its end; the status says how it went.
        std::string_view chunk(buf, static_cast<std::size_t>(got));
        while (!chunk.empty()) {
          const ssize_t w = ::write(file, chunk.data(), chunk.size());
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) break;
          chunk.remove_prefix(static_cast<std::size_t>(w));
        }
      }
    };
    drain(out_i, out_r, out_file);
    drain(err_i, err_r, err_file);
    if (in_i >= 0 && pfd[in_i].revents != 0) {
      const ssize_t w = input.empty() ? 0 : ::send(in_w.get(), input.data(), input.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (w < 0) input = {};  // the child closed its input: the rest is dropped
      else input.remove_prefix(static_cast<std::size_t>(w));
      if (input.empty()) in_w.reset();
    }
  }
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
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  if (rc == 0) return pid;
  return rc == EAGAIN || rc == ENOMEM ? -1 : 0;
}

}  // namespace

std::string_view base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int run_program(const RunRequest &rq) {
  if (rq.program == nullptr || rq.argv == nullptr) return -1;

  UniqueFile trace_file;
  if (rq.trace_file) trace_file.reset(std::fopen(host_path(rq.trace_file).c_str(), "a+e"));
  std::FILE *t = trace_file.get();
  trace(t, "cmd=%s\n", rq.program);
  trace(t, "stdout_file=%s\n", printable(rq.stdout_file));
  trace(t, "stderr_file=%s\n", printable(rq.stderr_file));

  // A discarded stream goes to the null device, not through a pipe we
  // drain: a daemon the program starts keeps its copy of the descriptor,
  // and the call must end when the program does, not when the daemon does.
  UniqueFd null_device;
  if (!rq.stdout_file || !rq.stderr_file) {
    null_device.reset(::open(paths::kNullDevice, O_WRONLY | O_CLOEXEC));
    if (!null_device || !prepare_descriptor(null_device)) {
      trace(t, "open %s failed\n", paths::kNullDevice);
      return -1;
    }
  }
  UniqueFd err_r, err_w, out_r, out_w, in_parent, in_child;
  if ((rq.stderr_file && !make_pipe(err_r, err_w)) || (rq.stdout_file && !make_pipe(out_r, out_w))) {
    trace(t, "%s", "pipe error\n");
    return -1;
  }
  if (rq.stdin_text) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      trace(t, "%s", "pipe error\n");
      return -1;
    }
    in_parent.reset(sv[0]);
    in_child.reset(sv[1]);
    if (!prepare_descriptor(in_parent) || !prepare_descriptor(in_child)) {
      trace(t, "%s", "pipe error\n");
      return -1;
    }
    ::shutdown(in_parent.get(), SHUT_RD);
  }

  const std::string program = host_path(rq.program);
  if (t) std::fflush(t);  // the child must not inherit unwritten trace text

  const pid_t pid = start_child(program.c_str(), rq.argv, rq.stdout_file ? out_w.get() : null_device.get(),
                                rq.stderr_file ? err_w.get() : null_device.get(), in_child.get());
  if (pid < 0) return -1;

  null_device.reset();
  out_w.reset();
  err_w.reset();
  in_child.reset();

  OutputFile out_file;
  UniqueFd err_file;
  bool copy = true;  // false once an output file failed to open
  if (rq.stdout_file) {
    out_file = open_output(rq.stdout_file);
    if (!out_file.fd) {
      trace(t, "open %s failed\n", rq.stdout_file);
      copy = false;
    }
  }
  int err_target = -1;
  if (copy && rq.stderr_file) {
    if (rq.stdout_file && std::strcmp(rq.stdout_file, rq.stderr_file) == 0) {
      trace(t, "pipe stdout and stderr to the same file %s\n", rq.stderr_file);
      err_target = out_file.fd.get();
    } else {
      err_file = open_output(rq.stderr_file).fd;
      if (!err_file) {
        trace(t, "open %s failed\n", rq.stderr_file);
        remove_if_created_empty(out_file, rq.stdout_file);
        copy = false;
      } else {
        err_target = err_file.get();
      }
    }
  }
  // When an output file could not be opened, both streams are still read
  // and dropped: closing the pipes under the child would kill it with
  // SIGPIPE halfway through its work.
  if (!copy) {
    out_file.fd.reset();
    err_file.reset();
    err_target = -1;
  }
  pump(out_r, err_r, in_parent, rq.stdin_text.value_or(std::string_view{}), out_file.fd.get(), err_target);
  out_file.fd.reset();
  err_file.reset();
  out_r.reset();
  err_r.reset();
  in_parent.reset();

  // A program that could not be executed went through the same steps as
  // one that exits at once with status 1, its output files included.
  if (pid == 0) return kNotExecuted;
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return waited == pid ? status : -1;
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
  return run_program(rq);
}

}  // namespace nas::frame
