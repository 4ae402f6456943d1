// Writers whose allocations fail: the calloc of a list node returns null.
// This program defines its own calloc, which fails when armed and passes
// every other call on. It is a program of its own so that no other test
// runs with it.
#include <kelvix/result.h>
#include <kelvix/share_access.h>
#include <kelvix/share_record.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/shares/share_fixture.h"

namespace {

int g_null_node_at = 0;  // the n-th calloc of a list node returns null (0: none)
int g_node_callocs = 0;
bool g_met = false;

using CallocFn = void *(*)(std::size_t, std::size_t);
CallocFn g_calloc = nullptr;

}  // namespace

extern "C" void *calloc(std::size_t count, std::size_t size) {
  if (g_null_node_at > 0 && count == 1 && size == sizeof(SMB_USER_NODE) && ++g_node_callocs == g_null_node_at) {
    g_met = true;
    errno = ENOMEM;
    return nullptr;
  }
  // The allocator this program would have used without this definition
  // (the C library's, or a sanitizer's).
  if (g_calloc == nullptr) g_calloc = reinterpret_cast<CallocFn>(::dlsym(RTLD_NEXT, "calloc"));
  return g_calloc(count, size);
}

namespace {

using nas::testing::kConf;

const char kShares[] =
    "[global]\nworkgroup = W\n"
    "[docs]\ncomment = d\npath = /share/CACHEDEV1_DATA/docs\ninvalid users = \"mallory\"\n"
    "read list = \"alice\",\"bob\"\nwrite list = \"bob\"\nvalid users = \"root\",\"alice\",\"bob\"\n";

class AllocFault : public nas::testing::ShareFileTest {
 protected:
  void TearDown() override {
    disarm();
    ShareFileTest::TearDown();
  }
  static void disarm() { g_null_node_at = 0; }
  static void arm_null_node(int n) {
    g_node_callocs = 0;
    g_met = false;
    g_null_node_at = n;
  }
  // Whether the armed fault was met; disarms.
  static bool met() {
    disarm();
    return g_met;
  }
};

// A list node that cannot be allocated while the entries are applied
// leaves the lists short of an entry: "root" missing from valid users
// leaves it empty, which opens the share to every user, and a deny missing
// from invalid users is a deny lost. Such an edit is never written (nor,
// through a handle, kept for the handle's writer) and the lack of memory
// is reported.
TEST_F(AllocFault, GrantsWhoseListNodeCannotBeMadeChangeNothing) {
  struct Row {
    const char *what;
    int node;  // which node allocation fails
  };
  const Row rows[] = {
      {"root", 1},
      {"mallory into invalid users", 2},
  };
  for (const Row &row : rows) {
    write_conf(kShares);
    char mallory[] = "mallory(i)";
    char *const entries[] = {mallory};
    arm_null_node(row.node);
    EXPECT_EQ(Set_Share_Privilege("docs", entries, 1), NAS_ERR_NO_MEMORY) << row.what;
    EXPECT_TRUE(met()) << row.what;
    EXPECT_EQ(conf(), kShares) << row.what;

    SMB_SHARE_RECORD *slot = nullptr;
    ASSERT_EQ(Open_SMB(&slot), 0) << row.what;
    const std::string chain_before = nas::testing::describe(slot);
    arm_null_node(row.node);
    EXPECT_EQ(Set_Share_Privilege_Ex(&slot, "docs", entries, 1, 1), NAS_ERR_NO_MEMORY) << row.what;
    EXPECT_TRUE(met()) << row.what;
    EXPECT_EQ(nas::testing::describe(slot), chain_before) << row.what << ": the handle's chain";
    EXPECT_EQ(Close_And_Sync_SMB(&slot, 0), 0) << row.what;
    EXPECT_EQ(conf(), kShares) << row.what;
  }
  // The same edit with memory to spare.
  char mallory[] = "mallory(i)";
  char *const entries[] = {mallory};
  EXPECT_EQ(Set_Share_Privilege("docs", entries, 1), 0);
  EXPECT_NE(conf().find("invalid users = \"mallory\"\nread list = \nwrite list = \nvalid users = \"root\"\n"),
            std::string::npos)
      << conf();
}

}  // namespace
