/*
 * Checks the storage calls, and the section, path and mount-table helpers beneath them, against
 * files that the tests place in a sandbox root. Most volume tests share one fixture that writes
 * volume.conf, the mount table and smb.conf; a test then calls a function, compares its code, and
 * checks that its outputs hold either the expected value or the sentinel put there before. Answers
 * join these files: a share leads to a path, the path to a configured mapping name, and the
 * mapping name to a mount entry. Tests that need another situation rewrite or remove a file before
 * calling again, so later checks in such a test depend on the earlier replacements.
 */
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

// Copied into a text buffer before a call that may fail. Finding it unchanged afterwards shows
// that the failing call wrote nothing, not even an empty string.
constexpr char kUntouchedText[] = "untouched";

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
  // Here 0 is a valid number because the minimum is 0, so the fallback has to be -1: with 0 a
  // refused section would look like a match.
  EXPECT_EQ(nas::frame::numbered_section("REMOTE_0", "REMOTE_", 0).value_or(-1), 0);
}

// Normalizing works on the text alone, without looking at the disk. In "a/../../b" the first ".."
// cancels "a"; the second has nothing left to cancel and stays, giving "../b". In an absolute path
// such as "/../share" the surplus ".." is dropped at the root.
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

  // A folder counts as being within itself, but the relation goes one way: a parent is not within
  // its child.
  EXPECT_TRUE(nas::frame::path_within("/share/A/docs", "/share/A"));
  EXPECT_TRUE(nas::frame::path_within("/share/A", "/share/A"));
  EXPECT_FALSE(nas::frame::path_within("/share/AB", "/share/A")) << "a longer name is another folder";
  EXPECT_FALSE(nas::frame::path_within("/share", "/share/A"));
}

// ---------------------------------------------------------------- mounts

class MountTable : public nas::testing::SandboxTest {};

TEST_F(MountTable, ReadsEntriesAndDecodesEscapes) {
  // The doubled backslash puts the four characters \040 into the file. That is the octal escape
  // the mount table uses for a space, since a plain space separates the fields. Of the six lines,
  // the short one and the blank one are skipped, which leaves four entries and puts the external
  // disk at index 1.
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
  // The lookup goes by exact mount point and gives null where nothing is mounted. Two entries
  // share this folder, so a search that stopped at the first match would return /dev/mapper/a.
  const MountEntry *top = nas::frame::mounted_at(*table, "/share/CACHEDEV1_DATA");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->device, "/dev/mapper/b") << "the entry mounted last is the visible one";
  EXPECT_EQ(nas::frame::mount_of_device(*table, "/dev/sdb1")->fs_type, "vfat");
  EXPECT_EQ(nas::frame::mounted_at(*table, "/share/CACHEDEV2_DATA"), nullptr);
}

TEST_F(MountTable, MissingTableMeansNothingMounted) {
  // The unlink has to succeed, so the sandbox must already hold a mount table. An absent table is
  // a successful read with no entries, in contrast to one that exists but cannot be read, for
  // which UnreadableFilesGiveTheirCodes expects an error.
  ASSERT_EQ(::unlink(host("/proc/mounts").c_str()), 0);
  auto table = nas::frame::read_mount_table();
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->empty());
}

// ---------------------------------------------------------------- trace

class StorageTrace : public nas::testing::SandboxTest {
 protected:
  // Splits the log at line feeds and drops what follows the last one. A record written without its
  // closing line feed is therefore missing from the result and makes the size checks fail.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    const std::string log = read("/var/log/kelvix_nas/storage.log");
    for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(log.substr(start, end - start));
    return out;
  }
};

// A call gives exactly one log line whatever its text holds. The final line feed of the first
// message is absorbed, while line feeds, tabs and backslashes inside a message are written as
// two-character escapes, so the tab-separated fields stay parseable.
TEST_F(StorageTrace, OneLinePerCallWithItsLevel) {
  EXPECT_EQ(SM_TRACE(SM_TRACE_INFO, "[Encrypted Share Folder : %s]  share name: %s is already unlock\n",
                     "Encrypt_Share_Create", "docs"),
            0);
  EXPECT_EQ(SM_TRACE(SM_TRACE_ERROR, "two\nlines\twith a \\ and %d%%", 7), 0);
  // A bare number works as a level, and an empty message still produces a line, which then ends
  // with the tab after the pid.
  EXPECT_EQ(SM_TRACE(16, "%s", ""), 0);
  const auto got = lines();
  ASSERT_EQ(got.size(), 3u);
  // The program field is the name of the running test binary, so renaming the binary makes these
  // comparisons fail.
  const std::string tail = "\tvolume_test\t" + std::to_string(::getpid()) + "\t";
  // time (19 characters) \t level \t program \t pid \t message
  EXPECT_EQ(got[0].substr(19),
            "\t8" + tail + "[Encrypted Share Folder : Encrypt_Share_Create]  share name: docs is already unlock");
  EXPECT_EQ(got[1].substr(19), "\t1" + tail + "two\\nlines\\twith a \\\\ and 7%");
  EXPECT_EQ(got[2].substr(19), "\t16" + tail);
  struct stat st;
  ASSERT_EQ(::stat(host("/var/log/kelvix_nas/storage.log").c_str(), &st), 0);
  // The mask removes the file type bits that st_mode also carries, leaving the permissions: the
  // owner reads and writes, the group reads, others get nothing.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(StorageTrace, FailuresAreReported) {
  EXPECT_EQ(SM_TRACE(SM_TRACE_INFO, nullptr), -1);
  // A folder in the log's place makes opening it for writing fail even for root, whom permission
  // bits would not stop. The mkdir also shows that the null format above created no log, as it
  // would fail on an existing name.
  ASSERT_EQ(::mkdir(host("/var/log/kelvix_nas/storage.log").c_str(), 0755), 0);
  EXPECT_EQ(SM_TRACE(SM_TRACE_INFO, "lost"), -1);
}

TEST_F(StorageTrace, CreatesTheLogFolder) {
  // rmdir removes empty folders only, so this also requires that the sandbox starts without any
  // log files. The next call must then create the folder and still write its line.
  ASSERT_EQ(::rmdir(host("/var/log/kelvix_nas").c_str()), 0);
  EXPECT_EQ(SM_TRACE(SM_TRACE_INFO, "first"), 0);
  EXPECT_EQ(lines().size(), 1u);
}


// ---------------------------------------------------------------- service

constexpr char kVolumes[] =
    "# volumes of this box\n"
    "[VOL_1]\n"
    "volName = DataVol1\n"
    "mappingName = CACHEDEV1_DATA\n"
    "driveNo = 1\n"
    "fsType = 9\n"
    "status = Ready\n"
    "\n"
    "[VOL_2]\n"
    "volName = Backup\n"
    "mappingName = CACHEDEV2_DATA\n"
    "driveNo = 2\n"
    "fsType = 8\n"
    "status = Not mounted\n"
    "[VOL_12]\n"
    "volName = USB\n"
    "mappingName = USBDisk1\n"
    "driveNo = x\n"
    "fsType =\n"
    "[VOL_3]\n"
    "volName = Media\n"
    "mappingName = CACHEDEV3_DATA\n"
    "driveNo = 1\n"
    "fsType = 9\n"
    "status = Ready\n"
    "[VOL_7]\n"
    "volName = Escape\n"
    "mappingName = ../etc\n"
    "[VOL_8]\n"
    "volName = No mapping\n"
    "[VOL_01]\n"
    "mappingName = LEADING_ZERO\n"
    "[Global]\n"
    "mappingName = NOT_A_VOLUME\n";

// Volumes 2 and 12 have no entry here, which makes them configured but not mounted. The last two
// entries mount the mapping names of [VOL_01] and [Global]: being mounted under /share does not
// make a volume without a valid numbered section.
constexpr char kMounts[] =
    "/dev/md9 / ext4 rw 0 0\n"
    "/dev/mapper/cachedev1 /share/CACHEDEV1_DATA ext4 rw 0 0\n"
    "/dev/mapper/cachedev3 /share/CACHEDEV3_DATA ext4 rw 0 0\n"
    "/dev/sdwa1 /share/external/sdwa1 ext4 rw 0 0\n"
    "/dev/sdb1 /share/external/sdb1 vfat rw 0 0\n"
    "/dev/sdc1 /share/external/sdc1 fuseblk rw 0 0\n"
    "/dev/mapper/cachedev9 /share/LEADING_ZERO ext4 rw 0 0\n"
    "/dev/mapper/cachedev8 /share/NOT_A_VOLUME ext4 rw 0 0\n";

// Volumes 1 and 2 each hold two shares and volume 3 holds one. The path of [tricky] starts under
// volume 1 but normalizes to volume 2, and [prefix] names a folder whose name merely begins like
// volume 1's, so comparing raw text would misplace both.
constexpr char kShares[] =
    "[global]\n"
    "workgroup = WORKGROUP\n"
    "[docs]\n"
    "comment = documents\n"
    "path = /share/CACHEDEV1_DATA/docs\n"
    "[Backup]\n"
    "path = /share/CACHEDEV2_DATA/backup\n"
    "[media]\n"
    "path = /share/CACHEDEV3_DATA/./media/\n"
    "[orphan]\n"
    "path = /share/nowhere/x\n"
    "[nopath]\n"
    "comment = no folder\n"
    "[tricky]\n"
    "path = /share/CACHEDEV1_DATA/../CACHEDEV2_DATA/t\n"
    "[prefix]\n"
    "path = /share/CACHEDEV1_DATAX/y\n"
    "[more docs]\n"
    "path = /share/CACHEDEV1_DATA/more\n";

// Kelvix.conf and remote_device.conf are not written here. CallsLeaveNoDescriptorOpen relies on
// the sandbox's own Kelvix.conf naming a mounted default volume and on there being no remote
// device 0.
class Volumes : public nas::testing::SandboxTest {
 protected:
  void SetUp() override {
    // The base runs first because the writes below go into the sandbox and must replace the files
    // it lays out, not be replaced by them.
    SandboxTest::SetUp();
    write("/etc/volume.conf", kVolumes);
    write("/proc/mounts", kMounts);
    write("/etc/config/smb.conf", kShares);
  }
};

// A buffer call: result code and text, the buffer untouched on failure.
struct TextCase {
  const char *name;
  int rc;
  const char *text;  // expected on success
};

// The caller must put kUntouchedText into the buffer before the call. The expected text follows
// the code actually returned, not the one hoped for. If a call succeeds where a failure was
// expected, c.text is null and the string check fails too, without reading through a null pointer.
void expect_text(const TextCase &c, int rc, const char *buf) {
  EXPECT_EQ(rc, c.rc) << c.name;
  EXPECT_STREQ(buf, rc == NAS_OK ? c.text : kUntouchedText) << c.name;
}

// The three failures are distinct: a number below 1 is a bad argument, a number without a usable
// section does not exist, and a usable section without a mount entry gives NAS_ERR_FAIL. A mapping
// name such as "../etc", which would lead out of /share, makes its section unusable.
TEST_F(Volumes, MountPathOnlyForMountedVolumes) {
  struct Case {
    int vol_no;
    TextCase expect;
  };
  const Case cases[] = {
      {1, {"mounted", NAS_OK, "/share/CACHEDEV1_DATA"}},
      {3, {"mounted, listed after a later number", NAS_OK, "/share/CACHEDEV3_DATA"}},
      {2, {"configured, not mounted", NAS_ERR_FAIL, nullptr}},
      {12, {"configured, not mounted, odd fields", NAS_ERR_FAIL, nullptr}},
      {4, {"not configured", NAS_ERR_NOT_EXIST, nullptr}},
      {7, {"mapping name leaves /share", NAS_ERR_NOT_EXIST, nullptr}},
      {8, {"no mapping name", NAS_ERR_NOT_EXIST, nullptr}},
      {0, {"volume 0", NAS_ERR_BAD_ARG, nullptr}},
      {-1, {"negative volume", NAS_ERR_BAD_ARG, nullptr}},
  };
  for (const Case &c : cases) {
    char buf[64];
    std::strcpy(buf, kUntouchedText);
    // The buffer is passed as a pointer and read inside expect_text, so its text is looked at
    // after the call has finished, whatever order the arguments are evaluated in.
    expect_text(c.expect, Volume_Get_Mount_Path(c.vol_no, buf, sizeof buf), buf);
  }
  // A path that does not fit is cut and still counts as success. Eight bytes hold seven characters
  // and the terminator, so "/share/CACHEDEV1_DATA" becomes "/share/". A caller that needs the
  // whole path has to bring a large enough buffer.
  char small[8];
  EXPECT_EQ(Volume_Get_Mount_Path(1, small, sizeof small), NAS_OK);
  EXPECT_STREQ(small, "/share/");
  EXPECT_EQ(Volume_Get_Mount_Path(1, nullptr, 64), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Volume_Get_Mount_Path(1, small, 0), NAS_ERR_BAD_ARG);
}

TEST_F(Volumes, DefaultVolumeComesFromTheSystemSetting) {
  struct Case {
    const char *name;
    const char *setting;  // the Kelvix.conf [System] line, nullptr: no such key
    int rc;
    int vol_no;
    const char *path;
  };
  // A setting that is no positive number is treated like a missing one: NAS_ERR_NOT_EXIST, not a
  // bad argument, because the caller passed nothing wrong. A default of 2 names a configured
  // volume that is not mounted, so it gives NAS_ERR_FAIL instead.
  const Case cases[] = {
      {"mounted default", "Default Volume = 3", NAS_OK, 3, "/share/CACHEDEV3_DATA"},
      {"default not mounted", "Default Volume = 2", NAS_ERR_FAIL, 0, nullptr},
      {"default not configured", "Default Volume = 9", NAS_ERR_NOT_EXIST, 0, nullptr},
      {"not a number", "Default Volume = first", NAS_ERR_NOT_EXIST, 0, nullptr},
      {"zero", "Default Volume = 0", NAS_ERR_NOT_EXIST, 0, nullptr},
      {"empty", "Default Volume =", NAS_ERR_NOT_EXIST, 0, nullptr},
      {"no setting", nullptr, NAS_ERR_NOT_EXIST, 0, nullptr},
  };
  for (const Case &c : cases) {
    write("/etc/config/Kelvix.conf",
          std::string("[System]\nServer Name = KELVIX-NAS\n") + (c.setting ? c.setting : "") + "\n");
    // -100 marks the number as not written. Both outputs are set together or not at all: with a
    // default of 2 the number is known, yet it is not handed out because the path cannot be given.
    int vol_no = -100;
    char buf[64];
    std::strcpy(buf, kUntouchedText);
    EXPECT_EQ(Get_Default_Volume_Path(&vol_no, buf, sizeof buf), c.rc) << c.name;
    EXPECT_EQ(vol_no, c.rc == NAS_OK ? c.vol_no : -100) << c.name;
    EXPECT_STREQ(buf, c.rc == NAS_OK ? c.path : kUntouchedText) << c.name;
  }
  ASSERT_EQ(::unlink(host("/etc/config/Kelvix.conf").c_str()), 0);
  int vol_no = -100;
  char buf[64];
  EXPECT_EQ(Get_Default_Volume_Path(&vol_no, buf, sizeof buf), NAS_ERR_NOT_EXIST) << "no Kelvix.conf";
  EXPECT_EQ(Get_Default_Volume_Path(nullptr, buf, sizeof buf), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_Default_Volume_Path(&vol_no, nullptr, 64), NAS_ERR_BAD_ARG);
  // Covers the missing file and the null buffer: both calls received a valid number pointer and
  // had to leave it alone.
  EXPECT_EQ(vol_no, -100);
}

// The first call answers from configuration alone and returns the number or an error code in the
// same int. The second also requires the volume to be mounted and delivers the number through a
// pointer. Backup shows the difference: 2 from the first, NAS_ERR_FAIL from the second.
TEST_F(Volumes, ShareVolumeComesFromItsPath) {
  struct Case {
    const char *share;
    int configured;  // Get_Configured_Vol_No_For_Share
    int mounted_rc;  // Volume_Get_Vol_ID_For_Share
  };
  const Case cases[] = {
      {"docs", 1, NAS_OK},
      {"DOCS", 1, NAS_OK},  // share names match regardless of case
      {"more docs", 1, NAS_OK},
      {"Backup", 2, NAS_ERR_FAIL},
      {"media", 3, NAS_OK},
      {"tricky", 2, NAS_ERR_FAIL},
      {"orphan", NAS_ERR_NOT_EXIST, NAS_ERR_NOT_EXIST},
      {"prefix", NAS_ERR_NOT_EXIST, NAS_ERR_NOT_EXIST},
      {"nopath", NAS_ERR_NOT_EXIST, NAS_ERR_NOT_EXIST},
      {"missing", NAS_ERR_NOT_EXIST, NAS_ERR_NOT_EXIST},
      {"", NAS_ERR_BAD_ARG, NAS_ERR_BAD_ARG},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Get_Configured_Vol_No_For_Share(c.share), c.configured) << c.share;
    int vol_no = -100;
    EXPECT_EQ(Volume_Get_Vol_ID_For_Share(c.share, &vol_no), c.mounted_rc) << c.share;
    EXPECT_EQ(vol_no, c.mounted_rc == NAS_OK ? c.configured : -100) << c.share;
  }
  // The pointer checks use an otherwise valid partner argument, so the null alone accounts for the
  // error.
  int vol_no = -100;
  EXPECT_EQ(Volume_Get_Vol_ID_For_Share(nullptr, &vol_no), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Volume_Get_Vol_ID_For_Share("docs", nullptr), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_Configured_Vol_No_For_Share(nullptr), NAS_ERR_BAD_ARG);
}

// [global], spelled [globals] too, and the lines before the first header
// (which Samba reads as [global]) hold no share: a path there gives no
// share a volume.
TEST_F(Volumes, TheGlobalSectionIsNoShare) {
  // The paths outside [docs] all lie on volumes 1 and 3, and the path of [docs] on volume 2. A
  // section wrongly taken for a share would therefore show up as a different number or a higher
  // count.
  write("/etc/config/smb.conf",
        "path = /share/CACHEDEV1_DATA/top\n[global]\npath = /share/CACHEDEV1_DATA/g\n"
        "[Globals]\npath = /share/CACHEDEV3_DATA/gs\n[G lobal]\npath = /share/CACHEDEV3_DATA/gl\n[docs]\npath = /share/CACHEDEV2_DATA/d\n");
  // Case and spaces do not turn the name into a share: " global " and "glo bal" are still the
  // global section. A single space is not an empty name, so it gives NAS_ERR_NOT_EXIST where ""
  // gives NAS_ERR_BAD_ARG.
  for (const char *name : {"global", "GLOBAL", " global ", "globals", "glo bal", " "}) {
    EXPECT_EQ(Get_Configured_Vol_No_For_Share(name), NAS_ERR_NOT_EXIST) << "[" << name << "]";
    int vol_no = -100;
    EXPECT_EQ(Volume_Get_Vol_ID_For_Share(name, &vol_no), NAS_ERR_NOT_EXIST) << "[" << name << "]";
    EXPECT_EQ(vol_no, -100) << "[" << name << "]";
  }
  EXPECT_EQ(Get_Configured_Vol_No_For_Share("docs"), 2);
  int numbers[4] = {-1, -1, -1, -1};
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(numbers, 4), 1) << "only [docs] is a share";
  EXPECT_EQ(numbers[0], 2);
}

// The path is normalized and matched against the configured mount points, at or above it, without
// asking whether the volume is mounted. That is why volume 2 is found, while
// /share/external/sdwa1, mounted but belonging to no volume section, is not. A relative path is
// refused as a bad argument.
TEST_F(Volumes, VolumeOfAPathIsTheMountPointAboveIt) {
  struct Case {
    const char *path;
    int rc;
    int vol_no;
  };
  const Case cases[] = {
      {"/share/CACHEDEV1_DATA", NAS_OK, 1},
      {"/share/CACHEDEV1_DATA/", NAS_OK, 1},
      {"/share/CACHEDEV1_DATA/docs/deep", NAS_OK, 1},
      {"/share/CACHEDEV2_DATA/x", NAS_OK, 2},  // mounted or not
      {"/share/CACHEDEV1_DATA/../CACHEDEV3_DATA", NAS_OK, 3},
      {"/share/CACHEDEV1_DATAX", NAS_ERR_NOT_EXIST, 0},
      {"/share", NAS_ERR_NOT_EXIST, 0},
      {"/share/external/sdwa1", NAS_ERR_NOT_EXIST, 0},
      {"/etc", NAS_ERR_NOT_EXIST, 0},
      {"share/CACHEDEV1_DATA", NAS_ERR_BAD_ARG, 0},
      {"", NAS_ERR_BAD_ARG, 0},
  };
  for (const Case &c : cases) {
    int vol_no = -100;
    EXPECT_EQ(Volume_Get_Vol_ID_By_Mount_Path(c.path, &vol_no), c.rc) << c.path;
    EXPECT_EQ(vol_no, c.rc == NAS_OK ? c.vol_no : -100) << c.path;
  }
  int vol_no = -100;
  EXPECT_EQ(Volume_Get_Vol_ID_By_Mount_Path(nullptr, &vol_no), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Volume_Get_Vol_ID_By_Mount_Path("/share/CACHEDEV1_DATA", nullptr), NAS_ERR_BAD_ARG);
}

// Volumes 1 and 3 both have driveNo 1, and the lowest volume number wins. Get_MP_Name takes the
// mapping name from the configuration and works for the unmounted drive 2, whereas Get_MP_String
// gives a path and needs the mount. Drive 0 is refused, so a volume whose driveNo is not numeric
// and reads as 0 cannot be reached this way.
TEST_F(Volumes, DrivesAndTheirMountPoints) {
  struct Case {
    int drive_no;
    int volume;          // Get_Volume_No_For_Drive
    TextCase mp_string;  // Get_MP_String
    TextCase mp_name;    // Get_MP_Name
  };
  const Case cases[] = {
      {1, 1, {"drive 1 (lowest volume)", NAS_OK, "/share/CACHEDEV1_DATA"}, {"drive 1", NAS_OK, "CACHEDEV1_DATA"}},
      {2, 2, {"drive 2 not mounted", NAS_ERR_FAIL, nullptr}, {"drive 2", NAS_OK, "CACHEDEV2_DATA"}},
      {5, NAS_ERR_NOT_EXIST, {"drive 5", NAS_ERR_NOT_EXIST, nullptr}, {"drive 5", NAS_ERR_NOT_EXIST, nullptr}},
      {0, NAS_ERR_BAD_ARG, {"drive 0", NAS_ERR_BAD_ARG, nullptr}, {"drive 0", NAS_ERR_BAD_ARG, nullptr}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Get_Volume_No_For_Drive(c.drive_no), c.volume) << c.drive_no;
    char buf[64];
    std::strcpy(buf, kUntouchedText);
    expect_text(c.mp_string, Get_MP_String(c.drive_no, buf, sizeof buf), buf);
    // The sentinel is put back because a successful first call has left its path in the buffer.
    std::strcpy(buf, kUntouchedText);
    expect_text(c.mp_name, Get_MP_Name(c.drive_no, buf, sizeof buf), buf);
  }
}

TEST_F(Volumes, MountPointsAndDevices) {
  struct Case {
    const char *name;
    // Three functions share this signature, so one table and one loop serve them all. The inner
    // case names stay empty because the row has its own name for the messages.
    int (*call)(const char *, char *, int);
    const char *arg;
    TextCase expect;
  };
  // Get_Mount_DevName wants the mount point itself: after normalizing, a folder below one is not
  // found, unlike in Volume_Get_Vol_ID_By_Mount_Path. For Blk_Dev_Generate_Mount_Point a leading
  // /dev/ is removed and one plain name must remain, so "mapper/x", ".." and an empty rest are
  // refused.
  const Case cases[] = {
      {"mapping mounted", Get_Mount_Point, "CACHEDEV3_DATA", {"", NAS_OK, "/share/CACHEDEV3_DATA"}},
      {"mapping not mounted", Get_Mount_Point, "CACHEDEV2_DATA", {"", NAS_ERR_FAIL, nullptr}},
      {"mapping case matters", Get_Mount_Point, "cachedev1_data", {"", NAS_ERR_NOT_EXIST, nullptr}},
      {"mapping of no volume", Get_Mount_Point, "NOT_A_VOLUME", {"", NAS_ERR_NOT_EXIST, nullptr}},
      {"mapping escaping", Get_Mount_Point, "../etc", {"", NAS_ERR_NOT_EXIST, nullptr}},
      {"mapping empty", Get_Mount_Point, "", {"", NAS_ERR_BAD_ARG, nullptr}},
      {"device of volume", Get_Mount_DevName, "/share/CACHEDEV1_DATA", {"", NAS_OK, "/dev/mapper/cachedev1"}},
      {"device, trailing slash", Get_Mount_DevName, "/share/CACHEDEV1_DATA/", {"", NAS_OK, "/dev/mapper/cachedev1"}},
      {"device of external", Get_Mount_DevName, "/share/external/sdb1", {"", NAS_OK, "/dev/sdb1"}},
      {"device of root", Get_Mount_DevName, "/", {"", NAS_OK, "/dev/md9"}},
      {"device, nothing mounted", Get_Mount_DevName, "/share/CACHEDEV2_DATA", {"", NAS_ERR_NOT_EXIST, nullptr}},
      {"device, below a mount", Get_Mount_DevName, "/share/CACHEDEV1_DATA/docs", {"", NAS_ERR_NOT_EXIST, nullptr}},
      {"device, empty path", Get_Mount_DevName, "", {"", NAS_ERR_BAD_ARG, nullptr}},
      {"generate from /dev path", Blk_Dev_Generate_Mount_Point, "/dev/sdwa1", {"", NAS_OK, "/share/external/sdwa1"}},
      {"generate from name", Blk_Dev_Generate_Mount_Point, "sdb1", {"", NAS_OK, "/share/external/sdb1"}},
      {"generate, nested device", Blk_Dev_Generate_Mount_Point, "/dev/mapper/x", {"", NAS_ERR_BAD_ARG, nullptr}},
      {"generate, dot dot", Blk_Dev_Generate_Mount_Point, "/dev/..", {"", NAS_ERR_BAD_ARG, nullptr}},
      {"generate, bare /dev/", Blk_Dev_Generate_Mount_Point, "/dev/", {"", NAS_ERR_BAD_ARG, nullptr}},
      {"generate, empty", Blk_Dev_Generate_Mount_Point, "", {"", NAS_ERR_BAD_ARG, nullptr}},
  };
  for (const Case &c : cases) {
    char buf[64];
    std::strcpy(buf, kUntouchedText);
    const int rc = c.call(c.arg, buf, sizeof buf);
    EXPECT_EQ(rc, c.expect.rc) << c.name;
    EXPECT_STREQ(buf, rc == NAS_OK ? c.expect.text : kUntouchedText) << c.name;
    // The null checks run for every row, also for rows whose own argument is refused. They come
    // after the buffer comparison, so they cannot disturb it.
    EXPECT_EQ(c.call(nullptr, buf, sizeof buf), NAS_ERR_BAD_ARG) << c.name << ": null argument";
    EXPECT_EQ(c.call(c.arg, nullptr, 64), NAS_ERR_BAD_ARG) << c.name << ": null buffer";
  }
}

TEST_F(Volumes, FileSystemTypesAndStatus) {
  struct VolCase {
    int vol_no;
    int fs_type;
    TextCase status;
  };
  // A missing status is a success with an empty text, not an error, and volume 12's empty fsType
  // gives the unknown type. The error codes come back through the same int as the type.
  const VolCase vols[] = {
      {1, NAS_VOLUME_FS_EXT4, {"volume 1", NAS_OK, "Ready"}},
      {2, NAS_VOLUME_FS_EXT3, {"volume 2", NAS_OK, "Not mounted"}},
      {12, NAS_VOLUME_FS_UNKNOWN, {"volume 12, no status", NAS_OK, ""}},
      {4, NAS_ERR_NOT_EXIST, {"volume 4", NAS_ERR_NOT_EXIST, nullptr}},
      {0, NAS_ERR_BAD_ARG, {"volume 0", NAS_ERR_BAD_ARG, nullptr}},
  };
  for (const VolCase &c : vols) {
    EXPECT_EQ(Volume_Get_FS_Type(c.vol_no), c.fs_type) << c.status.name;
    char buf[64];
    std::strcpy(buf, kUntouchedText);
    expect_text(c.status, Get_Volume_Message_Ex2(c.vol_no, buf, sizeof buf), buf);
  }
  struct RawCase {
    const char *device;
    int type;
  };
  // The raw type is looked up by device in the mount table, with or without /dev/, and has its own
  // set of constants. A mounted device with an unlisted type, here fuseblk, is NAS_RAW_FS_UNKNOWN;
  // a device that is not mounted gives NAS_ERR_NOT_EXIST.
  const RawCase raws[] = {
      {"/dev/sdwa1", NAS_RAW_FS_EXT4}, {"sdwa1", NAS_RAW_FS_EXT4},          {"/dev/sdb1", NAS_RAW_FS_VFAT},
      {"/dev/sdc1", NAS_RAW_FS_UNKNOWN}, {"/dev/sdd1", NAS_ERR_NOT_EXIST}, {"", NAS_ERR_BAD_ARG},
  };
  for (const RawCase &c : raws) EXPECT_EQ(GetRawDiskFSType(c.device), c.type) << c.device;
  EXPECT_EQ(GetRawDiskFSType(nullptr), NAS_ERR_BAD_ARG);
}

// The values repeat [VOL_1] of kVolumes, so the two must be changed together, and a test that has
// rewritten volume.conf can no longer use this check. The label tells which call produced the
// record.
void expect_volume_1(const NAS_VOLUME_CONF &v, const char *label) {
  EXPECT_EQ(v.vol_no, 1) << label;
  EXPECT_EQ(v.drive_no, 1) << label;
  EXPECT_EQ(v.fs_type, NAS_VOLUME_FS_EXT4) << label;
  EXPECT_STREQ(v.mapping_name, "CACHEDEV1_DATA") << label;
  EXPECT_STREQ(v.vol_name, "DataVol1") << label;
  EXPECT_STREQ(v.status, "Ready") << label;
}

TEST_F(Volumes, OneVolumeRecord) {
  NAS_VOLUME_CONF conf;
  ASSERT_EQ(Get_One_Volume_Conf(1, &conf), NAS_OK);
  expect_volume_1(conf, "conf");
  // The same record is filled again on purpose: an absent status has to overwrite the "Ready" left
  // by volume 1.
  ASSERT_EQ(Get_One_Volume_Conf(12, &conf), NAS_OK);
  EXPECT_EQ(conf.drive_no, 0) << "non-numeric driveNo";
  EXPECT_EQ(conf.fs_type, 0) << "empty fsType";
  EXPECT_STREQ(conf.status, "");

  NAS_VOLUME_CONF_EX ex;
  ASSERT_EQ(Get_One_Volume_Conf_Ex(1, &ex), NAS_OK);
  expect_volume_1(ex.conf, "conf ex");
  EXPECT_EQ(ex.mounted, 1);
  EXPECT_STREQ(ex.mount_path, "/share/CACHEDEV1_DATA");
  EXPECT_STREQ(ex.device, "/dev/mapper/cachedev1");
  // For an unmounted volume the path is still filled in, naming where the volume would be mounted,
  // and the device is emptied. Callers must look at mounted before using the path.
  ASSERT_EQ(Get_One_Volume_Conf_Ex(2, &ex), NAS_OK);
  EXPECT_EQ(ex.mounted, 0);
  EXPECT_STREQ(ex.mount_path, "/share/CACHEDEV2_DATA");
  EXPECT_STREQ(ex.device, "");

  NAS_VOLUME_CONF untouched;
  // A byte pattern across the whole record lets memcmp notice a write to any field, including one
  // that stores zero.
  std::memset(&untouched, 0x5a, sizeof untouched);
  NAS_VOLUME_CONF probe = untouched;
  EXPECT_EQ(Get_One_Volume_Conf(7, &probe), NAS_ERR_NOT_EXIST);
  EXPECT_EQ(std::memcmp(&probe, &untouched, sizeof probe), 0);
  EXPECT_EQ(Get_One_Volume_Conf(0, &probe), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_One_Volume_Conf(1, nullptr), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_One_Volume_Conf_Ex(4, &ex), NAS_ERR_NOT_EXIST);
  EXPECT_EQ(Get_One_Volume_Conf_Ex(1, nullptr), NAS_ERR_BAD_ARG);

  // A negative type is read as 0: as it stood it would be taken for an
  // error code.
  write("/etc/volume.conf", "[VOL_1]\nmappingName = DATA1\ndriveNo = -2\nfsType = -6\n");
  EXPECT_EQ(Volume_Get_FS_Type(1), 0) << "negative fsType";
  ASSERT_EQ(Get_One_Volume_Conf(1, &conf), NAS_OK);
  EXPECT_EQ(conf.fs_type, 0) << "negative fsType";
  EXPECT_EQ(conf.drive_no, 0) << "negative driveNo";
}

TEST_F(Volumes, LongTextsAreCutButLongMappingNamesAreNoVolume) {
  // A display name may lose its end, but a shortened mapping name would point to a different
  // folder, so a name of 128 characters makes the section no volume while 127 are still accepted.
  // NAS_VOLUME_NAME_LEN counts the terminator, hence the -1 below.
  const std::string long_name(200, 'n');
  write("/etc/volume.conf", "[VOL_1]\nmappingName = " + std::string(127, 'm') + "\nvolName = " + long_name +
                                "\n[VOL_2]\nmappingName = " + std::string(128, 'm') + "\n");
  NAS_VOLUME_CONF conf;
  ASSERT_EQ(Get_One_Volume_Conf(1, &conf), NAS_OK);
  EXPECT_EQ(std::string(conf.mapping_name), std::string(127, 'm'));
  EXPECT_EQ(std::string(conf.vol_name), std::string(NAS_VOLUME_NAME_LEN - 1, 'n'));
  EXPECT_EQ(Get_One_Volume_Conf(2, &conf), NAS_ERR_NOT_EXIST);

  // Names are shown to people: a cut falls before a character that does not
  // fit whole, never inside it.
  auto times = [](int n, const std::string &s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Both texts are 64 bytes long: 32 characters of two bytes, and one letter followed by 21
  // characters of three bytes. What remains is 31 * 2 = 62 bytes and 1 + 20 * 3 = 61 bytes, as the
  // last character is dropped whole.
  write("/etc/volume.conf", "[VOL_1]\nmappingName = DATA1\nvolName = " + times(32, "\xc3\xa9") +
                                "\nstatus = a" + times(21, "\xe2\x82\xac") + "\n");
  ASSERT_EQ(Get_One_Volume_Conf(1, &conf), NAS_OK);
  EXPECT_EQ(std::string(conf.vol_name), times(31, "\xc3\xa9"));
  EXPECT_EQ(std::string(conf.status), "a" + times(20, "\xe2\x82\xac"));
  NAS_VOLUME_CONF_EX ex;
  ASSERT_EQ(Get_One_Volume_Conf_Ex(1, &ex), NAS_OK);
  EXPECT_EQ(std::string(ex.conf.vol_name), times(31, "\xc3\xa9"));
}

// volume.conf lists 12 before 3, so the expected order comes from sorting by number, not from the
// file and not from comparing section names as text. Sections 7, 8, 01 and Global are left out,
// which leaves four.
TEST_F(Volumes, AllVolumesInNumberOrder) {
  NAS_VOLUME_CONF_EX *list = nullptr;
  ASSERT_EQ(Get_All_Volumes_Conf_Ex_2(&list), 4);
  ASSERT_NE(list, nullptr);
  const int expected[] = {1, 2, 3, 12};
  const int mounted[] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i].conf.vol_no, expected[i]) << i;
    EXPECT_EQ(list[i].mounted, mounted[i]) << i;
  }
  expect_volume_1(list[0].conf, "list");
  EXPECT_STREQ(list[3].mount_path, "/share/USBDisk1");
  // The list belongs to the caller and goes back through this call; null is accepted and does
  // nothing.
  Free_Volume_Conf_List(list);
  Free_Volume_Conf_List(nullptr);
  EXPECT_EQ(Get_All_Volumes_Conf_Ex_2(nullptr), NAS_ERR_BAD_ARG);

  NAS_VOLUME_CONF confs[4];
  // Null with size 0 asks for the count alone, so a caller can size its array first. Null with a
  // positive size is a bad argument.
  EXPECT_EQ(Volume_Enumerate(nullptr, 0), 4) << "count only";
  EXPECT_EQ(Volume_Enumerate(confs, 4), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(confs[i].vol_no, expected[i]) << i;
  expect_volume_1(confs[0], "enumerate");

  NAS_VOLUME_CONF small[3];
  std::memset(small, 0x5a, sizeof small);
  NAS_VOLUME_CONF copy[3];
  std::memcpy(copy, small, sizeof small);
  // An array that is too small gets nothing at all, not the first three records. Lists are all or
  // nothing, whereas the text calls cut.
  EXPECT_EQ(Volume_Enumerate(small, 3), NAS_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::memcmp(small, copy, sizeof small), 0) << "array changed on failure";
  EXPECT_EQ(Volume_Enumerate(nullptr, 3), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Volume_Enumerate(confs, -1), NAS_ERR_BAD_ARG);
}

TEST_F(Volumes, NoVolumeFileMeansNoVolumes) {
  ASSERT_EQ(::unlink(host("/etc/volume.conf").c_str()), 0);
  // Pointing the variable at itself gives it a value that is not null, so finding null afterwards
  // proves that the call set it.
  NAS_VOLUME_CONF_EX *list = reinterpret_cast<NAS_VOLUME_CONF_EX *>(&list);
  EXPECT_EQ(Get_All_Volumes_Conf_Ex_2(&list), 0) << "a successful empty count is 0";
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(Volume_Enumerate(nullptr, 0), 0);
  char buf[64];
  EXPECT_EQ(Volume_Get_Mount_Path(1, buf, sizeof buf), NAS_ERR_NOT_EXIST);
  EXPECT_EQ(Get_Configured_Vol_No_For_Share("docs"), NAS_ERR_NOT_EXIST);
}

// Five shares lie on volumes, but a volume is reported once: docs and "more docs" give 1, Backup
// and tricky give 2, media gives 3. Whether the volume is mounted does not matter.
TEST_F(Volumes, VolumesThatSharesAreConfiguredOn) {
  int numbers[4] = {-1, -1, -1, -1};
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(nullptr, 0), 3);
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(numbers, 4), 3);
  EXPECT_EQ(numbers[0], 1);
  EXPECT_EQ(numbers[1], 2);
  EXPECT_EQ(numbers[2], 3);
  EXPECT_EQ(numbers[3], -1) << "wrote past the count";

  int small[2] = {-1, -1};
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(small, 2), NAS_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(small[0], -1);
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(nullptr, 2), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(small, -1), NAS_ERR_BAD_ARG);

  // One share in two spellings: its last path counts; [global] is no share.
  write("/etc/config/smb.conf",
        "[global]\npath = /share/CACHEDEV3_DATA\n[Docs]\npath = /share/CACHEDEV2_DATA/x\n"
        "[docs]\nPATH = /share/CACHEDEV1_DATA/y\n");
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(numbers, 4), 1);
  EXPECT_EQ(numbers[0], 1);
  EXPECT_EQ(Get_Configured_Vol_No_For_Share("DOCS"), 1);

  // Without a share on a volume, or without smb.conf at all, the count is a successful 0. Asking
  // for one named share in the same situation gives NAS_ERR_NOT_EXIST.
  write("/etc/config/smb.conf", "[global]\nworkgroup = W\n[orphan]\npath = /tmp/x\n");
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(numbers, 4), 0) << "no share on a volume";
  ASSERT_EQ(::unlink(host("/etc/config/smb.conf").c_str()), 0);
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(numbers, 4), 0) << "no smb.conf";
  EXPECT_EQ(Get_Configured_Vol_No_For_Share("docs"), NAS_ERR_NOT_EXIST) << "no smb.conf";
}

// Samba reads "[team docs]" and "[Team  Docs]" as one share, whose last
// path counts: the share lies on that path's volume alone.
TEST_F(Volumes, SectionsThatSambaMergesAreOneShare) {
  write("/etc/config/smb.conf",
        "[global]\nworkgroup = W\n[team docs]\ncomment = t\npath = /share/CACHEDEV2_DATA/x\n"
        "[Team  Docs]\npath = /share/CACHEDEV1_DATA/y\n");
  EXPECT_EQ(Get_Configured_Vol_No_For_Share("team docs"), 1);
  EXPECT_EQ(Get_Configured_Vol_No_For_Share("TEAM  DOCS"), 1);
  int vol_no = -100;
  EXPECT_EQ(Volume_Get_Vol_ID_For_Share("team docs", &vol_no), NAS_OK);
  EXPECT_EQ(vol_no, 1);
  int numbers[4] = {-1, -1, -1, -1};
  // Volume 2 appears only in the earlier spelling's path, which the later one replaces. A count of
  // 2 would mean the sections were treated as separate shares.
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(numbers, 4), 1);
  EXPECT_EQ(numbers[0], 1);
}

TEST_F(Volumes, UnreadableFilesGiveTheirCodes) {
  // A folder where a file should be: it exists but cannot be read as one.
  const auto replace_by_folder = [&](const char *logical) {
    // A failed ASSERT leaves the lambda only, not the test around it, so the logical path is added
    // to the message to show which file was concerned.
    ASSERT_EQ(::unlink(host(logical).c_str()), 0) << logical;
    ASSERT_EQ(::mkdir(host(logical).c_str(), 0755), 0) << logical;
  };
  // The replacements add up: once a file has become a folder it stays one. smb.conf goes first,
  // while volume.conf is still readable, so the codes below come from smb.conf alone.
  replace_by_folder("/etc/config/smb.conf");
  int vol_no = -100;
  EXPECT_EQ(Get_Configured_Vol_No_For_Share("docs"), NAS_ERR_OPEN);
  EXPECT_EQ(Volume_Get_Vol_ID_For_Share("docs", &vol_no), NAS_ERR_OPEN);
  EXPECT_EQ(Get_All_Configured_Vol_For_Share_Ex(nullptr, 0), NAS_ERR_OPEN);

  // An unreadable mount table gives NAS_ERR_FAIL, whereas an unreadable configuration file gives
  // NAS_ERR_OPEN.
  replace_by_folder("/proc/mounts");
  char buf[64] = "untouched";
  EXPECT_EQ(Volume_Get_Mount_Path(1, buf, sizeof buf), NAS_ERR_FAIL);
  EXPECT_EQ(Get_Mount_DevName("/share/CACHEDEV1_DATA", buf, sizeof buf), NAS_ERR_FAIL);

  replace_by_folder("/etc/volume.conf");
  NAS_VOLUME_CONF_EX *list = reinterpret_cast<NAS_VOLUME_CONF_EX *>(&list);
  // Keeps the non-null starting value, because on failure the pointer must stay as it was; the
  // empty case, by contrast, sets it to null.
  NAS_VOLUME_CONF_EX *const before = list;
  EXPECT_EQ(Get_All_Volumes_Conf_Ex_2(&list), NAS_ERR_OPEN);
  EXPECT_EQ(list, before) << "list set on failure";
  EXPECT_EQ(Volume_Get_FS_Type(1), NAS_ERR_OPEN);
  EXPECT_EQ(Volume_Get_Vol_ID_By_Mount_Path("/share/CACHEDEV1_DATA", &vol_no), NAS_ERR_OPEN);
  EXPECT_EQ(vol_no, -100);
  EXPECT_STREQ(buf, "untouched");

  replace_by_folder("/etc/config/Kelvix.conf");
  EXPECT_EQ(Get_Default_Volume_Path(&vol_no, buf, sizeof buf), NAS_ERR_OPEN);
}

TEST_F(Volumes, RemoteDevices) {
  // Numbering starts at 0 here. REMOTE_1 has no mountPath, so it is found by index but has no path
  // to give, and REMOTE_x is complete yet carries no number, so its device name must not be found.
  write("/etc/config/remote_device.conf",
        "[REMOTE_0]\n"
        "deviceName = lun_a\n"
        "mountPath = /share/external/lun_a\n"
        "[REMOTE_1]\n"
        "deviceName = lun_b\n"
        "[REMOTE_x]\n"
        "deviceName = lun_x\n"
        "mountPath = /share/external/lun_x\n");
  struct IndexCase {
    int index;
    TextCase expect;
  };
  const IndexCase indexes[] = {
      {0, {"index 0", NAS_OK, "lun_a"}},
      {1, {"index 1", NAS_OK, "lun_b"}},
      {2, {"index 2", NAS_ERR_NOT_EXIST, nullptr}},
      {-1, {"index -1", NAS_ERR_BAD_ARG, nullptr}},
  };
  for (const IndexCase &c : indexes) {
    char buf[64];
    std::strcpy(buf, kUntouchedText);
    expect_text(c.expect, IndexToRemoteDevice(c.index, buf, sizeof buf), buf);
  }
  struct NameCase {
    const char *device;
    TextCase expect;
  };
  const NameCase names[] = {
      {"lun_a", {"lun_a", NAS_OK, "/share/external/lun_a"}},
      {"lun_b", {"lun_b, no mount path", NAS_ERR_NOT_EXIST, nullptr}},
      {"LUN_A", {"case matters", NAS_ERR_NOT_EXIST, nullptr}},
      {"lun_x", {"not a numbered section", NAS_ERR_NOT_EXIST, nullptr}},
      {"", {"empty name", NAS_ERR_BAD_ARG, nullptr}},
  };
  for (const NameCase &c : names) {
    char buf[64];
    std::strcpy(buf, kUntouchedText);
    expect_text(c.expect, FindRemoteDeviceLunMountPath(c.device, buf, sizeof buf), buf);
  }
  ASSERT_EQ(::unlink(host("/etc/config/remote_device.conf").c_str()), 0);
  // Reading has created a lock file beside the configuration. It is removed here so that the last
  // check can show that reading a missing configuration does not create one again.
  ASSERT_EQ(::unlink(host("/etc/config/remote_device.conf.lckfile").c_str()), 0) << "read under its lock";
  char buf[64];
  EXPECT_EQ(IndexToRemoteDevice(0, buf, sizeof buf), NAS_ERR_NOT_EXIST) << "no remote device file";
  EXPECT_EQ(FindRemoteDeviceLunMountPath("lun_a", buf, sizeof buf), NAS_ERR_NOT_EXIST);
  EXPECT_FALSE(exists("/etc/config/remote_device.conf.lckfile")) << "a missing file left a lock file";
}

TEST_F(Volumes, CallsLeaveNoDescriptorOpen) {
  const int before = nas::testing::open_descriptor_count();
  char buf[64];
  int vol_no = 0;
  NAS_VOLUME_CONF_EX *list = nullptr;
  // Successful and failing calls are mixed because early returns are where a descriptor is easily
  // left open. A descriptor that a call opened once and kept would also fail the comparison.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Volume_Get_Mount_Path(1, buf, sizeof buf), NAS_OK);
    EXPECT_EQ(Volume_Get_Mount_Path(4, buf, sizeof buf), NAS_ERR_NOT_EXIST);
    EXPECT_EQ(Get_Default_Volume_Path(&vol_no, buf, sizeof buf), NAS_OK);
    EXPECT_EQ(Volume_Get_Vol_ID_For_Share("docs", &vol_no), NAS_OK);
    EXPECT_EQ(Get_All_Volumes_Conf_Ex_2(&list), 4);
    Free_Volume_Conf_List(list);
    EXPECT_EQ(IndexToRemoteDevice(0, buf, sizeof buf), NAS_ERR_NOT_EXIST);
  }
  EXPECT_EQ(nas::testing::open_descriptor_count(), before);
}

// The sandbox as laid out, untouched: its volume is found by every call.
class SandboxVolume : public nas::testing::SandboxTest {};

TEST_F(SandboxVolume, TheLaidOutVolumeIsFoundAndMounted) {
  char buf[64];
  EXPECT_EQ(Volume_Get_Mount_Path(1, buf, sizeof buf), NAS_OK);
  EXPECT_STREQ(buf, "/share/CACHEDEV1_DATA");
  struct stat st;
  // The calls return paths as the appliance sees them, without the sandbox root, so host() is
  // needed to reach the real folder.
  EXPECT_EQ(::stat(host(buf).c_str(), &st), 0) << "the mount point is a folder of the sandbox";
  int vol_no = 0;
  EXPECT_EQ(Get_Default_Volume_Path(&vol_no, buf, sizeof buf), NAS_OK);
  EXPECT_EQ(vol_no, 1);
  EXPECT_EQ(Volume_Enumerate(nullptr, 0), 1);
  EXPECT_EQ(Get_Mount_Point("CACHEDEV1_DATA", buf, sizeof buf), NAS_OK);
  EXPECT_EQ(Volume_Get_FS_Type(1), NAS_VOLUME_FS_EXT4);
  EXPECT_EQ(Get_Volume_Message_Ex2(1, buf, sizeof buf), NAS_OK);
  EXPECT_STREQ(buf, "Ready");
}

}  // namespace
