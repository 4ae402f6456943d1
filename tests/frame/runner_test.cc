#include <kelvix/runner.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "frame/runner.h"
#include "frame/unique_fd.h"
#include "tests/support/sandbox_test.h"

namespace {

using nas::UniqueFd;
using nas::testing::SandboxTest;

class Runner : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_EQ(::symlink(ARGV_PROBE, host("/usr/bin/argv_probe").c_str()), 0);
  }
  int sh(const char *script, const char *out = nullptr, const char *err = nullptr, const char *trace = nullptr) {
    return vrex_exec(out, err, trace, "/bin/sh", "-c", script, nullptr);
  }
};

TEST_F(Runner, StatusWordOfExitMissingProgramAndSignal) {
  EXPECT_EQ(sh("exit 0"), 0);
  EXPECT_EQ(sh("exit 3"), 768);
  EXPECT_EQ(vrex_exec(nullptr, nullptr, nullptr, "/usr/bin/no-such-tool", nullptr), 256);
  EXPECT_EQ(sh("kill -9 $$"), 9);
}

TEST_F(Runner, OneFileForBothStreamsKeepsTheOrderOfChunks) {
  EXPECT_EQ(sh("echo one; sleep 0.05; echo two >&2; sleep 0.05; echo three", "/tmp/both", "/tmp/both",
               "/tmp/trace"),
            0);
  EXPECT_EQ(read("/tmp/both"), "one\ntwo\nthree\n");
  EXPECT_EQ(read("/tmp/trace"),
            "cmd=/bin/sh\nstdout_file=/tmp/both\nstderr_file=/tmp/both\n"
            "pipe stdout and stderr to the same file /tmp/both\n");
}

TEST_F(Runner, StandardErrorOnlyAndFilesAreAppendedTo) {
  write("/tmp/err", "before\n");
  EXPECT_EQ(sh("echo out; echo err >&2", nullptr, "/tmp/err", "/tmp/trace"), 0);
  EXPECT_EQ(read("/tmp/err"), "before\nerr\n");
  EXPECT_EQ(read("/tmp/trace"), "cmd=/bin/sh\nstdout_file=(null)\nstderr_file=/tmp/err\n");
}

TEST_F(Runner, ManyKilobytesOnStandardErrorWithSilentOutput) {
  const std::string big(400 * 1024, 'x');
  write("/tmp/big", big);
  EXPECT_EQ(sh("cat \"$KELVIX_NAS_ROOT/tmp/big\" >&2", "/tmp/out", "/tmp/err"), 0);
  EXPECT_EQ(read("/tmp/out"), "");
  EXPECT_EQ(read("/tmp/err").size(), big.size());
  // Dropped streams never stall the child.
  EXPECT_EQ(sh("cat \"$KELVIX_NAS_ROOT/tmp/big\" >&2"), 0);
}

// A service script that starts a daemon: the daemon keeps the script's
// standard descriptors, and neither a discarded stream nor one that goes to
// a file may make the caller wait for the daemon as well. The sleep ends by
// itself after the test.
TEST_F(Runner, StreamsAreNotHeldByABackgroundChild) {
  struct Row {
    const char *script, *out, *err, *trace;
  };
  for (const Row &row : {Row{"sleep 5 &", nullptr, nullptr, "/tmp/trace"},
                         Row{"echo out; sleep 5 &", "/tmp/out", nullptr, nullptr},
                         Row{"echo err >&2; sleep 5 &", nullptr, "/tmp/err", nullptr},
                         Row{"echo one; echo two >&2; sleep 5 &", "/tmp/both", "/tmp/both", nullptr}}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sh(row.script, row.out, row.err, row.trace), 0) << row.script;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(2)) << row.script;
  }
  EXPECT_EQ(read("/tmp/out"), "out\n");
  EXPECT_EQ(read("/tmp/err"), "err\n");
  EXPECT_EQ(read("/tmp/both"), "one\ntwo\n");
}

TEST_F(Runner, ArgumentVectorStartsWithTheBaseName) {
  EXPECT_EQ(vrex_exec("/tmp/a", nullptr, nullptr, "/usr/bin/argv_probe", nullptr), 0);
  EXPECT_EQ(read("/tmp/a"), "1\nargv_probe\n");
  EXPECT_EQ(vrex_exec("/tmp/b", nullptr, nullptr, "/usr/bin/argv_probe", "it's", "a b", "", nullptr), 0);
  EXPECT_EQ(read("/tmp/b"), "4\nargv_probe\nit's\na b\n\n");
  char arg0[] = "custom";
  char arg1[] = "x";
  char *argv[] = {arg0, arg1, nullptr};
  EXPECT_EQ(vrex_exec_v("/tmp/c", nullptr, nullptr, "/usr/bin/argv_probe", argv), 0);
  EXPECT_EQ(read("/tmp/c"), "2\ncustom\nx\n");
}

TEST_F(Runner, OutputFileThatCannotBeOpened) {
  // The child still runs to its end and its status comes back.
  EXPECT_EQ(sh("echo lost; exit 2", "/no/such/dir/out", nullptr, "/tmp/trace"), 512);
  EXPECT_NE(read("/tmp/trace").find("open /no/such/dir/out failed\n"), std::string::npos);
  // A failing error file removes the output file already opened.
  EXPECT_EQ(sh("echo lost", "/tmp/out", "/no/such/dir/err", "/tmp/trace2"), 0);
  EXPECT_FALSE(exists("/tmp/out"));
  EXPECT_NE(read("/tmp/trace2").find("open /no/such/dir/err failed\n"), std::string::npos);
  // One name for both streams that cannot be opened: said once, and the
  // streams are not said to share it.
  EXPECT_EQ(sh("echo lost", "/no/such/dir/o", "/no/such/dir/o", "/tmp/trace3"), 0);
  EXPECT_EQ(read("/tmp/trace3"),
            "cmd=/bin/sh\nstdout_file=/no/such/dir/o\nstderr_file=/no/such/dir/o\nopen /no/such/dir/o failed\n");
  // ... but only one this call created: a file that was there stays as it was.
  for (auto [row, before] : {std::pair{"with text", "earlier run\n"}, std::pair{"empty", ""}}) {
    write("/tmp/log", before);
    EXPECT_EQ(sh("echo lost", "/tmp/log", "/no/such/dir/err"), 0) << row;
    ASSERT_TRUE(exists("/tmp/log")) << row;
    EXPECT_EQ(read("/tmp/log"), before) << row;
  }
}

// The files are made before the program starts: one that cannot be
// executed leaves them as a program that exits at once would, empty, with
// the documented mode.
TEST_F(Runner, OutputFilesOfAProgramThatCannotBeExecuted) {
  const mode_t old_mask = ::umask(022);
  EXPECT_EQ(vrex_exec("/tmp/o", "/tmp/e", nullptr, "/usr/bin/no-such-tool", nullptr), 256);
  ::umask(old_mask);
  for (const char *file : {"/tmp/o", "/tmp/e"}) {
    struct stat st {};
    ASSERT_EQ(::stat(host(file).c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_size, 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0754u) << file;
  }
}

TEST_F(Runner, NullArgumentsAndMissingTraceFolder) {
  EXPECT_EQ(vrex_exec(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(vrex_exec_v(nullptr, nullptr, nullptr, "/bin/sh", nullptr), -1);
  EXPECT_EQ(sh("exit 0", nullptr, nullptr, "/no/such/dir/trace"), 0);
}

TEST_F(Runner, TextForStandardInputReachesTheChildOnly) {
  const std::string secret = "pass phrase with 'quotes'\n";
  EXPECT_EQ(nas::frame::run_tool("/usr/bin/argv_probe", {"--stdin"},
                                 {.stdout_file = "/tmp/in", .stdin_text = secret}),
            0);
  EXPECT_EQ(read("/tmp/in"), secret);
  // A child that never reads its input neither blocks nor kills the caller.
  EXPECT_EQ(nas::frame::run_tool("/bin/sh", {"-c", "exit 4"}, {.stdin_text = std::string(1 << 20, 'p')}), 1024);
}

// A caller that blocks signals (to take them through signalfd) or ignores
// SIGPIPE keeps that to itself: the program starts with nothing blocked and
// SIGPIPE at its default, as from a shell.
TEST_F(Runner, CallersSignalMaskAndIgnoredSigpipeStayWithTheCaller) {
  sigset_t blocked, old_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGCHLD);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old_mask), 0);
  struct sigaction ignore {}, old_pipe {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old_pipe), 0);
  const int status = nas::frame::run_tool("/bin/cat", {"/proc/self/status"}, {.stdout_file = "/tmp/status"});
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ASSERT_EQ(status, 0);
  const std::string text = read("/tmp/status");
  const auto mask_of = [&](const char *field) {
    const auto at = text.find(std::string("\n") + field + ":\t");
    return at == std::string::npos ? ~0ull : std::stoull(text.substr(at + std::strlen(field) + 3), nullptr, 16);
  };
  EXPECT_EQ(mask_of("SigBlk"), 0u) << text;
  EXPECT_EQ(mask_of("SigIgn") & (1ull << (SIGPIPE - 1)), 0u) << text;
}

// A caller that ignores SIGCHLD has the kernel reap its children, and one
// whose handler reaps them may do so first; the program's status comes back
// all the same, and no child is left behind. Input for a program that
// exits without reading it holds the caller until the program has ended,
// which is when such a handler runs.
TEST_F(Runner, StatusWhenTheCallerIgnoresOrReapsItsChildren) {
  struct Row {
    const char *name;
    void (*handler)(int);
    int flags;
  };
  const Row rows[] = {
      {"ignored", SIG_IGN, 0},
      {"not waited for", SIG_DFL, SA_NOCLDWAIT},
      {"reaping handler", [](int) { while (::waitpid(-1, nullptr, WNOHANG) > 0) {} }, SA_RESTART},
  };
  for (const Row &row : rows) {
    struct sigaction action {}, old_action {};
    action.sa_handler = row.handler;
    action.sa_flags = row.flags;
    ASSERT_EQ(::sigaction(SIGCHLD, &action, &old_action), 0) << row.name;
    int wrong = 0;
    for (int i = 0; i < 20; ++i) {
      if (nas::frame::run_tool("/bin/sh", {"-c", "exit 3"}, {.stdin_text = std::string(1 << 20, 'p')}) != 768)
        ++wrong;
    }
    const int plain = sh("exit 3");
    const int killed = sh("kill -9 $$");
    const int missing = vrex_exec(nullptr, nullptr, nullptr, "/usr/bin/no-such-tool", nullptr);
    // What stands between the caller and the program holds none of the
    // caller's close-on-exec descriptors (a lock, a connection).
    const UniqueFd mine(::open(host("/etc/passwd").c_str(), O_RDONLY | O_CLOEXEC));
    const int listed = sh("ls /proc/$PPID/fd", "/tmp/fds");
    ::sigaction(SIGCHLD, &old_action, nullptr);
    EXPECT_EQ(wrong, 0) << row.name;
    EXPECT_EQ(plain, 768) << row.name;
    EXPECT_EQ(killed, 9) << row.name;
    EXPECT_EQ(missing, 256) << row.name;
    EXPECT_EQ(listed, 0) << row.name;
    EXPECT_EQ(("\n" + read("/tmp/fds")).find("\n" + std::to_string(mine.get()) + "\n"), std::string::npos) << row.name;
    ASSERT_EQ(::unlink(host("/tmp/fds").c_str()), 0);
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << row.name;
    EXPECT_EQ(errno, ECHILD) << row.name;
  }
}

TEST_F(Runner, NoDescriptorLeaksOverAThousandRuns) {
  const int before = nas::testing::open_descriptor_count();
  for (int i = 0; i < 1000; ++i) {
    switch (i % 4) {
      case 0: ASSERT_EQ(sh("exit 0", "/tmp/o", "/tmp/o", "/tmp/t"), 0); break;
      case 1: ASSERT_EQ(vrex_exec(nullptr, nullptr, nullptr, "/usr/bin/no-such-tool", nullptr), 256); break;
      case 2: ASSERT_EQ(sh("exit 0", "/tmp/o", "/no/such/err"), 0); break;
      default: ASSERT_EQ(nas::frame::run_tool("/bin/true", {}, {.stdin_text = "x"}), 0);
    }
  }
  EXPECT_EQ(nas::testing::open_descriptor_count(), before);
}

TEST_F(Runner, TemporaryNames) {
  EXPECT_EQ(vrex_mktmpname(nullptr), -1);
  char bad[] = "/tmp/no-placeholder";
  EXPECT_EQ(vrex_mktmpname(bad), -1);
  char missing[] = "/no/such/dir/fileXXXXXX";
  EXPECT_EQ(vrex_mktmpname(missing), -1);

  char name[] = "/tmp/kelvix.XXXXXX";
  ASSERT_EQ(vrex_mktmpname(name), 0);
  EXPECT_EQ(std::string(name).rfind("/tmp/kelvix.", 0), 0u);
  EXPECT_EQ(std::string(name).find("XXXXXX"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(host(name).c_str(), &st), 0) << "created under the root";
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
}

}  // namespace
