// Exact names, ids, counts and types read from the sandbox's account files.
#include <kelvix/accounts.h>
#include <kelvix/result.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "frame/paths.h"
#include "tests/support/sandbox_test.h"

namespace {

using nas::testing::SandboxTest;

// A caller's buffer: the name, its terminator, then a fill pattern that
// shows any write past the name.
struct NameBuffer {
  explicit NameBuffer(const std::string &name) {
    bytes.fill('#');
    std::memcpy(bytes.data(), name.data(), name.size());
    bytes[name.size()] = '\0';
    before = bytes;
  }
  char *data() { return bytes.data(); }
  std::string text() const { return bytes.data(); }
  bool untouched() const { return bytes == before; }
  std::array<char, 400> bytes;
  std::array<char, 400> before;
};

class Lookup : public SandboxTest {
 protected:
  // The sandbox's accounts plus a few that show boundaries and odd lines.
  void add_passwd(const std::string &lines) { write("/etc/passwd", read("/etc/passwd") + lines); }
  void add_group(const std::string &lines) { write("/etc/group", read("/etc/group") + lines); }
};

TEST_F(Lookup, ExactNamesTakeTheStoredSpelling) {
  struct Row {
    int (*settle)(char *);
    const char *asked;
    const char *stored;
  };
  const Row rows[] = {
      {Get_Exact_System_User_Name, "ADMIN", "admin"},     {Get_Exact_System_User_Name, "Alice", "alice"},
      {Get_Exact_System_User_Name, "carol", "carol"},     {Get_Exact_NAS_User_Name, "BoB", "bob"},
      {Get_Exact_System_Group_Name, "EVERYONE", "everyone"}, {Get_Exact_System_Group_Name, "Staff", "staff"},
      {Get_Exact_NAS_Group_Name, "ADMINISTRATORS", "administrators"},
  };
  for (const Row &row : rows) {
    NameBuffer buf(row.asked);
    EXPECT_EQ(row.settle(buf.data()), NAS_OK) << row.asked;
    EXPECT_EQ(buf.text(), row.stored) << row.asked;
    EXPECT_EQ(buf.bytes[std::strlen(row.asked) + 1], '#') << row.asked << ": wrote past the name";
  }
}

TEST_F(Lookup, TheFirstWellFormedEntryWins) {
  write("/etc/passwd",
        "Dave:x:abc:100:::\n"       // malformed: skipped although its name matches
        "broken\n"
        "DAVE:x:510:100:::/bin/sh\n"
        "dave:x:511:100:::/bin/sh\n");
  write("/etc/group", "Sales:x:z:\nSALES:x:300:\nsales:x:301:\n");
  NameBuffer user("dave");
  EXPECT_EQ(Get_Exact_System_User_Name(user.data()), NAS_OK);
  EXPECT_EQ(user.text(), "DAVE");
  NameBuffer group("sales");
  EXPECT_EQ(Get_Exact_System_Group_Name(group.data()), NAS_OK);
  EXPECT_EQ(group.text(), "SALES");
  EXPECT_EQ(Get_System_User_ID("Dave"), 510);
}

TEST_F(Lookup, NamesThatCannotBeAccountsMatchNothingAndStayUntouched) {
  const std::string long_user(33, 'u');
  const std::string long_group(257, 'g');
  // Even a file that holds such names does not make them match.
  add_passwd(long_user + ":x:600:100:::\n");
  add_group(long_group + ":x:600:\n");
  struct Row {
    const char *what;
    int (*settle)(char *);
    std::string name;
  };
  const std::vector<Row> rows = {
      {"unknown user", Get_Exact_System_User_Name, "nobody"},
      {"empty user", Get_Exact_System_User_Name, ""},
      {"user with colon", Get_Exact_System_User_Name, "admin:x"},
      {"user with newline", Get_Exact_System_User_Name, "admin\n"},
      {"user of 33 characters", Get_Exact_System_User_Name, long_user},
      {"unknown group", Get_Exact_System_Group_Name, "nogroup"},
      {"empty group", Get_Exact_System_Group_Name, ""},
      {"group with colon", Get_Exact_System_Group_Name, "staff:x:101"},
      {"group with newline", Get_Exact_System_Group_Name, "staff\nguest"},
      {"group of 257 characters", Get_Exact_System_Group_Name, long_group},
      {"domain user, no cache", Get_Exact_Domain_User_Name, "Dave"},
      {"domain group, no cache", Get_Exact_Domain_Group_Name, "Sales"},
  };
  for (const Row &row : rows) {
    NameBuffer buf(row.name);
    EXPECT_EQ(row.settle(buf.data()), NAS_ERR_NO_USER) << row.what;
    EXPECT_TRUE(buf.untouched()) << row.what;
  }
  // The longest names there may be still match.
  const std::string user32(32, 'v');
  const std::string group256(256, 'h');
  add_passwd(user32 + ":x:601:100:::\n");
  add_group(group256 + ":x:601:\n");
  std::string upper32(32, 'V');
  EXPECT_EQ(Get_Exact_System_User_Name(upper32.data()), NAS_OK);
  EXPECT_EQ(upper32, user32);
  std::string upper256(256, 'H');
  EXPECT_EQ(Get_Exact_System_Group_Name(upper256.data()), NAS_OK);
  EXPECT_EQ(upper256, group256);
}

TEST_F(Lookup, NullNamesAreBadArguments) {
  EXPECT_EQ(Get_Exact_System_User_Name(nullptr), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_Exact_NAS_Group_Name(nullptr), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_Exact_Domain_User_Name(nullptr), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_System_User_ID(nullptr), NAS_ERR_NO_ID);
  EXPECT_EQ(Get_System_Group_ID(nullptr), NAS_ERR_NO_ID);
  EXPECT_EQ(get_uid_by_name(nullptr), NAS_NO_ID);
  EXPECT_EQ(get_gid_by_name(nullptr), NAS_NO_ID);
  EXPECT_EQ(Is_System_Local_User(nullptr), 0);
  EXPECT_EQ(Is_System_User(nullptr), 0);
  EXPECT_EQ(Is_System_Group(nullptr), 0);
  EXPECT_EQ(Is_Hidden_User_By_Name(nullptr), 0);
  EXPECT_EQ(NAS_Get_User_Type(nullptr), NAS_USER_TYPE_UNKNOWN);
  EXPECT_EQ(NAS_Get_Group_Type(nullptr), 0);
  EXPECT_EQ(IsLocalUser(nullptr), 0);
}

TEST_F(Lookup, MissingOrUnreadableFilesGiveTheirCodes) {
  struct Row {
    const char *what;
    bool folder;  // a folder in the file's place: opens, cannot be read
  };
  for (const Row row : {Row{"missing", false}, Row{"unreadable", true}}) {
    ASSERT_EQ(::unlink(host("/etc/passwd").c_str()), 0) << row.what;
    ASSERT_EQ(::unlink(host("/etc/group").c_str()), 0) << row.what;
    if (row.folder) {
      ASSERT_EQ(::mkdir(host("/etc/passwd").c_str(), 0755), 0);
      ASSERT_EQ(::mkdir(host("/etc/group").c_str(), 0755), 0);
    }
    NameBuffer user("ALICE");
    EXPECT_EQ(Get_Exact_System_User_Name(user.data()), NAS_ERR_FAIL) << row.what;
    EXPECT_TRUE(user.untouched()) << row.what;
    NameBuffer group("STAFF");
    EXPECT_EQ(Get_Exact_System_Group_Name(group.data()), NAS_ERR_FAIL) << row.what;
    EXPECT_TRUE(group.untouched()) << row.what;
    EXPECT_EQ(get_total_user_count(), 0) << row.what;
    EXPECT_EQ(Get_System_User_ID("alice"), NAS_ERR_NO_ID) << row.what;
    EXPECT_EQ(Get_System_Group_ID("staff"), NAS_ERR_NO_ID) << row.what;
    EXPECT_EQ(get_uid_by_name("alice"), NAS_NO_ID) << row.what;
    EXPECT_EQ(Is_System_Local_User("alice"), 0) << row.what;
    EXPECT_EQ(Is_System_Local_Group("staff"), 0) << row.what;
    EXPECT_EQ(Is_System_User("alice"), 0) << row.what;
    EXPECT_EQ(NAS_Get_User_Type("alice"), NAS_USER_TYPE_UNKNOWN) << row.what;
    EXPECT_EQ(NAS_Get_Group_Type("staff"), 0) << row.what;
    EXPECT_EQ(User_Belongs_To_Group("bob", "staff"), 0) << row.what;
    char primary[8] = "#######";
    EXPECT_EQ(Get_Group_Name_By_User_Name("alice", primary, sizeof primary), NAS_ERR_FAIL) << row.what;
    EXPECT_STREQ(primary, "#######") << row.what;
    if (row.folder) {
      ASSERT_EQ(::rmdir(host("/etc/passwd").c_str()), 0);
      ASSERT_EQ(::rmdir(host("/etc/group").c_str()), 0);
    }
    write("/etc/passwd", "alice:x:500:100:::\n");
    write("/etc/group", "staff:x:101:bob\n");
  }
}

TEST_F(Lookup, IdsOfUsersAndGroups) {
  add_passwd("big:x:3000000000:100:::\n");
  add_group("biggroup:x:3000000000:\n");
  struct Row {
    const char *name;
    int user_id;        // Get_System_User_ID: any case
    uint32_t uid;       // get_uid_by_name: exact
    int group_id;       // Get_System_Group_ID: exact
    uint32_t gid;
  };
  const Row rows[] = {
      {"admin", 0, 0, NAS_ERR_NO_ID, NAS_NO_ID},
      {"ADMIN", 0, NAS_NO_ID, NAS_ERR_NO_ID, NAS_NO_ID},
      {"bob", 501, 501, NAS_ERR_NO_ID, NAS_NO_ID},
      {"guest", 65534, 65534, 65534, 65534},
      {"staff", NAS_ERR_NO_ID, NAS_NO_ID, 101, 101},
      {"Staff", NAS_ERR_NO_ID, NAS_NO_ID, NAS_ERR_NO_ID, NAS_NO_ID},
      {"administrators", NAS_ERR_NO_ID, NAS_NO_ID, 0, 0},
      {"big", NAS_ERR_NO_ID, 3000000000u, NAS_ERR_NO_ID, NAS_NO_ID},  // beyond an int result
      {"biggroup", NAS_ERR_NO_ID, NAS_NO_ID, NAS_ERR_NO_ID, 3000000000u},
      {"nobody", NAS_ERR_NO_ID, NAS_NO_ID, NAS_ERR_NO_ID, NAS_NO_ID},
      {"", NAS_ERR_NO_ID, NAS_NO_ID, NAS_ERR_NO_ID, NAS_NO_ID},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Get_System_User_ID(row.name), row.user_id) << row.name;
    EXPECT_EQ(get_uid_by_name(row.name), row.uid) << row.name;
    EXPECT_EQ(Get_System_Group_ID(row.name), row.group_id) << row.name;
    EXPECT_EQ(get_gid_by_name(row.name), row.gid) << row.name;
  }
}

TEST_F(Lookup, VisibleUsersAndHiddenNamesByTheirIds) {
  // Sandbox: admin 0, httpdusr 99, alice 500, bob 501, carol 502, guest 65534.
  EXPECT_EQ(get_total_user_count(), 4);
  add_passwd("u499:x:499:100:::\nu500:x:500:100:::\nu65533:x:65533:100:::\nu65535:x:65535:100:::\n"
             "bad:x:1x:100:::\n");
  add_group("g99:x:99:\ng100:x:100:\n");
  EXPECT_EQ(get_total_user_count(), 7);
  struct Row {
    const char *name;
    int hidden_user, hidden_group;
  };
  const Row rows[] = {
      {"admin", 0, 0}, {"httpdusr", 1, 0}, {"u499", 1, 0},    {"u500", 0, 0},  {"u65533", 0, 0},
      {"guest", 1, 1}, {"u65535", 0, 0},   {"nobody", 0, 0},  {"g99", 0, 1},   {"g100", 0, 0},
      {"administrators", 0, 0},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Is_Hidden_User_By_Name(row.name), row.hidden_user) << row.name;
    EXPECT_EQ(Is_Hidden_Group_By_Name(row.name), row.hidden_group) << row.name;
  }
}

TEST_F(Lookup, LocalAccountsInAnyCase) {
  struct Row {
    const char *name;
    int local_user, local_group;
  };
  const Row rows[] = {
      {"ALICE", 1, 0}, {"guest", 1, 1}, {"Everyone", 0, 1}, {"dave", 0, 0}, {"", 0, 0}, {"ali", 0, 0},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Is_System_Local_User(row.name), row.local_user) << row.name;
    EXPECT_EQ(IsLocalUser(row.name), row.local_user) << row.name;
    EXPECT_EQ(Is_System_Local_Group(row.name), row.local_group) << row.name;
    // Without a directory, a system account is a local one.
    EXPECT_EQ(Is_System_User(row.name), row.local_user) << row.name;
    EXPECT_EQ(Is_System_Group(row.name), row.local_group) << row.name;
  }
}

TEST_F(Lookup, UserTypesFromTheCommentField) {
  add_passwd("dom:x:600:100:pdc:/:/bin/sh\nmix:x:601:100:both:/:/bin/sh\n"
             "up:x:602:100:PDC:/:/bin/sh\nlong:x:603:100:pdc user:/:/bin/sh\n");
  struct Row {
    const char *name;
    int type;
  };
  const Row rows[] = {
      {"alice", NAS_USER_TYPE_LOCAL}, {"DOM", NAS_USER_TYPE_DOMAIN},  {"Mix", NAS_USER_TYPE_BOTH},
      {"up", NAS_USER_TYPE_LOCAL},    {"long", NAS_USER_TYPE_LOCAL},  {"dave", NAS_USER_TYPE_UNKNOWN},
      {"", NAS_USER_TYPE_UNKNOWN},
  };
  for (const Row &row : rows) EXPECT_EQ(NAS_Get_User_Type(row.name), row.type) << row.name;
}

TEST_F(Lookup, GroupTypesFromPdcgroup) {
  write(nas::paths::kDomainGroupCache, "Domain Admins\nSales\n");
  add_group("blank:x:300:\nwide:x:301:\ncut:x:302:\n");
  write(nas::paths::kPdcGroup,
        "Domain Admins = 2\n"
        "staff = 3\n"
        "everyone = x7\n"
        "blank =   5  \n"
        "wide = " + std::string(300, '1') + "\n"
        "cut = 7" + std::string(255, ' ') + "x\n"
        "ghost = 2\n"
        "[other]\n"
        "Sales = 4\n");
  struct Row {
    const char *name;
    int type;
  };
  const Row rows[] = {
      {"STAFF", 3},          // the exact name is the key
      {"domain admins", 2},  // a domain group
      {"everyone", 1},       // not a number
      {"blank", 5},          // blanks around the value
      {"wide", 1},           // no number fits the value buffer
      {"cut", 7},            // what follows the 256th character is not read
      {"sales", 1},          // only in a section: not stored for the group
      {"guest", 1},          // nothing stored
      {"ghost", 0},          // stored, but no such group
      {"nogroup", 0},
      {"", 0},
  };
  for (const Row &row : rows) EXPECT_EQ(NAS_Get_Group_Type(row.name), row.type) << row.name;
  ASSERT_EQ(::unlink(host(nas::paths::kPdcGroup).c_str()), 0);
  EXPECT_EQ(NAS_Get_Group_Type("staff"), 1);
}

TEST_F(Lookup, PrimaryGroupName) {
  add_passwd("orphan:x:600:777:::\n");
  char group[NAS_GROUP_NAME_MAX + 1];
  EXPECT_EQ(Get_Group_Name_By_User_Name("BOB", group, sizeof group), NAS_OK);
  EXPECT_STREQ(group, "everyone");
  EXPECT_EQ(Get_Group_Name_By_User_Name("admin", group, sizeof group), NAS_OK);
  EXPECT_STREQ(group, "administrators");
  char small[4];
  EXPECT_EQ(Get_Group_Name_By_User_Name("alice", small, sizeof small), NAS_OK);
  EXPECT_STREQ(small, "eve");

  struct Row {
    const char *what;
    const char *user;
    char *buf;
    int size;
    int code;
  };
  char untouched[8] = "#######";
  const Row rows[] = {
      {"unknown user", "dave", untouched, 8, NAS_ERR_NO_USER},
      {"gid without a group", "orphan", untouched, 8, NAS_ERR_NO_ID},
      {"null user", nullptr, untouched, 8, NAS_ERR_BAD_ARG},
      {"null buffer", "alice", nullptr, 8, NAS_ERR_BAD_ARG},
      {"no room", "alice", untouched, 0, NAS_ERR_BAD_ARG},
      {"user with colon", "alice:x", untouched, 8, NAS_ERR_NO_USER},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Get_Group_Name_By_User_Name(row.user, row.buf, row.size), row.code) << row.what;
    EXPECT_STREQ(untouched, "#######") << row.what;
  }
}

TEST_F(Lookup, NoDescriptorIsLeftOpen) {
  const int before = nas::testing::open_descriptor_count();
  for (int i = 0; i < 50; ++i) {
    char name[] = "ALICE";
    ASSERT_EQ(Get_Exact_System_User_Name(name), NAS_OK);
    ASSERT_EQ(User_Belongs_To_Group("bob", "staff"), 1);
    ASSERT_EQ(Get_System_User_ID("nobody"), NAS_ERR_NO_ID);
    ASSERT_EQ(NAS_Get_Group_Type("staff"), 1);
    ASSERT_EQ(Is_System_User("dave"), 0);
  }
  EXPECT_EQ(nas::testing::open_descriptor_count(), before);
}

}  // namespace
