// Creating the user database while memory runs out: from a chosen
// allocation on, every operator new fails. This program defines its own
// operator new, which fails when armed and passes every other call on. It
// is a program of its own so that no other test runs with it.
#include <kelvix/result.h>
#include <kelvix/userdb.h>

#include <dirent.h>
#include <unistd.h>

#include <set>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/memory_gone_from.h"
#include "tests/support/sandbox_test.h"
#include "tests/userdb/userdb_test_support.h"

namespace {

constexpr char kDb[] = "/etc/config/user_group.db";

class UserDbAllocFault : public nas::testing::SandboxTest {
 protected:
  std::set<std::string> config_files() const {
    std::set<std::string> names;
    if (DIR *d = ::opendir(host("/etc/config").c_str())) {
      while (const dirent *e = ::readdir(d)) names.insert(e->d_name);
      ::closedir(d);
    }
    return names;
  }
};

// Init_User_Group_DB builds the database under a temporary name. Memory
// that runs out at any point, and stays out, gives NAS_ERR_NO_MEMORY with
// no database and no temporary left (or, past the last allocation, the
// database): never an abort from a cleanup that itself needs memory.
TEST_F(UserDbAllocFault, InitOutOfMemoryLeavesNothingAndReturns) {
  const std::set<std::string> before = config_files();
  long n = 1;
  for (;; ++n) {
    ::unlink(host(kDb).c_str());
    // In a child: there nothing but the call runs with the memory gone.
    const int status = nas::testing::run_in_child([n] {
      nas::testing::fail_allocations_from(n);
      const int rc = Init_User_Group_DB();
      nas::testing::allow_allocations();
      return -rc;
    });
    const std::string at = "memory gone from allocation " + std::to_string(n);
    ASSERT_NE(status, -1) << at << ": the call did not return";
    if (status == 0) break;
    EXPECT_EQ(-status, NAS_ERR_NO_MEMORY) << at;
    EXPECT_EQ(config_files(), before) << at;
  }
  EXPECT_GT(n, 10) << "too few allocations met";
  std::set<std::string> created = before;
  created.insert("user_group.db");
  EXPECT_EQ(config_files(), created);
}

// The profile getters leave the empty text in the buffer on any failure,
// memory running out included: a caller that prints the buffer after a
// failed call must not print what it held before.
TEST_F(UserDbAllocFault, ProfileGetterEmptiesTheBufferWhenMemoryRunsOut) {
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  ASSERT_EQ(Set_System_User_Full_Name_Ex("alice", "Alice L."), NAS_OK);
  long n = 1;
  for (;; ++n) {
    // 1: failed with a filled buffer; 2: failed with the empty text;
    // 3: succeeded.
    const int status = nas::testing::run_in_child([n] {
      char buf[32] = "stale";
      nas::testing::fail_allocations_from(n);
      const int rc = Get_System_User_Full_Name_Ex("alice", buf, sizeof buf);
      nas::testing::allow_allocations();
      if (rc == NAS_OK) return 3;
      return buf[0] == '\0' ? 2 : 1;
    });
    const std::string at = "memory gone from allocation " + std::to_string(n);
    ASSERT_NE(status, -1) << at << ": the call did not return";
    if (status == 3) break;
    EXPECT_EQ(status, 2) << at << ": the buffer still holds its old text";
  }
  EXPECT_GT(n, 1) << "no allocation met";
}

}  // namespace
