// Rewrites whose writes, fsyncs or renames the kernel refuses: a full disk,
// an I/O error, a folder whose flush fails after the rename; and a tool's
// output file that cannot be opened. This program defines its own write,
// fsync, rename and open, which fail on the armed descriptor or path with
// the armed errno and pass every other call on. It is a program of its own
// so that no other test runs with them.
#include <kelvix/accounts.h>
#include <kelvix/conf.h>
#include <kelvix/result.h>
#include <kelvix/share_record.h>
#include <kelvix/share.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/atomic_file.h"
#include "frame/paths.h"
#include "frame/unique_fd.h"
#include "tests/shares/share_fixture.h"
#include "tools/sandbox/sandbox.h"

namespace {

enum class Call { kWrite, kFsync, kOpen, kRename };

// What fails: the calls of one kind on a descriptor (for open, a path; for
// rename, its source) whose path is `path` (or, with `prefix`, begins with
// it), `left` times at most, once `skip` such calls have passed.
struct Fault {
  Call call = Call::kFsync;
  std::string path;
  bool prefix = false;
  int err = 0;
  int left = 0;
  int skip = 0;
};
Fault g_fault;

std::string opened_path(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool fails_at(Call call, const std::string &path) {
  if (g_fault.left <= 0 || g_fault.call != call) return false;
  if (g_fault.prefix ? path.rfind(g_fault.path, 0) != 0 : path != g_fault.path) return false;
  if (g_fault.skip > 0) {
    --g_fault.skip;
    return false;
  }
  --g_fault.left;
  errno = g_fault.err;
  return true;
}

bool fails(Call call, int fd) { return g_fault.left > 0 && g_fault.call == call && fails_at(call, opened_path(fd)); }

}  // namespace

extern "C" int open(const char *path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (g_fault.left > 0 && g_fault.call == Call::kOpen && fails_at(Call::kOpen, path)) return -1;
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" ssize_t write(int fd, const void *data, size_t size) {
  if (fails(Call::kWrite, fd)) return -1;
  return ::syscall(SYS_write, fd, data, size);
}

extern "C" int fsync(int fd) {
  if (fails(Call::kFsync, fd)) return -1;
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char *from, const char *to) {
  if (g_fault.left > 0 && g_fault.call == Call::kRename && fails_at(Call::kRename, from)) return -1;
  return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

namespace {

using nas::paths::kDomainGroupCache;
using nas::paths::kDomainUserCache;
using nas::testing::kConf;

constexpr char kEncMigrate[] = "/etc/config/enc_migrate.conf";
constexpr char kVolume[] = "/share/CACHEDEV1_DATA";

class WriteFault : public nas::testing::ShareFileTest {
 protected:
  void TearDown() override {
    g_fault = {};
    ShareFileTest::TearDown();
  }
  std::string real(const std::string &logical) const {
    char *r = ::realpath(host(logical).c_str(), nullptr);
    std::string out = r ? r : "";
    std::free(r);
    return out;
  }
  // The next `times` calls of `call` on the file (or folder) `logical`
  // fail with `err`.
  void arm(Call call, const std::string &logical, int err, int times = 1) {
    g_fault = {call, real(logical), false, err, times};
    ASSERT_FALSE(g_fault.path.empty()) << logical;
  }
  // The same for the temporaries that replace the file `logical`.
  void arm_temporaries(Call call, const std::string &logical, int err) {
    const std::string path = real(logical);
    ASSERT_FALSE(path.empty()) << logical;
    const auto slash = path.rfind('/');
    g_fault = {call, path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".", true, err, 1};
  }
  // Whether the armed fault was met, which disarms it.
  static bool met() {
    const bool hit = g_fault.left == 0;
    g_fault = {};
    return hit;
  }
  // The names in a folder, its lock files aside (a writer leaves them).
  std::vector<std::string> entries_of(const std::string &logical_dir) const {
    static constexpr std::string_view kLock = ".lckfile";
    std::vector<std::string> names;
    if (DIR *d = ::opendir(host(logical_dir).c_str())) {
      while (const dirent *e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == ".." || name.ends_with(kLock)) continue;
        names.emplace_back(name);
      }
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The storage trace and the service calls' log.
  std::string trace() const {
    return read("/var/log/kelvix_nas/storage.log") + read("/var/log/kelvix_nas/services.log");
  }
};

// A replacement whose content cannot be made durable leaves the old file
// and no temporary; prepared, only the rename is left to the commit.
TEST_F(WriteFault, APreparationThatFailsAbandonsTheReplacement) {
  struct Row {
    const char *what;
    Call call;
    int err;
  };
  const Row rows[] = {
      {"write, no room", Call::kWrite, ENOSPC},
      {"fsync, I/O error", Call::kFsync, EIO},
  };
  for (const Row &row : rows) {
    write_conf("[global]\nworkgroup = OLD\n");
    const std::vector<std::string> folder = entries_of("/etc/config");
    auto file = nas::frame::AtomicFile::begin(host(kConf));
    ASSERT_TRUE(file) << row.what;
    ASSERT_TRUE(file->write("[global]\nworkgroup = NEW\n").is_ok()) << row.what;
    arm_temporaries(row.call, kConf, row.err);
    EXPECT_EQ(file->prepare().code(), NAS_ERR_FAIL) << row.what;
    EXPECT_TRUE(met()) << row.what;
    EXPECT_EQ(entries_of("/etc/config"), folder) << row.what << ": the temporary is removed at once";
    EXPECT_EQ(file->prepare().code(), NAS_ERR_FAIL) << row.what << ": a second preparation";
    EXPECT_EQ(file->commit().code(), NAS_ERR_FAIL) << row.what;
    EXPECT_FALSE(file->replaced()) << row.what;
    EXPECT_EQ(conf(), "[global]\nworkgroup = OLD\n") << row.what;
  }
}

// The new domain caches are both complete on disk before either is
// renamed: a full disk or an I/O error on either leaves both as they were.
TEST_F(WriteFault, RefreshThatCannotWriteACacheKeepsBoth) {
  const std::string old_users = "Dave\nerin.lee\n";
  const std::string old_groups = "Domain Users\nSales\n";
  struct Row {
    const char *what;
    Call call;
    const char *cache;
    int err;
  };
  const Row rows[] = {
      {"group cache write, no room", Call::kWrite, kDomainGroupCache, ENOSPC},
      {"group cache fsync, I/O error", Call::kFsync, kDomainGroupCache, EIO},
      {"user cache write, no room", Call::kWrite, kDomainUserCache, ENOSPC},
      {"user cache fsync, I/O error", Call::kFsync, kDomainUserCache, EIO},
  };
  for (const Row &row : rows) {
    write(kDomainUserCache, old_users);
    write(kDomainGroupCache, old_groups);
    const std::vector<std::string> folder = entries_of(nas::paths::kAccountCacheDir);
    arm_temporaries(row.call, row.cache, row.err);
    int users = -5, groups = -5;
    EXPECT_EQ(Refresh_Domain_Name_Cache(&users, &groups), NAS_ERR_FAIL) << row.what;
    EXPECT_TRUE(met()) << row.what;
    EXPECT_EQ(users, -5) << row.what;
    EXPECT_EQ(groups, -5) << row.what;
    EXPECT_EQ(read(kDomainUserCache), old_users) << row.what;
    EXPECT_EQ(read(kDomainGroupCache), old_groups) << row.what;
    EXPECT_EQ(entries_of(nas::paths::kAccountCacheDir), folder) << row.what << ": no temporary left behind";
  }
}

// A wbinfo output file that cannot be opened leaves the program running
// with its output lost, the file empty: that is no domain without names,
// and both caches stay as they were.
TEST_F(WriteFault, RefreshWhoseOutputCannotBeCollectedKeepsBoth) {
  const std::string old_users = "Dave\nerin.lee\n";
  const std::string old_groups = "Domain Users\nSales\n";
  struct Row {
    const char *what;
    int skip;  // output-file opens that pass first: two a query
    int err;
  };
  const Row rows[] = {
      {"users, kernel memory", 0, ENOMEM},
      {"users, I/O error", 0, EIO},
      {"groups, I/O error", 2, EIO},
  };
  for (const Row &row : rows) {
    write(kDomainUserCache, old_users);
    write(kDomainGroupCache, old_groups);
    g_fault = {Call::kOpen, host("/tmp/kelvix-wbinfo."), true, row.err, 1, row.skip};
    int users = -5, groups = -5;
    EXPECT_EQ(Refresh_Domain_Name_Cache(&users, &groups), NAS_ERR_OPEN) << row.what;
    EXPECT_TRUE(met()) << row.what;
    EXPECT_EQ(users, -5) << row.what;
    EXPECT_EQ(groups, -5) << row.what;
    EXPECT_EQ(read(kDomainUserCache), old_users) << row.what;
    EXPECT_EQ(read(kDomainGroupCache), old_groups) << row.what;
  }
}

// When only the cache folder's flush fails, both renames have happened:
// both caches are new, and the failure is reported.
TEST_F(WriteFault, RefreshWhoseFolderFlushFailsHasBothCachesNew) {
  write(kDomainUserCache, "Dave\n");
  write(kDomainGroupCache, "Sales\n");
  arm(Call::kFsync, nas::paths::kAccountCacheDir, EIO);
  int users = -5, groups = -5;
  EXPECT_EQ(Refresh_Domain_Name_Cache(&users, &groups), NAS_ERR_FAIL);
  EXPECT_TRUE(met());
  EXPECT_EQ(users, -5);
  EXPECT_EQ(groups, -5);
  std::string new_users, new_groups;
  for (const std::string &n : nas::sandbox::domain_users()) new_users += n + "\n";
  for (const std::string &n : nas::sandbox::domain_groups()) new_groups += n + "\n";
  EXPECT_EQ(read(kDomainUserCache), new_users);
  EXPECT_EQ(read(kDomainGroupCache), new_groups);
}

// Both new files are complete on disk before either is renamed: a full
// disk or an I/O error on either leaves both as they were (not even
// rewritten), no folder made and no service told. The entry file is renamed
// into place before smb.conf: when smb.conf's own rename then fails, the
// entry file is put back as it was, and one that was not there is not there
// afterwards either.
TEST_F(WriteFault, CreateThatCannotWriteItsFilesTouchesNothing) {
  struct Row {
    const char *what;
    Call call;
    int err;
    const char *enc_migrate;  // null: no such file
    const char *failing;      // the file whose temporary fails
  };
  const char *const old_entry = "[old]\nenc_migrate_type = 1\n";
  const Row rows[] = {
      {"smb.conf: write, no room, no entry file", Call::kWrite, ENOSPC, nullptr, kConf},
      {"smb.conf: fsync, I/O error, no entry file", Call::kFsync, EIO, nullptr, kConf},
      {"smb.conf: write, no room, entry file", Call::kWrite, ENOSPC, old_entry, kConf},
      {"smb.conf: fsync, I/O error, entry file", Call::kFsync, EIO, old_entry, kConf},
      {"entry file: write, no room", Call::kWrite, ENOSPC, old_entry, kEncMigrate},
      {"entry file: fsync, I/O error", Call::kFsync, EIO, old_entry, kEncMigrate},
      {"smb.conf: rename, I/O error, no entry file", Call::kRename, EIO, nullptr, kConf},
      {"smb.conf: rename, I/O error, entry file", Call::kRename, EIO, old_entry, kConf},
  };
  for (const Row &row : rows) {
    const std::string before = "[global]\nworkgroup = W\n";
    write_conf(before);
    // Held open, the old entry file keeps its inode number for itself.
    nas::UniqueFd entry_file;
    if (row.enc_migrate) {
      write(kEncMigrate, row.enc_migrate);
      entry_file.reset(::open(host(kEncMigrate).c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_TRUE(entry_file) << row.what;
    } else if (exists(kEncMigrate)) {
      ASSERT_EQ(::unlink(host(kEncMigrate).c_str()), 0) << row.what;
    }
    write("/var/log/kelvix_nas/services.log", "");
    const std::vector<std::string> folder = entries_of("/etc/config");
    NAS_SHARE_CREATE_INFO info{};
    std::strcpy(info.name, "docs");
    std::strcpy(info.path, (std::string(kVolume) + "/docs").c_str());
    arm_temporaries(row.call, row.failing, row.err);
    EXPECT_EQ(Create_NAS_Share(&info), NAS_ERR_FAIL) << row.what;
    EXPECT_TRUE(met()) << row.what;
    EXPECT_EQ(conf(), before) << row.what;
    EXPECT_FALSE(exists(std::string(kVolume) + "/docs")) << row.what << ": the folder made for the share";
    EXPECT_EQ(entries_of("/etc/config"), folder) << row.what << ": a file or temporary was left";
    if (row.enc_migrate) {
      // Past a failed rename the entry file was in place, and is put back.
      if (row.call != Call::kRename) {
        struct stat now {}, old {};
        ASSERT_EQ(::stat(host(kEncMigrate).c_str(), &now), 0) << row.what;
        ASSERT_EQ(::fstat(entry_file.get(), &old), 0) << row.what;
        EXPECT_EQ(now.st_ino, old.st_ino) << row.what << ": the entry file was rewritten";
      }
      EXPECT_EQ(read(kEncMigrate), row.enc_migrate) << row.what;
    }
    EXPECT_EQ(read("/var/log/kelvix_nas/services.log"), "") << row.what << ": a service was told";
  }
}

// smb.conf is in place when only its folder's flush fails: the share is
// kept whole and the services are told, and the failure is reported.
TEST_F(WriteFault, CreateWhoseFolderFlushFailsKeepsTheShare) {
  write("/etc/config/vpkg_vol.conf", "[app]\nShare_Add_Action = touch " + host("/hook-ran") + "\n");
  NAS_SHARE_CREATE_INFO info{};
  std::strcpy(info.name, "docs");
  std::strcpy(info.path, (std::string(kVolume) + "/docs").c_str());
  std::strcpy(info.comment, "team files");
  ASSERT_FALSE(exists(std::string(kVolume) + "/docs"));
  arm(Call::kFsync, "/etc/config", EIO);
  EXPECT_EQ(Create_NAS_Share(&info), NAS_ERR_FAIL);
  EXPECT_TRUE(met());
  EXPECT_NE(conf().find("[docs]\ncomment = team files\npath = /share/CACHEDEV1_DATA/docs\n"), std::string::npos)
      << conf();
  EXPECT_TRUE(exists(std::string(kVolume) + "/docs")) << "the folder made for the share";
  EXPECT_EQ(read(kEncMigrate), "[docs]\nenc_migrate_type = 0\nenc_migrate_status = 0\nenc_migrate_percent = 0\n");
  const std::string log = trace();
  for (const char *call : {"FTP_Create_Conf", "Set_Recycle_Conf", "Renew_Vbox_Syncing_Folder_Config: 1",
                           "Enable_DeskhubStation_by_ShareFolder: 1 docs"})
    EXPECT_NE(log.find(call), std::string::npos) << call << "\n" << log;
  EXPECT_TRUE(exists("/hook-ran")) << "the add-on hook";
}

// smb.conf is in place when only its folder's flush fails: the removal
// goes on to its end, and the failure is reported.
TEST_F(WriteFault, RemoveWhoseFolderFlushFailsFinishesTheRemoval) {
  write_conf("[global]\nworkgroup = W\n[docs]\ncomment = d\npath = /share/CACHEDEV1_DATA/docs\n"
             "[media]\ncomment = m\npath = /share/CACHEDEV1_DATA/media\n");
  write(kEncMigrate, "[docs]\nenc_migrate_type = 0\n[media]\nenc_migrate_type = 1\n");
  write("/etc/config/vpkg_vol.conf", "[app]\nSHARE_DEL_ACTION = touch " + host("/hook-ran") + "\n");
  arm(Call::kFsync, "/etc/config", EIO);
  EXPECT_EQ(Remove_NAS_Share("DOCS"), NAS_ERR_FAIL);
  EXPECT_TRUE(met());
  EXPECT_EQ(conf(), "[global]\nworkgroup = W\n[media]\ncomment = m\npath = /share/CACHEDEV1_DATA/media\n");
  EXPECT_EQ(read(kEncMigrate), "[media]\nenc_migrate_type = 1\n");
  const std::string log = trace();
  for (const char *call : {"FTP_Create_Conf", "Refresh_Samba", "Reconfig_AFP", "Set_Recycle_Conf",
                           "Renew_Vbox_Syncing_Folder_Config: 1", "Enable_DeskhubStation_by_ShareFolder: 0 docs"})
    EXPECT_NE(log.find(call), std::string::npos) << call << "\n" << log;
  EXPECT_TRUE(exists("/hook-ran")) << "the add-on hook";
}

// The enc_migrate.conf entry that cannot be removed for lack of memory
// (its lock file cannot be opened: ENOMEM) is the NAS_ERR_NO_MEMORY that
// share.h gives for it, once the services are told; not a success.
TEST_F(WriteFault, RemoveWhoseEntryCannotGoForLackOfMemoryReportsIt) {
  write_conf("[global]\nworkgroup = W\n[docs]\ncomment = d\npath = /share/CACHEDEV1_DATA/docs\n");
  write(kEncMigrate, "[docs]\nenc_migrate_type = 0\n");
  g_fault = {Call::kOpen, real(kEncMigrate) + ".lckfile", false, ENOMEM, 1};
  EXPECT_EQ(Remove_NAS_Share("docs"), NAS_ERR_NO_MEMORY);
  EXPECT_TRUE(met());
  EXPECT_EQ(conf(), "[global]\nworkgroup = W\n");
  EXPECT_EQ(read(kEncMigrate), "[docs]\nenc_migrate_type = 0\n");
  EXPECT_NE(trace().find("Refresh_Samba"), std::string::npos);
}

// An enc_migrate.conf that cannot be rewritten (a full disk, an I/O error)
// keeps the entry: that is a failure of the removal, reported once the
// section is gone and the services are told, not a success.
TEST_F(WriteFault, RemoveWhoseEntryCannotBeWrittenReportsIt) {
  const struct {
    const char *what;
    Call call;
    int err;
  } rows[] = {{"write, no room", Call::kWrite, ENOSPC}, {"fsync, I/O error", Call::kFsync, EIO}};
  for (const auto &row : rows) {
    write_conf("[global]\nworkgroup = W\n[docs]\ncomment = d\npath = /share/CACHEDEV1_DATA/docs\n");
    write(kEncMigrate, "[docs]\nenc_migrate_type = 0\n[media]\nenc_migrate_type = 1\n");
    write("/var/log/kelvix_nas/services.log", "");
    arm_temporaries(row.call, kEncMigrate, row.err);
    EXPECT_EQ(Remove_NAS_Share("docs"), NAS_ERR_FAIL) << row.what;
    EXPECT_TRUE(met()) << row.what;
    EXPECT_EQ(conf(), "[global]\nworkgroup = W\n") << row.what;
    EXPECT_EQ(read(kEncMigrate), "[docs]\nenc_migrate_type = 0\n[media]\nenc_migrate_type = 1\n") << row.what;
    EXPECT_NE(trace().find("Refresh_Samba"), std::string::npos) << row.what;
  }
  // Without the file, or without an entry for the share, nothing is left.
  write_conf("[global]\nworkgroup = W\n[docs]\ncomment = d\n[pub]\ncomment = p\n");
  ASSERT_EQ(::unlink(host(kEncMigrate).c_str()), 0);
  EXPECT_EQ(Remove_NAS_Share("docs"), NAS_OK);
  write(kEncMigrate, "[media]\nenc_migrate_type = 1\n");
  EXPECT_EQ(Remove_NAS_Share("pub"), NAS_OK);
  EXPECT_EQ(read(kEncMigrate), "[media]\nenc_migrate_type = 1\n");
}

// An entry file that is there but cannot be locked (its lock file cannot
// be made: no room, no rights; here a folder in its place) keeps the entry:
// that is no "no file", and the removal must not answer success.
TEST_F(WriteFault, RemoveWhoseEntryFileCannotBeLockedReportsIt) {
  write_conf("[global]\nworkgroup = W\n[docs]\ncomment = d\npath = /share/CACHEDEV1_DATA/docs\n");
  write(kEncMigrate, "[docs]\nenc_migrate_type = 0\n");
  ASSERT_EQ(::mkdir((host(kEncMigrate) + ".lckfile").c_str(), 0700), 0);
  EXPECT_EQ(Remove_NAS_Share("docs"), NAS_ERR_FAIL);
  EXPECT_EQ(conf(), "[global]\nworkgroup = W\n");
  EXPECT_EQ(read(kEncMigrate), "[docs]\nenc_migrate_type = 0\n");
}

// The list edits of the whole file report a failed folder flush after the
// rename as smb_write_info does, with the new lists in place.
TEST_F(WriteFault, ListEditsWhoseFolderFlushFailsReportItWithTheNewListsInPlace) {
  const char text[] = "[global]\nworkgroup = W\n[docs]\ncomment = d\nread list = \"alice\",\"bob\"\n";
  const char edited[] = "[global]\nworkgroup = W\n[docs]\ncomment = d\nread list = \"bob\"\n";
  write_conf(text);
  arm(Call::kFsync, "/etc/config", EIO);
  EXPECT_EQ(Remove_User_From_Section_Ex("alice"), NAS_ERR_FAIL);
  EXPECT_TRUE(met());
  EXPECT_EQ(conf(), edited) << "Remove_User_From_Section_Ex";

  write_conf(text);
  SMB_SHARE_RECORD *slot = nullptr;
  ASSERT_EQ(Open_SMB(&slot), 0);
  ASSERT_EQ(Remove_User_Group_Ex(&slot, "alice"), 0);
  arm(Call::kFsync, "/etc/config", EIO);
  EXPECT_EQ(Close_And_Sync_SMB(&slot, 0), NAS_ERR_FAIL);
  EXPECT_TRUE(met());
  EXPECT_EQ(slot, nullptr) << "Close_And_Sync_SMB empties the slot";
  EXPECT_EQ(conf(), edited) << "Close_And_Sync_SMB";
}

// A folder that cannot even be opened for its flush after the rename (no
// kernel memory for it) is a failed flush like any other: NAS_ERR_FAIL with
// the new content in place, never NAS_ERR_NO_MEMORY, which says that
// nothing changed.
TEST_F(WriteFault, FolderThatCannotBeOpenedForItsFlushIsAFailedFlush) {
  struct Row {
    const char *what;
    const char *folder;
    int (*call)();
    const char *file;
    const char *now;  // its text after the call
  };
  const Row rows[] = {
      {"Remove_User_From_Section_Ex", "/etc/config", [] { return Remove_User_From_Section_Ex("alice"); }, kConf,
       "[global]\nworkgroup = W\n[docs]\ncomment = d\nread list = \"bob\"\n"},
      {"Conf_Set_Field", "/etc/config", [] { return Conf_Set_Field("/etc/config/x.conf", "s", "k", "new"); },
       "/etc/config/x.conf", "[s]\nk = new\n"},
      {"Refresh_Domain_Name_Cache", nas::paths::kAccountCacheDir,
       [] { return Refresh_Domain_Name_Cache(nullptr, nullptr); }, kDomainGroupCache, nullptr},
  };
  for (const Row &row : rows) {
    write_conf("[global]\nworkgroup = W\n[docs]\ncomment = d\nread list = \"alice\",\"bob\"\n");
    write("/etc/config/x.conf", "[s]\nk = old\n");
    write(kDomainUserCache, "Dave\n");
    write(kDomainGroupCache, "Sales\n");
    g_fault = {Call::kOpen, real(row.folder), false, ENOMEM, 1};
    EXPECT_EQ(row.call(), NAS_ERR_FAIL) << row.what;
    EXPECT_TRUE(met()) << row.what;
    if (row.now != nullptr) {
      EXPECT_EQ(read(row.file), row.now) << row.what;
    } else {
      EXPECT_NE(read(row.file), "Sales\n") << row.what << ": the caches are new";
    }
  }
}

// Unarmed, the stand-ins pass every call on: the same calls succeed.
TEST_F(WriteFault, UnarmedCallsGoThrough) {
  EXPECT_EQ(Refresh_Domain_Name_Cache(nullptr, nullptr), NAS_OK);
  NAS_SHARE_CREATE_INFO info{};
  std::strcpy(info.name, "docs");
  std::strcpy(info.path, (std::string(kVolume) + "/docs").c_str());
  EXPECT_EQ(Create_NAS_Share(&info), NAS_OK);
  EXPECT_EQ(Remove_NAS_Share("docs"), NAS_OK);
  EXPECT_EQ(conf().find("[docs]"), std::string::npos);
}

}  // namespace
