#include <kelvix/conf.h>
#include <kelvix/result.h>
#include <kelvix/share.h>
#include <kelvix/share_access.h>
#include <kelvix/share_record.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "accounts/ids.h"
#include "frame/appliance_root.h"
#include "frame/atomic_file.h"
#include "frame/paths.h"
#include "shares/access_snapshot.h"
#include "tests/support/sandbox_test.h"
#include "tools/sandbox/sandbox.h"

namespace {

constexpr char kSmbConf[] = "/etc/config/smb.conf";

// The sandbox's accounts: alice 500, bob 501 (in staff 101), carol 502;
// everyone (100) lists all of them.
constexpr char kShares[] =
    "[global]\n"
    "workgroup = WORKGROUP\n"
    "[docs]\n"
    "comment = team files\n"
    "path = /share/CACHEDEV1_DATA/docs\n"
    "invalid users = \"carol\"\n"
    "read list = \"old\",@\"staff\"\n"
    "write list = \"former\"\n"
    "valid users = \"root\",\"old\",\"former\",\"carol\"\n"
    "public = yes\n"
    "[media]\n"
    "comment = media\n"
    "path = /share/CACHEDEV1_DATA/media\n"
    "invalid users = \n"
    "read list = \"alice\",\"Bob\"\n"
    "write list = \"alice\"\n"
    "valid users = \"root\"\n"
    "admin users = \n";

class ShareAccess : public nas::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    write(kSmbConf, kShares);
  }
  // The value of `key` in section `share` as the file holds it.
  std::string line(const std::string &share, const std::string &key) const {
    const std::string text = read(kSmbConf);
    const auto start = text.find("[" + share + "]\n");
    if (start == std::string::npos) return "<no section>";
    const auto end = text.find("\n[", start + 1);
    const std::string section = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto at = section.find("\n" + key + " = ");
    if (at == std::string::npos) return "<no key>";
    const auto eol = section.find('\n', at + 1);
    return section.substr(at + key.size() + 4, eol == std::string::npos ? std::string::npos : eol - at - key.size() - 4);
  }
  static int grant(const char *share, std::vector<std::string> entries) {
    std::vector<char *> argv;
    for (std::string &e : entries) argv.push_back(e.data());
    return Set_Share_Privilege(share, argv.data(), static_cast<int>(argv.size()));
  }

  // One entry granted with clear flag 1, by Set_Share_Privilege or, with
  // `handle`, by Set_Share_Privilege_Ex on a handle that is then closed and
  // synced (its result first, the close's when the grant passed).
  static int grant_one(bool handle, const char *share, std::string entry) {
    if (!handle) return grant(share, {entry});
    SMB_SHARE_RECORD *chain = nullptr;
    if (const int rc = Open_SMB(&chain); rc != 0) return rc;
    char *entries[] = {entry.data()};
    const int rc = Set_Share_Privilege_Ex(&chain, share, entries, 1, 1);
    const int closed = Close_And_Sync_SMB(&chain, 0);
    return rc != NAS_OK ? rc : closed;
  }
};

TEST_F(ShareAccess, GrantReplacesTheFourLists) {
  ASSERT_EQ(grant("DOCS", {"alice(w)", "@staff(r)"}), NAS_OK);
  EXPECT_EQ(line("docs", "valid users"), "\"root\",\"alice\",@\"staff\"");
  EXPECT_EQ(line("docs", "write list"), "\"alice\"");
  EXPECT_EQ(line("docs", "read list"), "@\"staff\"");
  EXPECT_EQ(line("docs", "invalid users"), "");
  // The other share and the other keys are untouched.
  EXPECT_EQ(line("media", "read list"), "\"alice\",\"Bob\"");
  EXPECT_EQ(line("docs", "public"), "yes");
  EXPECT_NE(read("/var/log/kelvix_nas/services.log").find("FTP_Create_Conf"), std::string::npos);
}

// Samba reads "[my  docs]" as the share "my docs", as the lookups do: a
// grant or a deny given that name must reach the section, not report
// success and change nothing. "[ docs ]" stays another share.
TEST_F(ShareAccess, GrantFindsTheSectionAsSambaNamesIt) {
  write(kSmbConf, std::string(kShares) +
                      "[my  team]\ncomment = m\ninvalid users = \nread list = \nwrite list = \"bob\"\n"
                      "valid users = \"root\",\"bob\"\n"
                      "[ docs ]\ncomment = p\ninvalid users = \nwrite list = \"bob\"\n");
  ASSERT_EQ(grant("My Team", {"alice(w)", "bob(i)"}), NAS_OK);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "my team"), 0);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "my team"), 2);
  EXPECT_EQ(line("my  team", "invalid users"), "\"bob\"");
  ASSERT_EQ(grant("docs", {"carol(w)"}), NAS_OK);
  EXPECT_EQ(line(" docs ", "write list"), "\"bob\"");
  EXPECT_EQ(line(" docs ", "invalid users"), "");
}

// A section written by hand has no list lines: a deny or a grant must
// still take effect (it was written nowhere, with 0 returned, and carol
// kept reading the share through smbd).
TEST_F(ShareAccess, GrantOnASectionWithoutListLinesTakesEffect) {
  write(kSmbConf, std::string(kShares) + "[hand]\ncomment = h\npath = /share/CACHEDEV1_DATA/hand\n");
  ASSERT_EQ(grant("hand", {"alice(w)", "carol(i)"}), NAS_OK);
  EXPECT_EQ(line("hand", "invalid users"), "\"carol\"");
  EXPECT_EQ(line("hand", "write list"), "\"alice\"");
  // Without a valid users line the share stays open to everyone, as its
  // section says; an empty list gets no line.
  EXPECT_EQ(line("hand", "valid users"), "<no key>");
  EXPECT_EQ(line("hand", "read list"), "<no key>");
  EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "hand"), 2);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("carol", "hand"), 0);
  // "Comment" is the comment key to Samba: the section is a share whose
  // record the grant must reach.
  write(kSmbConf, std::string(kShares) + "[pub]\nComment = p\nwrite list = carol\n");
  ASSERT_EQ(grant("pub", {"carol(i)"}), NAS_OK);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("carol", "pub"), 0);
  EXPECT_EQ(line("pub", "invalid users"), "\"carol\"");
}

// Samba, and the lookups, skip every white space byte before a line's
// text, VT and FF too: a header or a list line after one is a header or a
// list line. Taken for a line of the share before it, a grant on that
// share dropped the other share's deny and gave it that share's grants.
TEST_F(ShareAccess, WhiteSpaceBeforeALineIsWhiteSpaceToTheGrants) {
  for (const char *white : {"\v", "\f", " \f\t"}) {
    const std::string w = white;
    write(kSmbConf, std::string(kShares) + w + "[hand]\n" + w + "comment = h\n" + w + "invalid users = carol\n" +
                        "[last]\ncomment = l\nread list = \n" + w + "write list = \"bob\"\n");
    ASSERT_EQ(grant("media", {"bob(w)", "carol(r)"}), NAS_OK) << int(white[0]);
    EXPECT_EQ(Get_NAS_User_Security_For_Share("carol", "hand"), 0) << int(white[0]);
    EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "hand"), 0) << int(white[0]);
    ASSERT_EQ(grant("last", {"alice(r)"}), NAS_OK) << int(white[0]);
    EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "last"), 0) << int(white[0]);
    EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "last"), 1) << int(white[0]);
    ASSERT_EQ(grant("hand", {"carol(w)"}), NAS_OK) << int(white[0]);
    EXPECT_EQ(Get_NAS_User_Security_For_Share("carol", "hand"), 2) << int(white[0]);
    char names[4][NAS_SHARE_NAME_SIZE];
    EXPECT_EQ(Get_NAS_Share_List(names, 4), 4) << int(white[0]);
  }
}

// A list key spelt otherwise ("Write List", "writelist") is the same key
// to Samba: a grant replaces it, or Samba would go on reading the old list
// after it (the last line of a key wins).
TEST_F(ShareAccess, GrantReplacesListKeysSpeltOtherwise) {
  struct Row {
    const char *what, *line;
  };
  const Row rows[] = {
      {"no blank", "writelist = \"alice\""},
      {"capitals", "Write List = \"alice\""},
      {"two blanks", "write  list = \"alice\""},
      {"blanks around the name", "  WRITE LIST=\"alice\""},
  };
  for (const Row &row : rows) {
    std::string text = kShares;
    text.insert(text.find("public = yes\n"), std::string(row.line) + "\n");
    write(kSmbConf, text);
    ASSERT_EQ(grant("docs", {"bob(w)"}), NAS_OK) << row.what;
    const std::string now = read(kSmbConf);
    EXPECT_EQ(now.find(row.line), std::string::npos) << row.what << "\n" << now;
    EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "docs"), 0) << row.what;
    EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "docs"), 2) << row.what;
    // The records read the line as the write list it is.
    SMB_SHARE_RECORD *chain = SMB_Get_Share_Info();
    ASSERT_NE(chain, nullptr) << row.what;
    EXPECT_STREQ(chain->write_list ? chain->write_list->name : "", "bob") << row.what;
    SMB_Free_Share_Info(chain);
  }
}

TEST_F(ShareAccess, LettersMoveNamesBetweenLists) {
  struct Row {
    const char *what;
    std::vector<std::string> entries;
    const char *invalid, *read, *write, *valid;
  };
  const Row rows[] = {
      {"write moves out of invalid users", {"carol(i)", "carol(w)"}, "", "", "\"carol\"", "\"root\",\"carol\""},
      {"read after write", {"alice(w)", "alice(r)"}, "", "\"alice\"", "", "\"root\",\"alice\""},
      {"deny after read", {"bob(r)", "bob(i)"}, "\"bob\"", "", "", "\"root\""},
      {"capital letters", {"alice(W)", "@staff(R)", "carol(I)"}, "\"carol\"", "@\"staff\"", "\"alice\"",
       "\"root\",\"alice\",@\"staff\""},
      {"names compared without case", {"Alice(w)", "ALICE(r)"}, "", "\"ALICE\"", "", "\"root\",\"Alice\""},
      {"entries that do not parse or are unknown", {"alice(w)", "bob", "carol(x)", "dave(e)", "eve(rw)"}, "", "",
       "\"alice\"", "\"root\",\"alice\""},
  };
  for (const Row &row : rows) {
    write(kSmbConf, kShares);
    ASSERT_EQ(grant("docs", row.entries), NAS_OK) << row.what;
    EXPECT_EQ(line("docs", "invalid users"), row.invalid) << row.what;
    EXPECT_EQ(line("docs", "read list"), row.read) << row.what;
    EXPECT_EQ(line("docs", "write list"), row.write) << row.what;
    EXPECT_EQ(line("docs", "valid users"), row.valid) << row.what;
  }
}

TEST_F(ShareAccess, NothingAppliedNothingWritten) {
  struct Row {
    const char *what;
    const char *share;
    std::vector<std::string> entries;
  };
  const Row rows[] = {
      {"unknown share", "nosuch", {"alice(w)"}},
      {"no parentheses", "docs", {"alice"}},
      {"unknown letter", "docs", {"alice(z)"}},
      {"extended letter in the basic form", "docs", {"alice(u)"}},
      {"no entries", "docs", {}},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(grant(row.share, row.entries), NAS_OK) << row.what;
    EXPECT_EQ(read(kSmbConf), kShares) << row.what;
  }
  EXPECT_EQ(Set_Share_Privilege(nullptr, nullptr, 0), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Set_Share_Privilege("docs", nullptr, 1), NAS_ERR_BAD_ARG);
  write(kSmbConf, "[global]\nworkgroup = W\n");
  EXPECT_EQ(grant("docs", {"alice(w)"}), -1);
  EXPECT_EQ(read(kSmbConf), "[global]\nworkgroup = W\n");

  // A lock that cannot be taken (a folder where its file goes): nothing
  // written, no message, no service told.
  write(kSmbConf, kShares);
  const std::string lock_file = host("/etc/config/smb.conf.lckfile");
  ::unlink(lock_file.c_str());
  ASSERT_EQ(::mkdir(lock_file.c_str(), 0755), 0);
  write(nas::sandbox::kToolLog, "");  // the calls of the rows above
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(grant("docs", {"alice(w)"}), NAS_ERR_OPEN) << "lock refused";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "lock refused";
  EXPECT_EQ(read(kSmbConf), kShares) << "lock refused";
  EXPECT_TRUE(tool_calls().empty()) << "lock refused: a service was told";
}

// Samba reads "[team docs]" and "[Team  Docs]" as one share, the later
// section's lists over the earlier's: a grant sets the lists of both, or
// carol, in the second one's write list, would keep writing.
TEST_F(ShareAccess, GrantReachesEverySectionSambaReadsAsTheShare) {
  const std::string text = std::string(kShares) +
                           "[team docs]\ncomment = a\ninvalid users = \nread list = \nwrite list = \"bob\"\n"
                           "valid users = \"root\",\"bob\"\n[Team  Docs]\ncomment = b\nwrite list = \"carol\"\n";
  struct Row {
    const char *what;
    bool handle;
  };
  for (const Row row : {Row{"Set_Share_Privilege", false}, Row{"Set_Share_Privilege_Ex", true}}) {
    write(kSmbConf, text);
    ASSERT_EQ(grant_one(row.handle, "team docs", "alice(w)"), NAS_OK) << row.what;
    EXPECT_EQ(line("Team  Docs", "write list"), "\"alice\"") << row.what;
    EXPECT_EQ(Get_NAS_User_Security_For_Share("carol", "team docs"), 0) << row.what;
    EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "team docs"), 0) << row.what;
    EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "team docs"), 2) << row.what;
  }
}

// A record holds its section's name cut to 64 characters. A grant must
// reach the share it names, never a longer one that begins with that name
// (bob lost his rights to the archive, and the grant applied there), and
// the longer one is reached by its own name.
TEST_F(ShareAccess, GrantReachesOnlyTheShareOfThatName) {
  const std::string name(64, 'n');
  const std::string longer = name + " archive";
  const std::string text = std::string(kShares) + "[" + name + "]\ncomment = s\nwrite list = \"alice\"\n[" + longer +
                           "]\ncomment = l\nwrite list = \"bob\"\n";
  struct Row {
    const char *what;
    bool handle;
    const std::string &share;
    const char *short_list, *long_list;
  };
  const Row rows[] = {
      {"Set_Share_Privilege, the short name", false, name, "\"carol\"", "\"bob\""},
      {"Set_Share_Privilege, the longer name", false, longer, "\"alice\"", "\"carol\""},
      {"Set_Share_Privilege_Ex, the short name", true, name, "\"carol\"", "\"bob\""},
      {"Set_Share_Privilege_Ex, the longer name", true, longer, "\"alice\"", "\"carol\""},
  };
  for (const Row &row : rows) {
    write(kSmbConf, text);
    ASSERT_EQ(grant_one(row.handle, row.share.c_str(), "carol(w)"), NAS_OK) << row.what;
    EXPECT_EQ(line(name, "write list"), row.short_list) << row.what;
    EXPECT_EQ(line(longer, "write list"), row.long_list) << row.what;
  }
}

TEST_F(ShareAccess, ExtendedFormOnAHandle) {
  SMB_SHARE_RECORD *handle = nullptr;
  ASSERT_EQ(Open_SMB(&handle), 0);
  char e1[] = "alice(w)", e2[] = "bob(u)", e3[] = "carol(e)";
  char *entries[] = {e1, e2, e3};
  EXPECT_EQ(Set_Share_Privilege_Ex(&handle, "docs", entries, 3, 0), NAS_OK);
  EXPECT_EQ(read(kSmbConf), kShares);  // nothing written before the close
  ASSERT_EQ(Close_And_Sync_SMB(&handle, 0), 0);
  // Clear flag 0: former entries stay, root is added, carol has no right.
  EXPECT_EQ(line("docs", "valid users"), "\"root\",\"old\",\"former\",\"alice\"");
  EXPECT_EQ(line("docs", "write list"), "\"former\",\"alice\"");
  EXPECT_EQ(line("docs", "invalid users"), "");
  // admin users is written only where the section already has the key.
  ASSERT_EQ(Open_SMB(&handle), 0);
  char e4[] = "bob(u)";
  char *admin[] = {e4};
  EXPECT_EQ(Set_Share_Privilege_Ex(&handle, "media", admin, 1, 1), NAS_OK);
  ASSERT_EQ(Close_And_Sync_SMB(&handle, 0), 0);
  EXPECT_EQ(line("media", "admin users"), "\"bob\"");
  EXPECT_EQ(line("media", "read list"), "");
  EXPECT_EQ(line("media", "valid users"), "\"root\"");
  SMB_SHARE_RECORD *empty = nullptr;
  EXPECT_EQ(Set_Share_Privilege_Ex(&empty, "docs", admin, 1, 1), -1);
}

TEST_F(ShareAccess, WebPermissionsFollowWhenEnabled) {
  write("/etc/config/Kelvix.conf", "[VWEB]\nEnable_User_Permission = 1\n");
  SMB_SHARE_RECORD *handle = nullptr;
  ASSERT_EQ(Open_SMB(&handle), 0);
  char e1[] = "alice(w)";
  char *entries[] = {e1};
  EXPECT_EQ(Set_Share_Privilege_Ex(&handle, "docs", entries, 1, 1), NAS_OK);
  SMB_Free_Share_Info(handle);
  EXPECT_NE(read("/var/log/kelvix_nas/storage.log").find("Set_Share_Privilege_Dav: docs 1 1"), std::string::npos);
}

TEST_F(ShareAccess, ListReaders) {
  char list[4][NAS_SHARE_USER_SIZE];
  struct Row {
    const char *share;
    char kind;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"docs", 'r', {"old", "@staff"}},
      {"  DOCS ", 'R', {"old", "@staff"}},
      {"docs", 'W', {"former"}},
      {"docs", 'i', {"carol"}},
      {"docs", 'x', {"carol"}},
      {"media", 'i', {}},
      {"media", 'r', {"alice", "Bob"}},
      {"nosuch", 'r', {}},
  };
  for (const Row &row : rows) {
    const int n = static_cast<int>(row.expected.size());
    EXPECT_EQ(Get_NAS_User_List_For_Share(row.share, row.kind, nullptr, 0), n) << row.share << row.kind;
    std::memset(list, 'z', sizeof list);
    ASSERT_EQ(Get_NAS_User_List_For_Share(row.share, row.kind, list, 4), n) << row.share << row.kind;
    for (int i = 0; i < n; ++i) EXPECT_EQ(list[i], row.expected[i]) << row.share << row.kind << i;
  }
  EXPECT_EQ(Get_NAS_User_List_For_Share("docs", 'r', list, 1), 1);
  EXPECT_STREQ(list[0], "old");
  EXPECT_EQ(Get_NAS_User_List_For_Share(nullptr, 'r', list, 1), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_NAS_User_List_For_Share("docs", 'r', list, -1), NAS_ERR_BAD_ARG);
}

TEST_F(ShareAccess, SecurityLevels) {
  write(kSmbConf, std::string(kShares) +
                      "[both]\ncomment = b\nread list = \"alice\"\nwrite list = \"alice\",\"bob\"\n"
                      "invalid users = \"bob\"\n"
                      "[all]\ncomment = a\nread list = @\"everyone\"\ninvalid users = @\"Everyone\"\n"
                      "[hand]\ncomment = h\nread list = alice carol, @staff\ninvalid users = dave;carol\n");
  struct Row {
    const char *user, *share;
    int basic, every_user;
    const char *decided;
  };
  const Row rows[] = {
      {"bob", "docs", 1, 1, "read list"},     // through staff
      {"alice", "docs", 0, 0, ""},            // in no list
      {"carol", "docs", 0, 0, "invalid users"},
      {"alice", "media", 2, 2, "write list"},
      {"bob", "MEDIA", 1, 1, "read list"},    // "Bob" matches without case
      {"alice", "both", 2, 2, "write list"},  // write wins over read
      {"bob", "both", 0, 0, "invalid users"},
      {"carol", "all", 1, 0, "read list"},    // members of everyone; the every-user entry denies all
      {"Alice", "media", 0, 0, ""},           // the user is looked up exactly
      {"nobody", "docs", 0, 0, ""},
      {"alice", "nosuch", 0, 0, ""},
      // A hand-written list is split as Samba splits it: blanks and ";" too.
      {"alice", "hand", 1, 1, "read list"},
      {"bob", "hand", 1, 1, "read list"},     // " @staff" after the comma
      {"carol", "hand", 0, 0, "invalid users"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Get_NAS_User_Security_For_Share(row.user, row.share), row.basic) << row.user << "@" << row.share;
    EXPECT_EQ(Get_NAS_User_Security_For_Share_Ex(row.user, row.share), row.every_user) << row.user << "@" << row.share;
    EXPECT_EQ(Get_NAS_User_Security_For_Share_Ex2(row.user, row.share, 0), row.basic) << row.user << "@" << row.share;
    char key[32] = "untouched";
    EXPECT_EQ(Explain_NAS_User_Security_For_Share(row.user, row.share, 0, key, sizeof key), row.basic) << row.user;
    if (row.basic == row.every_user) {
      EXPECT_STREQ(key, row.decided) << row.user << "@" << row.share;
    }
  }
  EXPECT_EQ(Get_NAS_User_Security_For_Share(nullptr, "docs"), 0);
}

// Group members as the C library reads /etc/group: blanks before a member
// are no part of it, and a comment line is no group.
TEST_F(ShareAccess, GroupMembersAreReadAsTheCLibraryReadsThem) {
  write("/etc/group",
        "everyone:x:100:admin,alice,bob,carol\n#staff:x:101:alice\nstaff:x:101:bob, carol\n  team:x:102:\talice\n");
  write(kSmbConf, std::string(kShares) + "[lab]\ncomment = l\nread list = @staff\nwrite list = @team\n");
  struct Row {
    const char *user;
    int level;
  };
  for (const Row &row : {Row{"bob", 1}, Row{"carol", 1}, Row{"alice", 2}})
    EXPECT_EQ(Get_NAS_User_Security_For_Share(row.user, "lab"), row.level) << row.user;
}

TEST_F(ShareAccess, IdListsAndCoverage) {
  write(kSmbConf, std::string(kShares) + "[ids]\ncomment = i\nread list = \"carol\",@\"staff\",\"ghost\",@\"everyone\",\"ALICE\"\n");
  uid_t *uids = reinterpret_cast<uid_t *>(0x1);
  gid_t *gids = reinterpret_cast<gid_t *>(0x1);
  int nu = -5, ng = -5;
  ASSERT_EQ(Get_NAS_ID_List_For_Share_Ex("ids", 'r', &uids, &nu, &gids, &ng), NAS_OK);
  ASSERT_EQ(nu, 3);
  EXPECT_EQ(uids[0], 502u);
  EXPECT_EQ(uids[1], NAS_EVERY_USER_ID);
  EXPECT_EQ(uids[2], 500u);
  ASSERT_EQ(ng, 2);
  EXPECT_EQ(gids[0], 101u);
  EXPECT_EQ(gids[1], 100u);
  std::free(uids);
  std::free(gids);
  ASSERT_EQ(Get_NAS_ID_List_For_Share_Ex("media", 'i', &uids, &nu, &gids, &ng), NAS_OK);
  EXPECT_EQ(nu, 0);
  EXPECT_EQ(ng, 0);
  EXPECT_EQ(uids, nullptr);
  EXPECT_EQ(gids, nullptr);
  EXPECT_EQ(Get_NAS_ID_List_For_Share_Ex("ids", 'r', nullptr, &nu, &gids, &ng), NAS_ERR_BAD_ARG);

  const gid_t staff[] = {100, 101};
  const gid_t none[] = {7};
  EXPECT_EQ(Found_NAS_Security_For_Share("ids", 'r', 501, staff, 2, 0), 1);  // by group
  EXPECT_EQ(Found_NAS_Security_For_Share("ids", 'r', 502, none, 1, 0), 1);   // by user
  EXPECT_EQ(Found_NAS_Security_For_Share("ids", 'r', 999, none, 1, 0), 0);
  EXPECT_EQ(Found_NAS_Security_For_Share("ids", 'r', 999, none, 1, 1), 1);   // every user
  EXPECT_EQ(Found_NAS_Security_For_Share("ids", 'w', 999, none, 1, 1), 0);
  EXPECT_EQ(Found_NAS_Security_For_Share("ids", 'r', 999, nullptr, 1, 0), 0);
  // Without the group file the IDs cannot be known: its code, and the
  // out-parameters as they were.
  ASSERT_EQ(::unlink(host("/etc/group").c_str()), 0);
  uid_t uid_mark = 0;
  gid_t gid_mark = 0;
  uids = &uid_mark;
  gids = &gid_mark;
  nu = ng = -5;
  EXPECT_EQ(Get_NAS_ID_List_For_Share_Ex("ids", 'r', &uids, &nu, &gids, &ng), NAS_ERR_NOT_EXIST);
  EXPECT_EQ(nu, -5);
  EXPECT_EQ(ng, -5);
  EXPECT_EQ(uids, &uid_mark);
  EXPECT_EQ(gids, &gid_mark);
}

// A long-running caller asks about any names it is given while the files
// stay as they are: what the lookups keep between calls is bounded by the
// file's lists, not by the names asked for.
TEST_F(ShareAccess, KeptListsAreBoundedByTheFile) {
  // Past the tick of the fixture's writes, so that one view serves every call.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto first = nas::shares::access_snapshot();
  ASSERT_TRUE(first);
  for (int i = 0; i < 500; ++i) {
    const std::string name = "no share " + std::to_string(i);
    EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", name.c_str()), 0) << name;
    EXPECT_EQ(Found_NAS_Security_For_Share(name.c_str(), 'w', 500, nullptr, 0, 1), 0) << name;
  }
  EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "MEDIA"), 2);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "Docs"), 1);
  const auto last = nas::shares::access_snapshot();
  ASSERT_TRUE(last);
  ASSERT_EQ(first->get(), last->get()) << "the files changed under the test";
  // docs and media set three lists each.
  EXPECT_LE((*last)->kept_lists(), 6u);
}

// What the lookups keep is checked against the files on every call.
TEST_F(ShareAccess, ChangesByAnyWriterAreSeen) {
  EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "media"), 2);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "docs"), 1);
  // Another writer replaces smb.conf.
  std::string text = kShares;
  text.replace(text.find("write list = \"alice\""), 20, "write list = \"carol\"");
  ASSERT_TRUE(nas::frame::write_file_atomically(host(kSmbConf), text).is_ok());
  EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "media"), 1);
  // In place, same size, only the modification time differs.
  text.replace(text.find("write list = \"carol\""), 20, "write list = \"alice\"");
  {
    FILE *f = std::fopen(host(kSmbConf).c_str(), "r+");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host(kSmbConf).c_str(), times, 0), 0);
  }
  EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "media"), 2);
  // The group file loses bob's membership.
  write("/etc/group", "administrators:x:0:admin\neveryone:x:100:admin,alice,bob,carol\nstaff:x:101:\n");
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "docs"), 0);
  // The password file loses bob.
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "media"), 1);
  write("/etc/passwd", "alice:x:500:100::/:/bin/sh\n");
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "media"), 0);
}

// Hand-edited files, each checked with testparm and a real smbd: the level
// is what Samba enforces. Samba compares parameter and section names
// without regard to case or blanks, takes "+group" for a group, applies
// what [global] set before a share to that share, and a later [global] to
// none made before it; "copy" fills in what a share has not set yet.
TEST_F(ShareAccess, HandEditedFilesReadAsSambaReadsThem) {
  struct Row {
    const char *what, *body, *user, *share;
    int level;
  };
  const Row rows[] = {
      {"blanks in the key", "[docs]\ncomment = d\nwrite list = alice\ninvalid  users = alice\n", "alice", "docs", 0},
      {"no blank in the key", "[docs]\ncomment = d\nread list = alice\ninvalidusers = alice\n", "alice", "docs", 0},
      {"case and blanks", "[docs]\ncomment = d\nWrite  List = bob\n", "bob", "docs", 2},
      {"+group denies", "[docs]\ncomment = d\nwrite list = bob\ninvalid users = +staff\n", "bob", "docs", 0},
      {"+&group", "[docs]\ncomment = d\nread list = +&staff\n", "bob", "docs", 1},
      {"&+group", "[docs]\ncomment = d\nread list = &+staff\n", "bob", "docs", 1},
      {"&netgroup alone", "[docs]\ncomment = d\nwrite list = &staff\n", "bob", "docs", 0},
      {"[global] before the share", "[global]\ninvalid users = bob\n[docs]\ncomment = d\nwrite list = bob\n", "bob",
       "docs", 0},
      {"the share's own list wins", "[global]\nwrite list = carol\n[docs]\ncomment = d\nwrite list = bob\n",
       "carol", "docs", 0},
      {"[global] after the share",
       "[docs]\ncomment = d\nread list = bob\n[global]\nwrite list = bob\n", "bob", "docs", 1},
      {"copy of an earlier share", "[base]\ncomment = b\ninvalid users = bob\n[docs]\ncomment = d\ncopy = base\n"
       "write list = bob\n", "bob", "docs", 0},
      {"copy keeps what the share set", "[base]\ncomment = b\nwrite list = bob\n[docs]\ncomment = d\n"
       "write list = carol\ncopy = base\n", "carol", "docs", 2},
      {"copy keeps what the share set, the other user", "[base]\ncomment = b\nwrite list = bob\n[docs]\n"
       "comment = d\nwrite list = carol\ncopy = base\n", "bob", "docs", 0},
      {"copy of a share that has no list: an empty one",
       "[a]\ncomment = a\n[global]\nwrite list = bob\n[b]\ncomment = b\ncopy = a\n", "bob", "b", 0},
      {"a later copy replaces an earlier one",
       "[a]\ncomment = a\ninvalid users = bob\n[b]\ncomment = b\n[s]\ncomment = s\nwrite list = bob\ncopy = b\n"
       "copy = a\n", "bob", "s", 0},
      {"a later copy empties what an earlier one gave",
       "[b]\ncomment = b\nwrite list = bob\n[a]\ncomment = a\n[s]\ncomment = s\ncopy = b\ncopy = a\n", "bob", "s", 0},
      {"copy of [global] is none", "[s]\ncomment = s\n[global]\nwrite list = bob\n[s]\ncopy = global\n", "bob", "s",
       0},
      {"lines before the first header are [global]'s", "", "bob", "docs", 0},
      {"[globals] is [global]", "[globals]\ninvalid users = bob\n[docs]\ncomment = d\nwrite list = bob\n", "bob",
       "docs", 0},
      {"blanks are not dropped from section names",
       "[mydocs]\ncomment = a\nwrite list = bob\n[my docs]\ncomment = b\n", "bob", "my docs", 0},
      {"blanks in the section name",
       "[my docs]\ncomment = a\nwrite list = carol\n[my  docs]\ncomment = b\ninvalid users = carol\n", "carol",
       "my docs", 0},
  };
  for (const Row &row : rows) {
    const std::string body = *row.body ? row.body : "invalid users = bob\n[docs]\ncomment = d\nwrite list = bob\n";
    write(kSmbConf, (*row.body ? "[global]\nworkgroup = WORKGROUP\n" : "") + body);
    EXPECT_EQ(Get_NAS_User_Security_For_Share(row.user, row.share), row.level) << row.what;
  }
}

// Samba keeps the blanks just inside a header's brackets ("[ docs ]" is a
// share no client reaches as "docs") and takes any name that is "global"
// or "globals" once case and blanks are set aside for [global], which is
// no share. Each row checked with testparm and a real smbd.
TEST_F(ShareAccess, SectionNamesAsSambaNamesThem) {
  struct Row {
    const char *what, *body, *user, *share;
    int level;
  };
  const Row rows[] = {
      {"blanks inside the brackets", "[ docs ]\ncomment = d\nwrite list = bob\n", "bob", "docs", 0},
      {"a padded section is another share",
       "[docs]\ncomment = d\nwrite list = bob\n[ docs ]\ncomment = e\ninvalid users = bob\n", "bob", "docs", 2},
      {"a blank before the bracket", "  [docs]\ncomment = d\nwrite list = bob\n", "bob", "docs", 2},
      {"[glo bal] is [global]", "[glo bal]\ninvalid users = bob\n[docs]\ncomment = d\nwrite list = bob\n", "bob",
       "docs", 0},
      {"[G L O B A L S] is [global]", "[G L O B A L S]\ninvalid users = bob\n[docs]\ncomment = d\nwrite list = bob\n",
       "bob", "docs", 0},
      {"[global] is no share", "[global]\nwrite list = bob\n", "bob", "global", 0},
      {"[globals] is no share", "[globals]\nwrite list = bob\n", "bob", "globals", 0},
  };
  for (const Row &row : rows) {
    write(kSmbConf, std::string("[global]\nworkgroup = WORKGROUP\n") + row.body);
    EXPECT_EQ(Get_NAS_User_Security_For_Share(row.user, row.share), row.level) << row.what;
  }
}

// "include = FILE" reads FILE in place of its line, as Samba does: the
// lines after the include line belong to the section FILE ends in. A
// change of the included file alone is seen by the next lookup.
TEST_F(ShareAccess, IncludedFilesAreReadInPlace) {
  const char kIncluded[] = "/etc/config/smb.extra.conf";
  write(kIncluded, "invalid users = bob\n");
  write(kSmbConf, std::string("[global]\nworkgroup = W\n[docs]\ncomment = d\nwrite list = bob,carol\ninclude = ") +
                      kIncluded + "\n");
  // Both files settled long ago, so that what is read is kept, and only
  // the included file's own stamp can tell of its change.
  for (const char *file : {kSmbConf, kIncluded}) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host(file).c_str(), times, 0), 0) << file;
  }
  // Setting the times was a change too (of the change time): let it settle.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "docs"), 0);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("carol", "docs"), 2);
  ASSERT_TRUE(nas::frame::write_file_atomically(host(kIncluded), "invalid users = carol\n").is_ok());
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "docs"), 2);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("carol", "docs"), 0);

  // The included file ends in [b]: the write list after the include line is b's.
  write(kIncluded, "read list = bob\n[b]\ncomment = b\n");
  write(kSmbConf, std::string("[global]\nworkgroup = W\n[a]\ncomment = a\ninclude = ") + kIncluded +
                      "\nwrite list = carol\n");
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "a"), 1);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("carol", "a"), 0);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("carol", "b"), 2);

  // Many shares including one file: each reads it (the file once).
  std::string many = "[global]\nworkgroup = W\n";
  for (int i = 0; i < 1500; ++i)
    many += "[s" + std::to_string(i) + "]\ncomment = c\nwrite list = bob\ninclude = " + kIncluded + "\n";
  write(kIncluded, "invalid users = bob\n");
  write(kSmbConf, many);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "s1499"), 0);

  // A folder includes nothing, and the lines after it count, as in Samba
  // (testparm and smbd read on past it).
  ASSERT_EQ(::mkdir(host("/etc/config/a-folder.conf").c_str(), 0755), 0);
  write(kSmbConf, "[docs]\ncomment = d\ninclude = /etc/config/a-folder.conf\nwrite list = bob\n");
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "docs"), 2);

  // An included file that is there but cannot be read fails the lookup:
  // leaving it out could leave out a deny.
  ASSERT_EQ(::mkfifo(host("/etc/config/not-a-file.conf").c_str(), 0644), 0);
  write(kSmbConf, "[docs]\ncomment = d\nwrite list = bob\ninclude = /etc/config/not-a-file.conf\n");
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "docs"), 0);
  uid_t *uids = nullptr;
  gid_t *gids = nullptr;
  int nu = -5, ng = -5;
  EXPECT_LT(Get_NAS_ID_List_For_Share_Ex("docs", 'w', &uids, &nu, &gids, &ng), 0);
  EXPECT_EQ(nu, -5);

  // Twelve files deep: the last one's deny still counts.
  for (int i = 1; i <= 12; ++i) {
    const std::string next = i < 12 ? "include = /etc/config/chain" + std::to_string(i + 1) + ".conf\n"
                                    : "invalid users = bob\n";
    write("/etc/config/chain" + std::to_string(i) + ".conf", next);
  }
  write(kSmbConf, "[docs]\ncomment = d\nwrite list = bob\ninclude = /etc/config/chain1.conf\n");
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "docs"), 0);

  // A file that includes itself (ten times over: read once, not 10^100
  // times), a per-client name, a relative name and a missing file end the
  // reading of that line only.
  std::string self_including = "write list = alice\n";
  for (int i = 0; i < 10; ++i) self_including += std::string("include = ") + kIncluded + "\n";
  write(kIncluded, self_including);
  write(kSmbConf, std::string("[docs]\ncomment = d\ninclude = /etc/config/%m.conf\ninclude = /no/such.conf\n"
                              "include = etc/config/smb.extra.conf\nread list = bob\ninclude = ") +
                      kIncluded + "\n");
  EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "docs"), 2);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("bob", "docs"), 1);
}

// File systems stamp a change with a coarse clock: a second rewrite of the
// same size in the same tick, in place or through a temporary that takes
// the inode number of a file renamed away, leaves device, inode, size and
// modification time as they were. What was read from a file whose last
// change is that recent is not kept. (A modification time ahead of the
// clock stands for "this tick" whatever the machine's speed.)
TEST_F(ShareAccess, RewriteInTheTickOfTheLastChangeIsSeen) {
  struct Row {
    const char *what, *file, *from, *to, *user, *share;
    int before, after;
  };
  const Row rows[] = {
      {"smb.conf", kSmbConf, "write list = \"alice\"", "write list = \"carol\"", "alice", "media", 2, 1},
      {"group file", "/etc/group", "staff:x:101:bob", "staff:x:101:dan", "bob", "docs", 1, 0},
  };
  for (const Row &row : rows) {
    struct timespec now {};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec + 5, now.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host(row.file).c_str(), times, 0), 0) << row.what;
    EXPECT_EQ(Get_NAS_User_Security_For_Share(row.user, row.share), row.before) << row.what;
    std::string text = read(row.file);
    const auto at = text.find(row.from);
    ASSERT_NE(at, std::string::npos) << row.what;
    text.replace(at, std::strlen(row.from), row.to);
    {
      FILE *f = std::fopen(host(row.file).c_str(), "r+");
      ASSERT_NE(f, nullptr) << row.what;
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, host(row.file).c_str(), times, 0), 0) << row.what;
    EXPECT_EQ(Get_NAS_User_Security_For_Share(row.user, row.share), row.after) << row.what;
  }
}

// The system root's lookup resolves list entries from the account files it
// parsed once and asks the account service only for names they lack. The
// parsed files here give alice (twice, spelt in two cases) and staff other
// IDs than the sandbox's, so that each answer shows where it came from.
TEST_F(ShareAccess, SystemLookupTakesListEntriesFromTheFilesFirst) {
  write("/etc/parsed_passwd", "alice:x:700:100::/:/bin/sh\nALICE:x:701:100::/:/bin/sh\n");
  write("/etc/parsed_group", "staff:x:201:bob\n");
  auto tables = nas::shares::AccountTables::load(host("/etc/parsed_passwd"), host("/etc/parsed_group"));
  ASSERT_TRUE(tables);
  const nas::shares::SystemAccounts with_files(std::move(*tables));
  const nas::shares::SystemAccounts without_files(nullptr);
  const struct {
    const char *name;
    std::vector<uid_t> from_files;    // the parsed file, else the service
    std::vector<uid_t> from_service;  // the sandbox's accounts
  } users[] = {{"alice", {700, 701}, {500}}, {"BOB", {501}, {501}}, {"carol", {502}, {502}}, {"nosuch", {}, {}}};
  for (const auto &u : users) {
    EXPECT_EQ(with_files.entry_uids(u.name), u.from_files) << u.name;
    EXPECT_EQ(without_files.entry_uids(u.name), u.from_service) << u.name;
  }
  const struct {
    const char *name;
    std::optional<gid_t> from_files;
    std::optional<gid_t> from_service;
  } groups[] = {{"staff", 201, 101}, {"everyone", 100, 100}, {"nosuch", std::nullopt, std::nullopt}};
  for (const auto &g : groups) {
    EXPECT_EQ(with_files.entry_gid(g.name), g.from_files) << g.name;
    EXPECT_EQ(without_files.entry_gid(g.name), g.from_service) << g.name;
  }
}

// Accounts for the SID and "%" rows: dave's primary group is staff, erin's
// (777) has no name, alice alone is in galice.
constexpr char kSessionPasswd[] =
    "alice:x:500:100::/:/bin/sh\n"
    "bob:x:501:100::/:/bin/sh\n"
    "dave:x:503:101::/:/bin/sh\n"
    "erin:x:504:777::/:/bin/sh\n";
constexpr char kSessionGroup[] =
    "everyone:x:100:alice,bob,dave,erin\n"
    "staff:x:101:bob\n"
    "galice:x:102:alice\n";

// Each entry once in "invalid users" and once alone in "write list", for
// two users, each covered or not; each form checked with a real smbd.
TEST_F(ShareAccess, SidAndSessionEntriesReadAsSmbdReadsThem) {
  write("/etc/passwd", kSessionPasswd);
  write("/etc/group", kSessionGroup);
  struct Row {
    const char *what, *entry;
    struct {
      const char *name;
      bool covered;
    } users[2];
  };
  const Row rows[] = {
      {"unix user SID", "S-1-22-1-501", {{"bob", true}, {"alice", false}}},
      {"lower-case s, leading zero", "s-1-22-1-0501", {{"bob", true}, {"alice", false}}},
      {"unix group SID, a member", "S-1-22-2-101", {{"bob", true}, {"alice", false}}},
      {"unix group SID, the primary group", "S-1-22-2-101", {{"dave", true}, {"erin", false}}},
      {"Everyone", "S-1-1-0", {{"alice", true}, {"erin", true}}},
      {"Authenticated Users", "S-1-5-11", {{"bob", true}, {"dave", true}}},
      {"a part past 32 bits is a name", "S-1-22-1-4294967797", {{"bob", false}, {"alice", false}}},
      {"a sign is no digit", "S-1-22-1-+501", {{"bob", false}, {"alice", false}}},
      {"an extra part", "S-1-22-1-501-5", {{"bob", false}, {"alice", false}}},
      {"the ID -1 is no every-user entry", "S-1-22-1-4294967295", {{"alice", false}, {"bob", false}}},
      {"a domain SID", "S-1-5-21-1-2-3-501", {{"bob", false}, {"alice", false}}},
      {"a SID after a group mark", "@S-1-22-2-101", {{"bob", false}, {"dave", false}}},
      {"%U is the session's user", "%U", {{"alice", true}, {"bob", true}}},
      {"%U inside a group name", "@g%U", {{"alice", true}, {"bob", false}}},
      {"@%G is the primary group", "@%G", {{"dave", true}, {"erin", false}}},
      {"%S is the share", "%S", {{"alice", true}, {"bob", false}}},
      {"%u is empty when smbd checks", "%u", {{"alice", false}, {"bob", false}}},
      {"%g is empty when smbd checks", "@%g", {{"dave", false}, {"erin", false}}},
      {"a client sequence", "%m", {{"alice", false}, {"bob", false}}},
      {"%U beside a client sequence", "%U%m", {{"alice", false}, {"bob", false}}},
      {"a lone %", "alice%", {{"alice", false}, {"bob", false}}},
  };
  // A section spelt "Alice", looked up as "alice": %S is the header's name.
  const auto body = [](const std::string &lists) {
    return "[global]\nworkgroup = WORKGROUP\n[Alice]\ncomment = t\n" + lists;
  };
  // Each file is let settle before the first lookup, so that the second
  // user is answered from what the first lookup kept.
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
  for (const Row &row : rows) {
    const std::string entry = row.entry;
    write(kSmbConf, body("write list = alice bob dave erin\ninvalid users = " + entry + "\n"));
    settle();
    for (const auto &user : row.users)
      for (int every_user : {0, 1})
        EXPECT_EQ(Get_NAS_User_Security_For_Share_Ex2(user.name, "alice", every_user), user.covered ? 0 : 2)
            << row.what << ": deny " << user.name << ", every-user flag " << every_user;
    write(kSmbConf, body("write list = " + entry + "\n"));
    settle();
    for (const auto &user : row.users)
      for (int every_user : {0, 1})
        EXPECT_EQ(Get_NAS_User_Security_For_Share_Ex2(user.name, "alice", every_user), user.covered ? 2 : 0)
            << row.what << ": write " << user.name << ", every-user flag " << every_user;
  }
}

// Found_NAS_Security_For_Share reads "%U" and "%G" for the account of the
// ID it is given; the ID list leaves them out.
TEST_F(ShareAccess, SidAndSessionEntriesInIdLists) {
  write("/etc/passwd", kSessionPasswd);
  write("/etc/group", kSessionGroup);
  write(kSmbConf,
        "[docs]\ncomment = d\nread list = S-1-22-1-501 %U S-1-22-2-101 @%G S-1-5-21-1-2-3-4 S-1-22-1-+5 %m "
        "S-1-1-0 dave\nwrite list = %U\ninvalid users = @%G\n");
  uid_t *uids = nullptr;
  gid_t *gids = nullptr;
  int nu = -5, ng = -5;
  ASSERT_EQ(Get_NAS_ID_List_For_Share_Ex("docs", 'r', &uids, &nu, &gids, &ng), NAS_OK);
  EXPECT_EQ(std::vector<uid_t>(uids, uids + nu), (std::vector<uid_t>{501, NAS_EVERY_USER_ID, 503}));
  EXPECT_EQ(std::vector<gid_t>(gids, gids + ng), (std::vector<gid_t>{101}));
  std::free(uids);
  std::free(gids);
  struct Row {
    const char *what;
    char kind;
    uid_t uid;
    std::vector<gid_t> gids;
    int found;
  };
  const Row rows[] = {
      {"%U: the account of the ID", 'w', 504, {7}, 1},
      {"%U: no account of that ID", 'w', 999, {7}, 0},
      {"@%G: the primary group among the groups", 'i', 503, {101}, 1},
      {"@%G: the primary group not among them", 'i', 503, {7}, 0},
      {"@%G: a primary group without a name", 'i', 504, {777}, 0},
      {"Everyone without the every-user flag", 'r', 999, {7}, 1},
  };
  for (const Row &row : rows)
    EXPECT_EQ(Found_NAS_Security_For_Share("docs", row.kind, row.uid, row.gids.data(),
                                           static_cast<int>(row.gids.size()), 0),
              row.found)
        << row.what;
}

// Two accounts whose names differ only in case: a list entry names both,
// and covers both, whichever of them is spelt as the entry is.
TEST_F(ShareAccess, EntryCoversEveryAccountItNamesWithoutCase) {
  write("/etc/passwd",
        "carol:x:502:100::/:/bin/sh\n"
        "Carol:x:600:101::/:/bin/sh\n");
  write("/etc/group", "everyone:x:100:carol,Carol\nstaff:x:101:\n");
  write(kSmbConf,
        "[read]\ncomment = r\nread list = Carol\n"
        "[deny]\ncomment = d\ninvalid users = Carol\nwrite list = @everyone\n");
  struct Row {
    const char *user, *share;
    int level;
  };
  const Row rows[] = {
      {"Carol", "read", 1}, {"carol", "read", 1},  // the entry's own spelling, and the first account
      {"Carol", "deny", 0}, {"carol", "deny", 0},
  };
  for (const Row &row : rows)
    EXPECT_EQ(Get_NAS_User_Security_For_Share(row.user, row.share), row.level) << row.user << "@" << row.share;
  uid_t *uids = nullptr;
  gid_t *gids = nullptr;
  int nu = -5, ng = -5;
  ASSERT_EQ(Get_NAS_ID_List_For_Share_Ex("read", 'r', &uids, &nu, &gids, &ng), NAS_OK);
  EXPECT_EQ(std::vector<uid_t>(uids, uids + nu), (std::vector<uid_t>{502, 600}));
  EXPECT_EQ(ng, 0);
  std::free(uids);
  std::free(gids);
  const gid_t other[] = {7};
  EXPECT_EQ(Found_NAS_Security_For_Share("deny", 'i', 600, other, 1, 0), 1);
}

// A thread that holds smb.conf's lock must get its answer while another
// thread's lookup waits for that lock: the lookup's cache is not held
// across the read of the file.
TEST_F(ShareAccess, LookupOfTheLockHolderDoesNotWaitOnAnotherLookup) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(10);  // a deadlock ends the child with SIGALRM
    const int handle = Ini_Conf_Write_Lock_File("/etc/config/smb.conf");
    if (handle <= 0) ::_exit(2);
    // The other thread finds the cache stale (first call) and waits for the lock.
    std::thread other([] { (void)Get_NAS_User_Security_For_Share("alice", "media"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int level = Get_NAS_User_Security_For_Share("alice", "media");
    (void)Ini_Conf_Unlock_File(handle);
    other.join();
    ::_exit(level == 2 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) + " (deadlock)"
                              : "exit " + std::to_string(WEXITSTATUS(status)));
}

}  // namespace

// smbd reads a list entry whole, however long: an entry cut to some
// capacity would name another account, which the deny or the grant would
// then reach instead of the one named.
TEST_F(ShareAccess, LongEntriesNameTheirOwnAccounts) {
  const std::string group(260, 'g');  // "@" and this: 261 bytes, what a cut of the longer entry left
  const std::string user(270, 'u');
  write("/etc/passwd",
        "alice:x:500:100::/:/bin/sh\nbob:x:501:100::/:/bin/sh\n" + user + ":x:503:100::/:/bin/sh\n" +
            user.substr(0, 261) + ":x:504:100::/:/bin/sh\n");
  write("/etc/group", "everyone:x:100:alice,bob\n" + group + ":x:200:alice\n" + group + "x:x:201:bob\n");
  write(kSmbConf, "[long]\ncomment = l\nread list = @everyone\nwrite list = @\"" + group + "x\"\n"
                  "invalid users = \"" + user + "\"\n");
  struct Row {
    std::string user;
    int level;
  };
  const Row rows[] = {
      {"bob", 2},                  // in the group the write list names
      {"alice", 1},                // only in the group whose name begins the longer one
      {user, 0},                   // denied by name
      {user.substr(0, 261), 1},    // not the user denied
  };
  for (const Row &row : rows)
    EXPECT_EQ(Get_NAS_User_Security_For_Share(row.user.c_str(), "long"), row.level) << row.user.substr(0, 8) << " "
                                                                                    << row.user.size();
  uid_t *uids = nullptr;
  gid_t *gids = nullptr;
  int nu = -5, ng = -5;
  ASSERT_EQ(Get_NAS_ID_List_For_Share_Ex("long", 'w', &uids, &nu, &gids, &ng), NAS_OK);
  EXPECT_EQ(std::vector<gid_t>(gids, gids + ng), std::vector<gid_t>{201});
  std::free(uids);
  std::free(gids);
}
