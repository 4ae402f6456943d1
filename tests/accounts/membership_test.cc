// Group membership: primary groups and member lists.
#include <kelvix/accounts.h>

#include <string>

#include "tests/support/sandbox_test.h"

namespace {

class Membership : public nas::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // dave's primary group is staff, which does not list him; zed is listed
    // but has no passwd entry; the last group lists many members.
    write("/etc/passwd", read("/etc/passwd") + "dave:x:503:101:Dave:/share/homes/dave:/bin/sh\n");
    std::string members;
    for (int i = 0; i < 500; ++i) members += "m" + std::to_string(i) + ",";
    write("/etc/group", read("/etc/group") + "projects:x:200:zed\nbig:x:201:" + members + "Last\n");
  }
};

TEST_F(Membership, PrimaryGroupsAndMemberLists) {
  struct Row {
    const char *what;
    const char *user;
    const char *group;
    int member;
  };
  const Row rows[] = {
      {"listed", "alice", "everyone", 1},
      {"listed, any case", "ALICE", "EveryOne", 1},
      {"listed in staff", "bob", "staff", 1},
      {"not listed, other primary", "alice", "staff", 0},
      {"primary only", "dave", "staff", 1},
      {"primary only, any case", "DAVE", "STAFF", 1},
      {"primary group of admin", "admin", "administrators", 1},
      {"neither", "carol", "administrators", 0},
      {"listed without passwd entry", "zed", "projects", 1},
      {"member listed last of many", "last", "BIG", 1},
      {"short member among longer ones", "m4", "big", 1},
      {"not a member of a long list", "m500", "big", 0},
      {"unknown group", "alice", "nogroup", 0},
      {"unknown user", "nobody", "everyone", 0},
      {"empty user", "", "everyone", 0},
      {"empty group", "alice", "", 0},
      {"user with colon", "alice:bob", "everyone", 0},
      {"group with newline", "alice", "everyone\nstaff", 0},
      {"member list as a user", "admin,alice", "everyone", 0},
  };
  for (const Row &row : rows) EXPECT_EQ(User_Belongs_To_Group(row.user, row.group), row.member) << row.what;
  EXPECT_EQ(User_Belongs_To_Group(nullptr, "everyone"), 0);
  EXPECT_EQ(User_Belongs_To_Group("alice", nullptr), 0);
}

TEST_F(Membership, TheNameOfTheUsersGidDecidesNotItsSpelling) {
  // Two groups share gid 101; the first with that gid is the primary group.
  write("/etc/group", "staff:x:101:\nstaff2:x:101:\n");
  EXPECT_EQ(User_Belongs_To_Group("dave", "staff"), 1);
  EXPECT_EQ(User_Belongs_To_Group("dave", "staff2"), 0);
}

}  // namespace
