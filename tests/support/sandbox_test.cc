/*
 * Gives each test a root directory of its own and helpers that reach into it by logical path.
 * SetUp lays out the root before the environment variable names it, and TearDown undoes both. Two
 * free functions look at process state instead: open descriptors and file locks.
 */
#include "tests/support/sandbox_test.h"

#include <dirent.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/sandbox/sandbox.h"

namespace nas::testing {

void SandboxTest::SetUp() {
  char dir[] = "/tmp/kelvix-sandbox-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  root_ = dir;
  // Only the unique name is kept, so lay_out starts from a path where nothing exists.
  ASSERT_EQ(::rmdir(dir), 0);
  ASSERT_TRUE(sandbox::lay_out(root_).is_ok()) << root_;
  ASSERT_EQ(::setenv("KELVIX_NAS_ROOT", root_.c_str(), 1), 0);
}

void SandboxTest::TearDown() {
  ::unsetenv("KELVIX_NAS_ROOT");
  // root_ is still empty when mkdtemp failed. Setting KELVIX_KEEP_SANDBOX to any value, even an
  // empty one, keeps the tree for inspection.
  if (!root_.empty() && ::getenv("KELVIX_KEEP_SANDBOX") == nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
}

void SandboxTest::write(std::string_view logical, std::string_view content, unsigned mode) const {
  ASSERT_TRUE(sandbox::write_file(root_, logical, content, mode).is_ok()) << logical;
}

std::string SandboxTest::read(std::string_view logical) const {
  std::ifstream f(host(logical), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool SandboxTest::exists(std::string_view logical) const {
  struct stat st;
  // lstat does not follow links, so a dangling symlink counts as existing.
  return ::lstat(host(logical).c_str(), &st) == 0;
}

std::vector<std::vector<std::string>> SandboxTest::tool_calls() const {
  std::vector<std::vector<std::string>> calls;
  std::istringstream log(read(sandbox::kToolLog));
  for (std::string line; std::getline(log, line);) {
    std::vector<std::string> argv;
    std::size_t start = 0;
    // Empty arguments survive the split: "a\t\tb" gives "a", "" and "b".
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      argv.push_back(line.substr(start, tab - start));
    argv.push_back(line.substr(start));
    calls.push_back(std::move(argv));
  }
  return calls;
}

int open_descriptor_count() {
  int n = 0;
  if (DIR *d = ::opendir("/proc/self/fd")) {
    while (const dirent *e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    --n;  // the descriptor of the listing itself
  }
  return n;
}

bool other_process_can_flock(const std::string &host_path, int op) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // flock belongs to the open file description, so the child opens the file anew; an inherited
    // descriptor would share the parent's lock and not conflict with it.
    const int fd = ::open(host_path.c_str(), O_RDWR);
    ::_exit(fd >= 0 && ::flock(fd, op | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace nas::testing
