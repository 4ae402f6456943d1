#include "frame/atomic_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/sandbox_test.h"

namespace {

class Atomic : public nas::testing::SandboxTest {
 protected:
  int entries_in(const std::string &logical_dir) {
    int n = 0;
    if (DIR *d = ::opendir(host(logical_dir).c_str())) {
      while (const dirent *e = ::readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] != '\0' && e->d_name[1] != '.')) ++n;
      ::closedir(d);
    }
    return n;
  }
};

TEST_F(Atomic, ReplacesTheFileBehindALinkAndKeepsItsMode) {
  ASSERT_EQ(::chmod(host("/etc/config/smb.conf").c_str(), 0640), 0);
  ASSERT_TRUE(nas::frame::write_file_atomically(host("/etc/smb.conf"), "[global]\nnew = 1\n").is_ok());
  struct stat st;
  ASSERT_EQ(::lstat(host("/etc/smb.conf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read("/etc/config/smb.conf"), "[global]\nnew = 1\n");
  ASSERT_EQ(::stat(host("/etc/config/smb.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Atomic, AbandonedOrFailedReplacementLeavesTheOldFile) {
  const int before = entries_in("/etc/config");
  {
    auto file = nas::frame::AtomicFile::begin(host("/etc/config/smb.conf"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("half").is_ok());
  }  // never committed
  EXPECT_EQ(read("/etc/config/smb.conf").rfind("[global]", 0), 0u);
  EXPECT_EQ(entries_in("/etc/config"), before) << "no temporary left behind";

  // No temporary can be made where the folder is missing.
  EXPECT_EQ(nas::frame::write_file_atomically(host("/no/such/dir/file"), "x").code(), NAS_ERR_OPEN);
  // A folder in the file's place is refused before anything is written.
  ASSERT_EQ(::mkdir(host("/etc/config/folder.conf").c_str(), 0755), 0);
  EXPECT_EQ(nas::frame::AtomicFile::begin(host("/etc/config/folder.conf")).code(), NAS_ERR_OPEN) << "a folder";
  EXPECT_EQ(entries_in("/etc/config"), before + 1) << "no temporary left behind";
}

// Small pieces are gathered, large ones written straight through, and a
// long file is handed to writeback while it grows: the bytes must come out
// in order whatever the mix.
TEST_F(Atomic, LongContentInMixedPiecesComesOutByteForByte) {
  std::string expected;
  auto file = nas::frame::AtomicFile::begin(host("/etc/config/smb.conf"));
  ASSERT_TRUE(file);
  const std::size_t sizes[] = {1, 70000, 17, 65535, 300000, 3, 1 << 20, 40000};
  char fill = 'a';
  for (std::size_t size : sizes) {
    const std::string piece(size, fill);
    fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
    expected += piece;
    ASSERT_TRUE(file->write(piece).is_ok()) << "piece of " << size;
  }
  ASSERT_TRUE(file->commit().is_ok());
  const std::string got = read("/etc/config/smb.conf");
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "content differs";
}

// prepare() leaves only the rename: it may come early, twice, or not at
// all; what is written after it is refused, never silently dropped.
TEST_F(Atomic, PreparedContentIsWhatTheCommitPutsInPlace) {
  struct Row {
    const char *what;
    int prepares;           // before the commit
    bool write_after;       // one more write after preparing
    int commit_code;
    const char *content;    // smb.conf afterwards
  };
  const Row rows[] = {
      {"commit alone", 0, false, NAS_OK, "new\n"},
      {"prepared once", 1, false, NAS_OK, "new\n"},
      {"prepared twice", 2, false, NAS_OK, "new\n"},
      {"written after preparing", 1, true, NAS_ERR_FAIL, "old\n"},
  };
  for (const Row &row : rows) {
    write("/etc/config/smb.conf", "old\n");
    const int before = entries_in("/etc/config");
    auto file = nas::frame::AtomicFile::begin(host("/etc/config/smb.conf"));
    ASSERT_TRUE(file) << row.what;
    ASSERT_TRUE(file->write("new\n").is_ok()) << row.what;
    for (int i = 0; i < row.prepares; ++i) EXPECT_TRUE(file->prepare().is_ok()) << row.what << ": prepare " << i;
    EXPECT_EQ(read("/etc/config/smb.conf"), "old\n") << row.what << ": before the commit";
    if (row.write_after) {
      EXPECT_EQ(file->write("more\n").code(), NAS_ERR_FAIL) << row.what;
    }
    EXPECT_EQ(file->commit().code(), row.commit_code) << row.what;
    EXPECT_EQ(file->replaced(), row.commit_code == NAS_OK) << row.what;
    EXPECT_EQ(read("/etc/config/smb.conf"), row.content) << row.what;
    EXPECT_EQ(entries_in("/etc/config"), before) << row.what << ": no temporary left behind";
    // A second commit has nothing left to rename, and takes nothing back.
    EXPECT_EQ(file->commit().code(), NAS_ERR_FAIL) << row.what << ": second commit";
    EXPECT_EQ(file->replaced(), row.commit_code == NAS_OK) << row.what << ": after a second commit";
    EXPECT_EQ(read("/etc/config/smb.conf"), row.content) << row.what << ": after a second commit";
  }
}

TEST_F(Atomic, NewFileGetsTheRequestedMode) {
  ASSERT_TRUE(nas::frame::write_file_atomically(host("/etc/config/new.conf"), "a", 0600).is_ok());
  struct stat st;
  ASSERT_EQ(::stat(host("/etc/config/new.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(Atomic, StaleTemporariesOfTheFileAreRemoved) {
  const char *const stale[] = {"/etc/config/.smb.conf.tmp.Ab3dE6gH", "/etc/config/.smb.conf.tmp.00000000"};
  // An administrator's dated copy has the length of a temporary's suffix.
  const char *const kept[] = {"/etc/config/.smb.conf.tmp.short", "/etc/config/.smb.conf.tmp.Ab3dE6g!",
                              "/etc/config/.other.conf.tmp.Ab3dE6gH", "/etc/config/smb.conf.lckfile",
                              "/etc/config/.smb.conf.tmp.Ab3dE6gHx", "/etc/config/.smb.conf.20261231"};
  for (const char *f : stale) write(f, "left by a killed writer");
  for (const char *f : kept) write(f, "not a temporary of smb.conf");
  nas::frame::remove_stale_temporaries(host("/etc/config/smb.conf"));
  for (const char *f : stale) EXPECT_FALSE(exists(f)) << f;
  for (const char *f : kept) EXPECT_TRUE(exists(f)) << f;
  EXPECT_TRUE(exists("/etc/config/smb.conf"));
}

}  // namespace
