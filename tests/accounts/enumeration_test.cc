// Walking every entry of the account files, as a new user database does.
#include <kelvix/result.h>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "accounts/local_accounts.h"
#include "accounts/system_db.h"
#include "tests/support/sandbox_test.h"

namespace {

using nas::accounts::GroupRecord;
using nas::accounts::UserRecord;

class Enumeration : public nas::testing::SandboxTest {};

// Runs one of the user walks and returns each record as "name:uid:gid:comment", in the order of
// the calls. The walk's result goes to `code`. The records seen are returned even when the walk
// fails, so a test can check that none were delivered.
std::vector<std::string> users_of(nas::Status (*walk)(const std::function<void(const UserRecord &)> &),
                                  int *code) {
  std::vector<std::string> seen;
  *code = walk([&](const UserRecord &u) {
            seen.push_back(u.name + ":" + std::to_string(u.uid) + ":" + std::to_string(u.gid) + ":" + u.comment);
          }).code();
  return seen;
}

TEST_F(Enumeration, EveryWellFormedEntryInFileOrder) {
  // Four of the six lines are entries. The ids are deliberately out of order, so a walk that
  // sorted them would fail the comparison.
  write("/etc/passwd",
        "zed:x:700:100:Zed,Room 9:/tmp:/bin/sh\n"
        "short:x:1:2\n"
        "admin:x:0:0:administrator:/share/homes/admin:/bin/sh\n"
        ":x:5:5::/tmp:/bin/sh\n"
        "big:x:4294967295:1::/tmp:/bin/sh\n"
        "alice:x:500:100::/tmp:/bin/sh\n");
  // "bad:x:" has the three fields of a group but an empty gid, and is passed over without ending
  // the walk: everyone still follows.
  write("/etc/group", "staff:x:101:bob\nbad:x:\neveryone:x:100:admin,alice\n");
  // A short line is an entry (as the C library reads it); no name or an id
  // out of range is none.
  const std::vector<std::string> expected = {"zed:700:100:Zed,Room 9", "short:1:2:", "admin:0:0:administrator",
                                             "alice:500:100:"};
  int code = 1;
  EXPECT_EQ(users_of(nas::accounts::for_each_local_user, &code), expected);
  EXPECT_EQ(code, NAS_OK);
  // Under an appliance root the system database is the root's own file.
  EXPECT_EQ(users_of(nas::accounts::for_each_system_user, &code), expected);
  EXPECT_EQ(code, NAS_OK);

  std::vector<std::string> groups;
  EXPECT_EQ(nas::accounts::for_each_local_group([&](const GroupRecord &g) {
              groups.push_back(g.name + ":" + std::to_string(g.gid) + ":" + g.members);
            }).code(),
            NAS_OK);
  EXPECT_EQ(groups, (std::vector<std::string>{"staff:101:bob", "everyone:100:admin,alice"}));
}

// A walk tells a file that is not there from one that cannot be read; the
// lookups keep calling both a failure to read.
TEST_F(Enumeration, MissingFilesAreFailures) {
  enum class State { kMissing, kDanglingLink, kFolder };
  struct Row {
    const char *what;
    State state;
    int walk;
  };
  // Opening a dangling link follows it to a target that does not exist, so it counts as missing. A
  // folder is there but cannot be read as a file.
  const Row rows[] = {
      {"missing", State::kMissing, NAS_ERR_NOT_EXIST},
      {"dangling link", State::kDanglingLink, NAS_ERR_NOT_EXIST},
      {"folder", State::kFolder, NAS_ERR_FAIL},
  };
  for (const Row &row : rows) {
    for (const char *file : {"/etc/passwd", "/etc/group"}) {
      // Needs both files to exist, which the end of each round sees to.
      ASSERT_EQ(::unlink(host(file).c_str()), 0) << row.what << " " << file;
      if (row.state == State::kDanglingLink) {
        ASSERT_EQ(::symlink("no-such-file", host(file).c_str()), 0) << row.what << " " << file;
      } else if (row.state == State::kFolder) {
        ASSERT_EQ(::mkdir(host(file).c_str(), 0755), 0) << row.what << " " << file;
      }
    }
    int code = 0;
    // A failed walk must not have called back even once.
    EXPECT_TRUE(users_of(nas::accounts::for_each_local_user, &code).empty()) << row.what;
    EXPECT_EQ(code, row.walk) << row.what;
    EXPECT_TRUE(users_of(nas::accounts::for_each_system_user, &code).empty()) << row.what;
    EXPECT_EQ(code, row.walk) << row.what;
    EXPECT_EQ(nas::accounts::for_each_local_group([](const GroupRecord &) {}).code(), row.walk) << row.what;
    EXPECT_EQ(nas::accounts::find_local_user("alice", nas::accounts::NameMatch::kExact).code(), NAS_ERR_FAIL)
        << row.what;
    EXPECT_EQ(nas::accounts::find_local_group("staff", nas::accounts::NameMatch::kExact).code(), NAS_ERR_FAIL)
        << row.what;
    EXPECT_EQ(nas::accounts::find_local_group_by_gid(101).code(), NAS_ERR_FAIL) << row.what;
    EXPECT_EQ(nas::accounts::count_visible_users().code(), NAS_ERR_FAIL) << row.what;
    for (const char *file : {"/etc/passwd", "/etc/group"}) {
      if (row.state != State::kMissing) {
        // std::remove takes away a link as well as an empty folder, where unlink would fail on the
        // folder. After the "missing" row there is nothing to remove.
        ASSERT_EQ(std::remove(host(file).c_str()), 0) << row.what << " " << file;
      }
      // Restores a plain file for the unlink at the start of the next row. The line "x:x:1:1" has
      // enough fields to be an entry in either file.
      write(file, "x:x:1:1\n");
    }
  }
}

}  // namespace
