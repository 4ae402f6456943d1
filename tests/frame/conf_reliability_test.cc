// The configuration-file service under concurrent writers and readers, a
// writer killed at random moments, and a write that fails for lack of room.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "frame/conf_file.h"
#include "tests/support/sandbox_test.h"

namespace {

constexpr char kFile[] = "/etc/config/rel.conf";

// Waits for a child and returns its exit status (-1 when it did not exit).
int wait_exit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Entries of `dir` whose names begin with `prefix`.
int count_entries(const std::string &dir, const std::string &prefix) {
  int n = 0;
  if (DIR *d = ::opendir(dir.c_str())) {
    while (const dirent *e = ::readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) ++n;
    ::closedir(d);
  }
  return n;
}

class ConfReliability : public nas::testing::SandboxTest {};

TEST_F(ConfReliability, ConcurrentWritersLoseNothingAndReadersSeeWholeFiles) {
  constexpr int kWriters = 16;
  constexpr int kKeys = 100;
  constexpr int kReaders = 4;
  write(kFile, "[global]\nworkgroup = WORKGROUP\n[data]\n[end]\nsentinel = yes\n");

  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int k = 0; k < kKeys; ++k) {
        const std::string key = "w" + std::to_string(w) + "_k" + std::to_string(k);
        if (!nas::conf::set_field(kFile, "data", key, std::to_string(w * 1000 + k)).is_ok()) ::_exit(1);
      }
      ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    writers.push_back(pid);
  }
  // Readers run until told to stop, and exit 0 only when every read was whole.
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  std::vector<pid_t> readers;
  for (int r = 0; r < kReaders; ++r) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(stop[1]);
      ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
      nas::conf::Options opt;
      opt.lock = r % 2 == 0;  // half of them without the lock: the rename alone keeps files whole
      int reads = 0;
      char byte;
      while (::read(stop[0], &byte, 1) < 0) {
        auto text = nas::conf::read_text(kFile, opt);
        if (!text || text->rfind("[global]\n", 0) != 0 || text->size() < 15 ||
            text->compare(text->size() - 15, 15, "sentinel = yes\n") != 0)
          ::_exit(1);
        auto sentinel = nas::conf::get_field(kFile, "end", "sentinel", opt);
        if (!sentinel || *sentinel != "yes") ::_exit(2);
        ++reads;
      }
      ::_exit(reads > 0 ? 0 : 3);
    }
    ASSERT_GT(pid, 0);
    readers.push_back(pid);
  }
  ::close(stop[0]);
  for (pid_t pid : writers) EXPECT_EQ(wait_exit(pid), 0) << "writer " << pid;
  ::close(stop[1]);
  for (pid_t pid : readers) EXPECT_EQ(wait_exit(pid), 0) << "reader " << pid;

  auto text = nas::conf::read_text(kFile);
  ASSERT_TRUE(text);
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeys; ++k) {
      const std::string key = "w" + std::to_string(w) + "_k" + std::to_string(k);
      EXPECT_EQ(nas::conf::find_value(*text, "data", key, nas::conf::Case::kSensitive).value_or("absent"),
                std::to_string(w * 1000 + k))
          << key;
    }
  }
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 5 + kWriters * kKeys);
  EXPECT_EQ(count_entries(host("/etc/config"), ".rel.conf."), 0) << "temporaries left";
}

TEST_F(ConfReliability, KilledWritersLeaveTheOldOrTheNewFileAndNoStaleLock) {
  constexpr int kRounds = 200;
  // Large enough that a rewrite takes a while, so kills land inside it.
  std::string text = "[s]\nversion = 0\n";
  for (int i = 0; i < 4000; ++i) text += "[share" + std::to_string(i) + "]\npath = /share/CACHEDEV1_DATA/x\n";
  write(kFile, text);
  const std::string dir = host("/etc/config");
  const std::string lock_file = host(std::string(kFile) + ".lckfile");

  // How long one rewrite takes here: kills are spread over twice that.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(nas::conf::set_field(kFile, "s", "version", "calibrate").is_ok());
  const auto write_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  text = read(kFile);

  std::mt19937 rng(7);
  std::uniform_int_distribution<long> delay(0, 2 * write_us + 200);
  int old_seen = 0;
  int new_seen = 0;
  int left_behind = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string value = "v" + std::to_string(round);
    auto edit = nas::conf::edit_set(text, "s", "version", value, nas::conf::Case::kSensitive);
    ASSERT_TRUE(edit);
    const std::string next = nas::conf::apply(text, *edit);

    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(nas::conf::set_field(kFile, "s", "version", value).is_ok() ? 0 : 1);
    ASSERT_GT(pid, 0);
    ::usleep(static_cast<useconds_t>(delay(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    const std::string now = read(kFile);
    if (now == next) {
      ++new_seen;
      text = next;
    } else {
      ASSERT_EQ(now, text) << "round " << round << ": neither the old nor the new file";
      ++old_seen;
    }
    // No stale lock: the lock is free the moment the writer is gone.
    const int fd = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "round " << round;
    ::close(fd);
    // At most the temporary of the writer just killed; the next one sweeps it.
    const int temporaries = count_entries(dir, ".rel.conf.");
    EXPECT_LE(temporaries, 1) << "round " << round;
    left_behind += temporaries;
  }
  std::printf("killed writers: %d left the old file, %d the new one, %d a temporary\n", old_seen, new_seen,
              left_behind);
  EXPECT_GT(old_seen, 0);

  ASSERT_TRUE(nas::conf::set_field(kFile, "s", "version", "final").is_ok()) << "the next writer is not blocked";
  auto version = nas::conf::get_field(kFile, "s", "version");
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, "final");
  EXPECT_EQ(count_entries(dir, ".rel.conf."), 0) << "temporaries accumulate";
}

// In a child: runs `fail_writes` to make writes fail, then checks that a
// rewrite of `file` (named f.conf) returns an error and leaves the old file
// and no temporary.
// Exit 0 when it held, 99 when the failure could not be set up.
template <class Setup>
int failing_write_child(const std::string &dir_host, const std::string &file, const std::string &old_text,
                        Setup fail_writes) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!fail_writes()) ::_exit(99);
    const std::string big(64 * 1024, 'x');
    const nas::Status st = nas::conf::set_field(file, "s", "grown", big);
    if (st.code() != NAS_ERR_FAIL) ::_exit(1);
    auto now = nas::conf::read_text(file);
    if (!now || *now != old_text) ::_exit(2);
    ::_exit(count_entries(dir_host, ".f.conf.") == 0 ? 0 : 3);
  }
  return wait_exit(pid);
}

TEST_F(ConfReliability, AFailingWriteLeavesTheOldFile) {
  const std::string old_text = "[s]\nkept = yes\n";

  // A full disk: a small tmpfs of our own, in a private mount namespace.
  ASSERT_EQ(::mkdir(host("/etc/full").c_str(), 0755), 0);
  const std::string full_dir = host("/etc/full");
  const int full = failing_write_child(full_dir, "/etc/full/f.conf", old_text, [&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", full_dir.c_str(), "tmpfs", 0, "size=32k") != 0)
      return false;
    std::FILE *f = std::fopen((full_dir + "/f.conf").c_str(), "w");
    if (f == nullptr) return false;
    std::fputs(old_text.c_str(), f);
    std::fclose(f);
    return true;
  });
  if (full == 99) {
    std::printf("no private tmpfs here (needs root): the full-disk case was not run\n");
  } else {
    EXPECT_EQ(full, 0) << "full disk";
  }

  // A file-size limit fails the write of the temporary the same way, for
  // any user.
  write("/etc/config/f.conf", old_text);
  const int limited = failing_write_child(host("/etc/config"), "/etc/config/f.conf", old_text, [] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
  EXPECT_EQ(limited, 0) << "file size limit";
  EXPECT_EQ(read("/etc/config/f.conf"), old_text);
}

}  // namespace
