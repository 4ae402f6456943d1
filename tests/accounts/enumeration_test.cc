// Walking every entry of the account files, as a new user database does.
#include <kelvix/result.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/local_accounts.h"
#include "accounts/system_db.h"
#include "tests/support/sandbox_test.h"

namespace {

using nas::accounts::GroupRecord;
using nas::accounts::UserRecord;

class Enumeration : public nas::testing::SandboxTest {};

std::vector<std::string> users_of(nas::Status (*walk)(const std::function<void(const UserRecord &)> &),
                                  int *code) {
  std::vector<std::string> seen;
  *code = walk([&](const UserRecord &u) {
            seen.push_back(u.name + ":" + std::to_string(u.uid) + ":" + std::to_string(u.gid) + ":" + u.comment);
          }).code();
  return seen;
}

TEST_F(Enumeration, EveryWellFormedEntryInFileOrder) {
  write("/etc/passwd",
        "zed:x:700:100:Zed,Room 9:/tmp:/bin/sh\n"
        "short:x:1:2\n"
        "admin:x:0:0:administrator:/share/homes/admin:/bin/sh\n"
        ":x:5:5::/tmp:/bin/sh\n"
        "big:x:4294967295:1::/tmp:/bin/sh\n"
        "alice:x:500:100::/tmp:/bin/sh\n");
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

TEST_F(Enumeration, MissingFilesAreFailures) {
  ASSERT_EQ(::unlink(host("/etc/passwd").c_str()), 0);
  ASSERT_EQ(::unlink(host("/etc/group").c_str()), 0);
  int code = 0;
  EXPECT_TRUE(users_of(nas::accounts::for_each_local_user, &code).empty());
  EXPECT_EQ(code, NAS_ERR_FAIL);
  EXPECT_TRUE(users_of(nas::accounts::for_each_system_user, &code).empty());
  EXPECT_EQ(code, NAS_ERR_FAIL);
  EXPECT_EQ(nas::accounts::for_each_local_group([](const GroupRecord &) {}).code(), NAS_ERR_FAIL);
}

}  // namespace
