// A database that another process holds locked, one that SQLite may only
// read, and many writers at once: the documented codes, and no change that
// was reported as failed.
#include <kelvix/userdb.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/sandbox_test.h"
#include "tests/userdb/userdb_test_support.h"
#include "userdb/sqlite_db.h"

namespace nas::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kBook[] = "/etc/config/book.db";

// A child process that holds an exclusive lock on a database until it is
// released (or for a fixed time).
class LockHolder {
 public:
  LockHolder(const std::string &host_path, int hold_ms = -1) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      int rc;
      {
        Peer peer(host_path);
        rc = peer.exec("BEGIN EXCLUSIVE");
        const char byte = rc == SQLITE_OK ? '1' : '0';
        (void)!::write(ready[1], &byte, 1);
        if (hold_ms >= 0) {
          ::usleep(static_cast<useconds_t>(hold_ms) * 1000);
        } else {
          char c;
          (void)!::read(release[0], &c, 1);  // returns at EOF
        }
        peer.exec("ROLLBACK");
      }
      ::_exit(rc == SQLITE_OK ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_fd_ = release[1];
    char byte = '0';
    locked_ = ::read(ready[0], &byte, 1) == 1 && byte == '1';
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder &) = delete;
  LockHolder &operator=(const LockHolder &) = delete;

  bool locked() const { return locked_; }
  void release() {
    if (release_fd_ >= 0) ::close(release_fd_);
    release_fd_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool locked_ = false;
};

// Shortens the busy wait for one test and restores it.
class ShortBusyWait {
 public:
  explicit ShortBusyWait(int ms) { userdb::set_busy_timeout_for_testing(ms); }
  ~ShortBusyWait() { userdb::set_busy_timeout_for_testing(-1); }
};

class LockingTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_EQ(Address_Book_DB_Create_Tbl(kBook), NAS_OK);
    Record alice(1, "alice", 500);
    alice.set(&Address_Book_Info::NOTE, "original");
    ASSERT_EQ(Address_Book_Add_Info(kBook, alice.ptr()), NAS_OK);
  }
};

struct OpCase {
  const char *label;
  std::function<int()> op;
  int expected;
};

std::vector<OpCase> every_operation(int add, int update, int query, int count, int del, int create) {
  return {
      {"add",
       [] {
         Record r(1, "bob", 501);
         return Address_Book_Add_Info(kBook, r.ptr());
       },
       add},
      {"update",
       [] {
         Record r(1, "alice", 900);
         r.set(&Address_Book_Info::NOTE, "changed");
         return Address_Book_Update_Info(kBook, r.ptr());
       },
       update},
      {"query by name",
       [] {
         Record r;
         return Address_Book_Query_By_Name(kBook, "alice", 1, r.ptr());
       },
       query},
      {"list", [] { return Address_Book_Query(nullptr, kBook, 1, 0, 0, 0, nullptr); }, query},
      {"count", [] { return Address_Book_Query_Count(kBook, 1, 0, 0, 0); }, count},
      {"delete", [] { return Address_Book_Delete_Info(kBook, "alice", 1); }, del},
      {"create", [] { return Address_Book_DB_Create_Tbl(kBook); }, create},
  };
}

void expect_only_alice(const std::string &host_path, const char *label) {
  Peer peer(host_path);
  EXPECT_EQ(peer.rows("SELECT uid, FN, NOTE FROM USER_INFO"),
            (std::vector<std::vector<std::string>>{{"500", "alice", "original"}}))
      << label;
}

TEST_F(LockingTest, LockedBeyondTheWait) {
  constexpr int kWaitMs = 150;
  ShortBusyWait wait(kWaitMs);
  LockHolder holder(host(kBook));
  ASSERT_TRUE(holder.locked());
  for (const OpCase &c : every_operation(NAS_ERR_DB_INSERT, NAS_ERR_DB_UPDATE, NAS_ERR_ILLEGAL_NAME,
                                         NAS_ERR_ILLEGAL_NAME, NAS_ERR_DB_DELETE, NAS_ERR_NO_SHADOW)) {
    const auto start = Clock::now();
    EXPECT_EQ(c.op(), c.expected) << c.label;
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(kWaitMs)) << c.label << " did not wait";
  }
  EXPECT_EQ(Check_Address_Book_DB(kBook), NAS_ERR_FAIL);
  holder.release();
  expect_only_alice(host(kBook), "after the lock");
}

TEST_F(LockingTest, WaitsForALockReleasedWithinTheDefaultWait) {
  ASSERT_EQ(userdb::busy_timeout_ms(), 20000);
  LockHolder holder(host(kBook), 300);
  ASSERT_TRUE(holder.locked());
  const auto start = Clock::now();
  Record bob(1, "bob", 501);
  EXPECT_EQ(Address_Book_Add_Info(kBook, bob.ptr()), NAS_OK);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
  holder.release();
  Peer peer(host(kBook));
  EXPECT_EQ(peer.value("SELECT group_concat(FN) FROM USER_INFO"), "alice,bob");
}

TEST_F(LockingTest, ProfileSetOnALockedDatabaseAddsNothing) {
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  const std::string db = host("/etc/config/user_group.db");
  ShortBusyWait wait(100);
  LockHolder holder(db);
  ASSERT_TRUE(holder.locked());
  // The lookup fails (-24, as for a missing row), and no second row for
  // alice is added after it.
  EXPECT_EQ(Set_System_User_Email_Ex("alice", "alice@example.com"), NAS_ERR_ILLEGAL_NAME);
  char buf[16] = "untouched";
  EXPECT_EQ(Get_System_User_Email_Ex("alice", buf, sizeof buf), NAS_ERR_ILLEGAL_NAME);
  EXPECT_STREQ(buf, "");
  holder.release();
  Peer peer(db);
  EXPECT_EQ(peer.rows("SELECT COUNT(*), EMAIL FROM USER_INFO WHERE FN = 'alice'"),
            (std::vector<std::vector<std::string>>{{"1", ""}}));
}

// Another connection that has begun writing (RESERVED: reads still go on)
// keeps the setter from its write lock beyond the wait. The setter then
// answers as its write would have: the update's code for a user with a
// row, the add's for one without, and changes nothing.
TEST_F(LockingTest, ProfileSetWhileAnotherConnectionWrites) {
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  ASSERT_EQ(User_Group_DB_Delete_Info("bob", 1), NAS_OK);
  const std::string db = host("/etc/config/user_group.db");
  const char select[] = "SELECT FN, N, EMAIL, NOTE FROM USER_INFO ORDER BY id";
  const auto before = Peer(db).rows(select);
  struct SetCase {
    const char *label;
    int (*set)(const char *, const char *);
    const char *user;
    int expected;
  };
  const SetCase cases[] = {
      {"email of a user with a row", Set_System_User_Email_Ex, "alice", NAS_ERR_DB_UPDATE},
      {"full name of a user with a row", Set_System_User_Full_Name_Ex, "alice", NAS_ERR_DB_UPDATE},
      {"description of a user without a row", Set_System_User_Description_Ex, "bob", NAS_ERR_DB_INSERT},
      {"email of a name that is no system user", Set_System_User_Email_Ex, "mallory", -52},
  };
  ShortBusyWait wait(100);
  Peer writer(db);
  ASSERT_EQ(writer.exec("BEGIN IMMEDIATE"), SQLITE_OK);
  ASSERT_EQ(writer.exec("UPDATE USER_INFO SET TEL = 'held' WHERE FN = 'carol'"), SQLITE_OK);
  for (const SetCase &c : cases) EXPECT_EQ(c.set(c.user, "x"), c.expected) << c.label;
  ASSERT_EQ(writer.exec("ROLLBACK"), SQLITE_OK);
  EXPECT_EQ(Peer(db).rows(select), before);
}

// A listing's callback that writes the database it lists (each row's
// note, here) is not kept waiting by the listing's own read.
TEST_F(LockingTest, ListingCallbackWritesTheListedDatabase) {
  ShortBusyWait wait(300);
  Record bob(1, "bob", 501);
  ASSERT_EQ(Address_Book_Add_Info(kBook, bob.ptr()), NAS_OK);
  struct Seen {
    std::vector<std::string> names;
    std::vector<int> codes;
  } seen;
  const auto start = Clock::now();
  const int rc = Address_Book_Query(
      [](void *arg, int, char **values, char **) {
        auto &s = *static_cast<Seen *>(arg);
        Record r(1, values[2], std::atoll(values[1]));
        r.set(&Address_Book_Info::NOTE, "seen");
        s.names.emplace_back(values[2]);
        s.codes.push_back(Address_Book_Update_Info(kBook, r.ptr()));
        return 0;
      },
      kBook, 1, 0, 0, 0, &seen);
  EXPECT_EQ(rc, NAS_OK);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300)) << "the updates waited for the listing";
  EXPECT_EQ(seen.names, (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(seen.codes, (std::vector<int>{NAS_OK, NAS_OK}));
  Peer peer(host(kBook));
  EXPECT_EQ(peer.rows("SELECT FN, NOTE FROM USER_INFO ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"alice", "seen"}, {"bob", "seen"}}));
}

// Runs `ops` in a child without the right to write the file (as uid 65534
// when the tests run as root, who may write any file) and returns their codes.
std::vector<int> codes_without_write_right(const std::vector<OpCase> &ops) {
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fd[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
    for (const OpCase &c : ops) {
      const int rc = c.op();
      (void)!::write(pipe_fd[1], &rc, sizeof rc);
    }
    ::_exit(0);
  }
  ::close(pipe_fd[1]);
  std::vector<int> codes;
  int rc;
  while (::read(pipe_fd[0], &rc, sizeof rc) == sizeof rc) codes.push_back(rc);
  ::close(pipe_fd[0]);
  ::waitpid(pid, nullptr, 0);
  return codes;
}

TEST_F(LockingTest, ReadOnlyFile) {
  // The folders must be passable for the unprivileged child.
  for (const std::string &dir : {root(), host("/etc"), host("/etc/config")})
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0) << dir;
  ASSERT_EQ(::chmod(host(kBook).c_str(), 0444), 0);
  const std::string before = read(kBook);
  const auto ops = every_operation(NAS_ERR_DB_INSERT, NAS_ERR_DB_UPDATE, NAS_OK, 1, NAS_ERR_DB_DELETE,
                                   NAS_ERR_NO_SHADOW);
  const std::vector<int> codes = codes_without_write_right(ops);
  ASSERT_EQ(codes.size(), ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(codes[i], ops[i].expected) << ops[i].label;
  EXPECT_EQ(read(kBook), before);
  EXPECT_FALSE(exists("/etc/config/book.db-journal"));
}

}  // namespace
}  // namespace nas::testing
