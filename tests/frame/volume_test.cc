#include <kelvix/result.h>
#include <kelvix/volume.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/mount_table.h"
#include "frame/volume_record.h"
#include "tests/support/sandbox_test.h"

namespace {

using nas::frame::MountEntry;

// ---------------------------------------------------------------- records

TEST(VolumeRecord, SectionNumbersAreCanonicalDecimal) {
  struct Case {
    const char *section;
    int min;
    int number;  // 0: not a numbered section
  };
  const Case cases[] = {
      {"VOL_1", 1, 1},          {"VOL_42", 1, 42},      {"VOL_2147483647", 1, 2147483647},
      {"VOL_0", 1, 0},          {"VOL_01", 1, 0},       {"VOL_", 1, 0},
      {"VOL_-1", 1, 0},         {"VOL_+1", 1, 0},       {"VOL_1x", 1, 0},
      {"VOL_2147483648", 1, 0}, {"vol_1", 1, 0},        {"XVOL_1", 1, 0},
      {"VOL_ 1", 1, 0},
  };
  for (const Case &c : cases) {
    const auto n = nas::frame::numbered_section(c.section, "VOL_", c.min);
    EXPECT_EQ(n.value_or(0), c.number) << c.section;
  }
  EXPECT_EQ(nas::frame::numbered_section("REMOTE_0", "REMOTE_", 0).value_or(-1), 0);
}

TEST(VolumeRecord, PathsNormalizeLexically) {
  struct Case {
    const char *path;
    const char *normal;
  };
  const Case cases[] = {
      {"/share/CACHEDEV1_DATA/docs", "/share/CACHEDEV1_DATA/docs"},
      {"/share//CACHEDEV1_DATA/./docs/", "/share/CACHEDEV1_DATA/docs"},
      {"/share/CACHEDEV1_DATA/../CACHEDEV2_DATA/x", "/share/CACHEDEV2_DATA/x"},
      {"/../share", "/share"},
      {"/", "/"},
      {"a/../../b", "../b"},
      {"", "."},
  };
  for (const Case &c : cases) EXPECT_EQ(nas::frame::normalize_path(c.path), c.normal) << c.path;

  EXPECT_TRUE(nas::frame::path_within("/share/A/docs", "/share/A"));
  EXPECT_TRUE(nas::frame::path_within("/share/A", "/share/A"));
  EXPECT_FALSE(nas::frame::path_within("/share/AB", "/share/A")) << "a longer name is another folder";
  EXPECT_FALSE(nas::frame::path_within("/share", "/share/A"));
}

// ---------------------------------------------------------------- mounts

class MountTable : public nas::testing::SandboxTest {};

TEST_F(MountTable, ReadsEntriesAndDecodesEscapes) {
  write("/proc/mounts",
        "/dev/md9 / ext4 rw 0 0\n"
        "/dev/sdb1 /share/external/My\\040Disk vfat rw 0 0\n"
        "short line\n"
        "\n"
        "/dev/mapper/a /share/CACHEDEV1_DATA ext4 rw 0 0\n"
        "/dev/mapper/b /share/CACHEDEV1_DATA ext3 rw 0 0");  // stacked on top, no final line feed
  auto table = nas::frame::read_mount_table();
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 4u);
  EXPECT_EQ((*table)[1].mount_point, "/share/external/My Disk");
  const MountEntry *top = nas::frame::mounted_at(*table, "/share/CACHEDEV1_DATA");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->device, "/dev/mapper/b") << "the entry mounted last is the visible one";
  EXPECT_EQ(nas::frame::mount_of_device(*table, "/dev/sdb1")->fs_type, "vfat");
  EXPECT_EQ(nas::frame::mounted_at(*table, "/share/CACHEDEV2_DATA"), nullptr);
}

TEST_F(MountTable, MissingTableMeansNothingMounted) {
  ASSERT_EQ(::unlink(host("/proc/mounts").c_str()), 0);
  auto table = nas::frame::read_mount_table();
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->empty());
}

// ---------------------------------------------------------------- trace

class StorageTrace : public nas::testing::SandboxTest {
 protected:
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    const std::string log = read("/var/log/kelvix_nas/storage.log");
    for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(log.substr(start, end - start));
    return out;
  }
};

TEST_F(StorageTrace, OneLinePerCallWithItsLevel) {
  EXPECT_EQ(SM_TRACE(SM_TRACE_INFO, "[Encrypted Share Folder : %s]  share name: %s is already unlock\n",
                     "Encrypt_Share_Create", "docs"),
            0);
  EXPECT_EQ(SM_TRACE(SM_TRACE_ERROR, "two\nlines\twith a \\ and %d%%", 7), 0);
  EXPECT_EQ(SM_TRACE(16, "%s", ""), 0);
  const auto got = lines();
  ASSERT_EQ(got.size(), 3u);
  const std::string tail = "\tvolume_test\t" + std::to_string(::getpid()) + "\t";
  // time (19 characters) \t level \t program \t pid \t message
  EXPECT_EQ(got[0].substr(19),
            "\t8" + tail + "[Encrypted Share Folder : Encrypt_Share_Create]  share name: docs is already unlock");
  EXPECT_EQ(got[1].substr(19), "\t1" + tail + "two\\nlines\\twith a \\\\ and 7%");
  EXPECT_EQ(got[2].substr(19), "\t16" + tail);
  struct stat st;
  ASSERT_EQ(::stat(host("/var/log/kelvix_nas/storage.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(StorageTrace, FailuresAreReported) {
  EXPECT_EQ(SM_TRACE(SM_TRACE_INFO, nullptr), -1);
  ASSERT_EQ(::mkdir(host("/var/log/kelvix_nas/storage.log").c_str(), 0755), 0);
  EXPECT_EQ(SM_TRACE(SM_TRACE_INFO, "lost"), -1);
}

TEST_F(StorageTrace, CreatesTheLogFolder) {
  ASSERT_EQ(::rmdir(host("/var/log/kelvix_nas").c_str()), 0);
  EXPECT_EQ(SM_TRACE(SM_TRACE_INFO, "first"), 0);
  EXPECT_EQ(lines().size(), 1u);
}

}  // namespace
