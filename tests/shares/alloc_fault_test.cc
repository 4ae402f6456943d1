// Writers whose allocations fail: every allocation of a call, one at a
// time, throws std::bad_alloc, and the calloc of a list node returns null.
// This program defines its own operator new and calloc, which fail when
// armed and pass every other call on. It is a program of its own so that
// no other test runs with them.
#include <kelvix/accounts.h>
#include <kelvix/conf.h>
#include <kelvix/result.h>
#include <kelvix/share.h>
#include <kelvix/share_access.h>
#include <kelvix/share_record.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "frame/paths.h"
#include "tests/shares/share_fixture.h"
#include "tests/support/replaced_new.h"

namespace {

long g_throw_at = 0;  // the n-th operator new after arming throws (0: none)
bool g_stays_out = false;  // and so does every later one
long g_news = 0;
int g_null_node_at = 0;  // the n-th calloc of a list node returns null (0: none)
int g_node_callocs = 0;
bool g_met = false;

using CallocFn = void *(*)(std::size_t, std::size_t);
CallocFn g_calloc = nullptr;

}  // namespace

void *test_allocate(std::size_t size) {
  if (g_throw_at > 0 && (++g_news == g_throw_at || (g_stays_out && g_news > g_throw_at))) {
    g_met = true;
    throw std::bad_alloc();
  }
  if (void *p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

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

constexpr char kMigrate[] = "/etc/config/enc_migrate.conf";
constexpr char kPlain[] = "/etc/config/plain.conf";
constexpr char kNewFolder[] = "/share/CACHEDEV1_DATA/media";
constexpr char kServicesLog[] = "/var/log/kelvix_nas/services.log";

const char kShares[] =
    "[global]\nworkgroup = W\n"
    "[docs]\ncomment = d\npath = /share/CACHEDEV1_DATA/docs\ninvalid users = \"mallory\"\n"
    "read list = \"alice\",\"bob\"\nwrite list = \"bob\"\nvalid users = \"root\",\"alice\",\"bob\"\n";
const char kMigrateText[] = "[docs]\nenc_migrate_type = 1\n";
const char kPlainText[] = "[s]\nk = old\n";

class AllocFault : public nas::testing::ShareFileTest {
 protected:
  void TearDown() override {
    disarm();
    ShareFileTest::TearDown();
  }
  static void disarm() {
    g_throw_at = 0;
    g_stays_out = false;
    g_null_node_at = 0;
  }
  static void arm_throw(long n) {
    g_news = 0;
    g_met = false;
    g_throw_at = n;
  }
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

  void lay_out() {
    for (const std::string &name : entries_of("/etc/config"))
      if (name.find(".tmp.") != std::string::npos) ::unlink(host("/etc/config/" + name).c_str());
    write_conf(kShares);
    write(kMigrate, kMigrateText);
    write(kPlain, kPlainText);
    write(kServicesLog, "");
    ::rmdir(host(kNewFolder).c_str());
  }
  // What a call may change: the three files, the names in their folder
  // (a temporary left behind among them) and the new share's folder.
  std::string files() const {
    std::string out = read(kConf) + "\n--\n" + (exists(kMigrate) ? read(kMigrate) : "") + "\n--\n" + read(kPlain);
    for (const std::string &name : entries_of("/etc/config")) out += " " + name;
    return out + (exists(kNewFolder) ? " +folder" : "");
  }
  std::vector<std::string> entries_of(const std::string &logical_dir) const {
    std::vector<std::string> names;
    if (DIR *d = ::opendir(host(logical_dir).c_str())) {
      while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && !name.ends_with(".lckfile")) names.push_back(name);
      }
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool locks_free() const {
    for (const char *file : {kConf, kMigrate, kPlain}) {
      const std::string lock = host(file) + ".lckfile";
      if (::access(lock.c_str(), F_OK) == 0 && !nas::testing::other_process_can_flock(lock, LOCK_EX)) return false;
    }
    return true;
  }
};

int create_media() {
  NAS_SHARE_CREATE_INFO info{};
  std::strcpy(info.name, "media");
  std::strcpy(info.path, kNewFolder);
  std::strcpy(info.comment, "m");
  return Create_NAS_Share(&info);
}

int grant(int (*set)(const char *, char *const[], int)) {
  char carol[] = "carol(w)";
  char mallory[] = "mallory(i)";
  char *const entries[] = {carol, mallory};
  return set("docs", entries, 2);
}

int grant_through_handle() {
  SMB_SHARE_RECORD *slot = nullptr;
  const int opened = Open_SMB(&slot);
  if (opened != 0) return opened;
  char carol[] = "carol(w)";
  char *const entries[] = {carol};
  const int granted = Set_Share_Privilege_Ex(&slot, "docs", entries, 1, 1);
  const int written = Close_And_Sync_SMB(&slot, 0);
  return granted != 0 ? granted : written;
}

// Only the write is armed: the chain is read and edited with memory to spare.
int write_lists() {
  const long armed = std::exchange(g_throw_at, 0);
  SMB_SHARE_RECORD *chain = SMB_Get_Share_Info();
  if (chain == nullptr) return -100;
  chain->read_list = Remove_User_From_List(chain->read_list, "alice");
  g_throw_at = armed;
  const int rc = smb_write_info(chain);
  SMB_Free_Share_Info(chain);
  return rc;
}

// Every allocation of a writer, one at a time, fails. The call then
// answers NAS_ERR_NO_MEMORY with every file as before, no temporary and no
// folder left, or it did its whole work and answers as it does unharmed: a
// lack of memory after the new file is in place is no failed rewrite. The
// share calls that go on past their rewrite report the lack of memory with
// the rewrite in place and the services told. No lock stays held and no
// descriptor open.
TEST_F(AllocFault, EachFailedAllocationLeavesTheFilesAsTheyWereOrDone) {
  struct Row {
    const char *what;
    int (*call)();
    int also_done;             // another answer of a finished call (0: none)
    const char *told;          // the services call a finished rewrite makes (null: none checked)
  };
  const Row rows[] = {
      {"Conf_Set_Field", [] { return Conf_Set_Field(kPlain, "s", "k", "new"); }, 0, nullptr},
      {"Conf_Set_Field, new section", [] { return Conf_Set_Field(kPlain, "t", "k", "v"); }, 0, nullptr},
      {"Conf_Remove_Field", [] { return Conf_Remove_Field(kPlain, "s", "k"); }, 0, nullptr},
      {"Conf_Remove_Section", [] { return Conf_Remove_Section(kPlain, "s"); }, 0, nullptr},
      {"smb_write_info", write_lists, 256, nullptr},  // 256: the flash save could not be run
      {"Remove_User_From_Section_Ex", [] { return Remove_User_From_Section_Ex("alice"); }, 0, nullptr},
      {"SMB_Reset_User_Group", [] { return SMB_Reset_User_Group(); }, 0, nullptr},
      {"Set_Share_Privilege", [] { return grant(Set_Share_Privilege); }, 0, nullptr},
      {"Open_SMB, Set_Share_Privilege_Ex, Close_And_Sync_SMB", grant_through_handle, 0, nullptr},
      {"Create_NAS_Share", create_media, 0, "FTP_Create_Conf"},
      {"Remove_NAS_Share", [] { return Remove_NAS_Share("docs"); }, 0, "Refresh_Samba"},
  };
  for (const Row &row : rows) {
    lay_out();
    const std::string before = files();
    const int unharmed = row.call();
    ASSERT_EQ(unharmed, NAS_OK) << row.what;
    const std::string done = files();
    ASSERT_NE(done, before) << row.what;
    const std::string done_conf = conf();
    long n = 1;
    for (;; ++n) {
      lay_out();
      const int descriptors = nas::testing::open_descriptor_count();
      arm_throw(n);
      const int rc = row.call();
      if (!met()) break;
      const std::string at = std::string(row.what) + ", allocation " + std::to_string(n);
      const std::string now = files();
      if (rc == NAS_ERR_NO_MEMORY && row.told != nullptr && conf() == done_conf) {
        EXPECT_NE(read(kServicesLog).find(row.told), std::string::npos) << at << ": the services were not told";
      } else if (rc == NAS_ERR_NO_MEMORY) {
        EXPECT_EQ(now, before) << at;
      } else {
        EXPECT_TRUE(rc == unharmed || (row.also_done != 0 && rc == row.also_done)) << at << ": " << rc;
        EXPECT_EQ(now, done) << at;
      }
      EXPECT_TRUE(locks_free()) << at;
      EXPECT_EQ(nas::testing::open_descriptor_count(), descriptors) << at;
    }
    EXPECT_GT(n, 10) << row.what << ": too few allocations met";
  }
}

// The domain refresh collects wbinfo's output in temporaries: each
// allocation failing in turn leaves none of them behind, and the caches as
// they were with NAS_ERR_NO_MEMORY, or both new with the call's success.
TEST_F(AllocFault, RefreshOutOfMemoryLeavesNoTemporary) {
  using nas::paths::kDomainGroupCache;
  using nas::paths::kDomainUserCache;
  const std::string old_caches = "Dave\n--\nSales\n";
  const auto caches = [&] { return read(kDomainUserCache) + "--\n" + read(kDomainGroupCache); };
  const auto outputs_left = [&] {
    int left = 0;
    for (const std::string &name : entries_of("/tmp")) left += name.starts_with("kelvix-wbinfo.") ? 1 : 0;
    return left;
  };
  ASSERT_EQ(Refresh_Domain_Name_Cache(nullptr, nullptr), NAS_OK);
  const std::string new_caches = caches();
  long n = 1;
  for (;; ++n) {
    write(kDomainUserCache, "Dave\n");
    write(kDomainGroupCache, "Sales\n");
    int users = -5, groups = -5;
    arm_throw(n);
    const int rc = Refresh_Domain_Name_Cache(&users, &groups);
    if (!met()) break;
    const std::string at = "allocation " + std::to_string(n);
    EXPECT_EQ(outputs_left(), 0) << at;
    if (rc == NAS_ERR_NO_MEMORY) {
      EXPECT_EQ(caches(), old_caches) << at;
      EXPECT_EQ(users, -5) << at;
    } else {
      EXPECT_EQ(rc, NAS_OK) << at;
      EXPECT_EQ(caches(), new_caches) << at;
    }
  }
  EXPECT_GT(n, 10) << "too few allocations met";
}

// A process whose memory runs out around its first read of smb.conf, and
// stays out: a whole-file edit answers NAS_ERR_NO_MEMORY (or 0 when only
// the flash save after the rewrite went without), never aborting. The
// reader's bookkeeping is set up on first use, inside calls that may not
// throw: that must not need the memory that is gone. Each try runs in a
// fresh copy of this program, run for this test alone, so that no earlier
// read has set it up.
TEST_F(AllocFault, FirstReadOfAProcessWithoutMemoryReturns) {
  if (const char *from = std::getenv("KELVIX_ALLOC_FAULT_FROM")) {
    write_conf(kShares);
    g_stays_out = true;
    arm_throw(std::atol(from));
    const int rc = Remove_User_From_Section_Ex("alice");
    ::_exit(met() ? -rc : 100);
  }
  char self[4096];
  const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(len, 0);
  self[len] = '\0';
  long n = 1;
  for (;; ++n) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("KELVIX_ALLOC_FAULT_FROM", std::to_string(n).c_str(), 1);
      ::execl(self, self, "--gtest_filter=AllocFault.FirstReadOfAProcessWithoutMemoryReturns", nullptr);
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string at = "memory gone from allocation " + std::to_string(n);
    ASSERT_TRUE(WIFEXITED(status)) << at << ": killed by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 100) break;  // the call needed fewer allocations
    // 0 once smb.conf is replaced: only the flash save then goes without.
    const int rc = -WEXITSTATUS(status);
    EXPECT_TRUE(rc == NAS_ERR_NO_MEMORY || rc == NAS_OK) << at << ": " << rc;
  }
  EXPECT_GT(n, 10) << "too few allocations met";
}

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

// A lookup that runs out of memory answers level 0; the caller reads the
// key buffer all the same, so it must hold a text then too (it was left
// as the caller passed it, often unset).
TEST_F(AllocFault, ExplainedLookupWithoutMemoryLeavesATextInTheKeyBuffer) {
  write_conf(kShares);
  bool finished = false;
  for (long n = 1; n < 100000 && !finished; ++n) {
    const std::string at = "allocation " + std::to_string(n);
    char key[32];
    std::memset(key, 'x', sizeof key);
    arm_throw(n);
    g_stays_out = true;
    const int level = Explain_NAS_User_Security_For_Share("bob", "docs", 0, key, sizeof key);
    finished = !met();
    ASSERT_NE(std::memchr(key, '\0', sizeof key), nullptr) << at;
    if (finished) {
      EXPECT_EQ(level, 2) << at;
      EXPECT_STREQ(key, "write list") << at;
    } else if (level == 0) {
      EXPECT_STREQ(key, "") << at;
    }
  }
  EXPECT_TRUE(finished);
}
