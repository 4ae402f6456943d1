// Names the local files lack: the domain's cached lists, their refresh
// through wbinfo, and the LDAP directory's lists.
#include <kelvix/accounts.h>
#include <kelvix/result.h>
#include <kelvix_platform/directory.h>

#include <dirent.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "frame/paths.h"
#include "tests/support/sandbox_test.h"
#include "tools/sandbox/sandbox.h"

namespace {

using nas::paths::kDomainGroupCache;
using nas::paths::kDomainUserCache;

// The text a cache file must hold for `names`: one name a line, the last one ended by a newline
// too, and nothing at all for no names.
std::string joined_lines(const std::vector<std::string> &names) {
  std::string text;
  for (const std::string &n : names) text += n + "\n";
  return text;
}

// A sandbox whose domain caches are filled by hand, so that lookups can be tested without asking
// wbinfo.
class Directory : public nas::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // ALICE is also a local user, spelled alice, so the spelling that comes back tells which list
    // answered. The CR and the empty lines must not disturb the names around them.
    write(kDomainUserCache, "Dave\r\nerin.lee\nALICE\n\n");
    write(kDomainGroupCache, "Domain Users\nSales\n");
  }
  // The names in the sandbox's /tmp, as a set because readdir promises no order. It is empty when
  // the folder cannot be opened.
  std::set<std::string> tmp_entries() const {
    std::set<std::string> names;
    if (DIR *d = ::opendir(host("/tmp").c_str())) {
      while (const dirent *e = ::readdir(d)) names.insert(e->d_name);
      ::closedir(d);
    }
    return names;
  }
};

struct ExactRow {
  const char *what;
  // One of the Get_Exact functions, which write the stored spelling over the asked name in the
  // caller's buffer.
  int (*settle)(char *);
  const char *asked;
  int code;
  const char *result;  // the buffer afterwards
};

void expect_rows(const std::vector<ExactRow> &rows) {
  for (const ExactRow &row : rows) {
    // The function writes into its argument, so it gets a copy and not the row's literal. The
    // asked length is room enough, as a match differs from the name only in case. When nothing is
    // found the buffer must still hold the asked text.
    std::string buf = row.asked;
    EXPECT_EQ(row.settle(buf.data()), row.code) << row.what;
    EXPECT_EQ(buf, row.result) << row.what;
  }
}

TEST_F(Directory, DomainNamesBackTheLocalFiles) {
  // The system lookups try the local files before the domain list: "Alice" becomes alice there,
  // but ALICE when the domain list is asked alone. That list in turn does not know bob, who is
  // only local.
  expect_rows({
      {"domain user", Get_Exact_System_User_Name, "DAVE", NAS_OK, "Dave"},
      {"domain user after an empty line", Get_Exact_NAS_User_Name, "Erin.Lee", NAS_OK, "erin.lee"},
      {"local spelling wins", Get_Exact_System_User_Name, "Alice", NAS_OK, "alice"},
      {"nobody knows", Get_Exact_System_User_Name, "frank", NAS_ERR_NO_USER, "frank"},
      {"domain group", Get_Exact_System_Group_Name, "domain users", NAS_OK, "Domain Users"},
      {"unknown group", Get_Exact_System_Group_Name, "Marketing", NAS_ERR_NO_USER, "Marketing"},
      {"domain list alone", Get_Exact_Domain_User_Name, "alice", NAS_OK, "ALICE"},
      {"domain list lacks local", Get_Exact_Domain_User_Name, "bob", NAS_ERR_NO_USER, "bob"},
      {"domain group list", Get_Exact_Domain_Group_Name, "SALES", NAS_OK, "Sales"},
      {"a user is no group", Get_Exact_Domain_Group_Name, "Dave", NAS_ERR_NO_USER, "Dave"},
  });
  // Without LDAP a domain name counts as a system user or group, though not as a local one.
  EXPECT_EQ(Is_System_User("dave"), 1);
  EXPECT_EQ(Is_System_Local_User("dave"), 0);
  EXPECT_EQ(Is_System_User("frank"), 0);
  EXPECT_EQ(Is_System_Group("SALES"), 1);
  EXPECT_EQ(Is_System_Local_Group("SALES"), 0);
  // A domain user without a passwd entry has no type and no id here.
  EXPECT_EQ(NAS_Get_User_Type("dave"), NAS_USER_TYPE_UNKNOWN);
  EXPECT_EQ(Get_System_User_ID("dave"), NAS_ERR_NO_ID);
  EXPECT_EQ(NAS_Get_Group_Type("sales"), 1);
}

TEST_F(Directory, AnUnreadableCacheIsAFailureOfItsOwnButJustUnknownToTheExactLookup) {
  // A folder in place of the cache can be opened but not read, which gives a read error that does
  // not depend on file permissions. The file has to go first, since mkdir fails on a path that
  // exists.
  ASSERT_EQ(::unlink(host(kDomainUserCache).c_str()), 0);
  ASSERT_EQ(::mkdir(host(kDomainUserCache).c_str(), 0755), 0);
  expect_rows({
      {"domain list", Get_Exact_Domain_User_Name, "Dave", NAS_ERR_FAIL, "Dave"},
      {"exact lookup", Get_Exact_System_User_Name, "Dave", NAS_ERR_NO_USER, "Dave"},
      {"local still found", Get_Exact_System_User_Name, "BOB", NAS_OK, "bob"},
  });
  EXPECT_EQ(Is_System_User("Dave"), 0);
}

TEST_F(Directory, RefreshFillsBothCachesFromWbinfo) {
  // Taken before the refresh, so that the comparison afterwards finds any temporary file left
  // behind.
  const std::set<std::string> tmp_before = tmp_entries();
  // No count can be -5, so the checks below show that both were really set.
  int users = -5, groups = -5;
  ASSERT_EQ(Refresh_Domain_Name_Cache(&users, &groups), NAS_OK);
  EXPECT_EQ(users, static_cast<int>(nas::sandbox::domain_users().size()));
  EXPECT_EQ(groups, static_cast<int>(nas::sandbox::domain_groups().size()));
  EXPECT_EQ(read(kDomainUserCache), joined_lines(nas::sandbox::domain_users()));
  EXPECT_EQ(read(kDomainGroupCache), joined_lines(nas::sandbox::domain_groups()));
  // Exactly two calls, users before groups, and no further tool run.
  EXPECT_EQ(tool_calls(), (std::vector<std::vector<std::string>>{{"/usr/bin/wbinfo", "-u"},
                                                                  {"/usr/bin/wbinfo", "-g"}}));
  EXPECT_EQ(tmp_entries(), tmp_before) << "the collected output is removed";
  // The old cache's names are gone, the new ones found.
  expect_rows({
      {"refreshed user", Get_Exact_System_User_Name, "administrator", NAS_OK, "Administrator"},
      {"dropped user", Get_Exact_Domain_User_Name, "alice", NAS_ERR_NO_USER, "alice"},
      {"refreshed group", Get_Exact_System_Group_Name, "DOMAIN ADMINS", NAS_OK, "Domain Admins"},
  });
  // Both counts are optional.
  EXPECT_EQ(Refresh_Domain_Name_Cache(nullptr, nullptr), NAS_OK);
}

TEST_F(Directory, RefreshNormalisesWhatWbinfoPrints) {
  // The backslashes are doubled so that the shell's printf, not the C++ compiler, turns them into
  // line ends. The script ignores its argument and prints the same text for users and groups.
  write(nas::paths::kWbinfo, "#!/bin/sh\nprintf 'one\\r\\n\\n two\\nthree'\n", 0755);
  ASSERT_EQ(Refresh_Domain_Name_Cache(nullptr, nullptr), NAS_OK);
  // The CR and the empty line are gone and the last name has its newline, but the blank before
  // "two" is kept as part of the name.
  EXPECT_EQ(read(kDomainUserCache), "one\n two\nthree\n");
}

// The refresh is all or nothing. Whichever step fails, both caches and both counts must stay as
// they were, so the user list may not be put in place before the group list is known to be good.
TEST_F(Directory, AFailedQueryLeavesBothCachesAsTheyWere) {
  const std::string old_users = read(kDomainUserCache);
  const std::string old_groups = read(kDomainGroupCache);
  struct Row {
    const char *what;
    const char *script;      // null: no wbinfo at all
    const char *group_link;  // non-null: the group cache is a link to this
  };
  // Prints "new-u" or "new-g", so both queries succeed and only the saving can fail.
  const char *const both_succeed = "#!/bin/sh\necho new$1\n";
  // The first two rows let one query succeed and the other exit with 1. In "killed" the script
  // ends by a signal and so has no exit code at all. Each row with a script writes the tool anew,
  // and the row that removes it comes last.
  const Row rows[] = {
      {"groups fail", "#!/bin/sh\n[ \"$1\" = -u ] && echo newuser && exit 0\nexit 1\n", nullptr},
      {"users fail", "#!/bin/sh\n[ \"$1\" = -g ] && echo newgroup && exit 0\nexit 1\n", nullptr},
      {"killed", "#!/bin/sh\nkill -9 $$\n", nullptr},
      // The group cache's temporary cannot be made in a folder that is missing.
      {"unwritable group cache", both_succeed, "/no/such/folder/groups"},
      {"no wbinfo", nullptr, nullptr},
  };
  for (const Row &row : rows) {
    if (row.script) {
      write(nas::paths::kWbinfo, row.script, 0755);
    } else {
      ASSERT_EQ(::unlink(host(nas::paths::kWbinfo).c_str()), 0);
    }
    const std::string group_cache = host(kDomainGroupCache);
    if (row.group_link) {
      ASSERT_EQ(::unlink(group_cache.c_str()), 0) << row.what;
      ASSERT_EQ(::symlink(row.group_link, group_cache.c_str()), 0) << row.what;
    }
    int users = -5, groups = -5;
    EXPECT_EQ(Refresh_Domain_Name_Cache(&users, &groups), NAS_ERR_FAIL) << row.what;
    EXPECT_EQ(users, -5) << row.what;
    EXPECT_EQ(groups, -5) << row.what;
    if (row.group_link) {
      // readlink does not end its result with a NUL. The zeroed array, read into with one byte to
      // spare, provides it for the string comparison.
      char target[256] = {};
      EXPECT_EQ(::readlink(group_cache.c_str(), target, sizeof target - 1),
                static_cast<ssize_t>(std::string(row.group_link).size()))
          << row.what;
      // The failed refresh must leave the link itself alone, neither pointing elsewhere nor
      // replaced by a plain file. For this row that is the proof that the group cache was not
      // touched.
      EXPECT_STREQ(target, row.group_link) << row.what;
      ASSERT_EQ(::unlink(group_cache.c_str()), 0) << row.what;
      // Puts the old list back as a plain file, so that the next row starts from the same state.
      write(kDomainGroupCache, old_groups);
    }
    EXPECT_EQ(read(kDomainUserCache), old_users) << row.what;
    EXPECT_EQ(read(kDomainGroupCache), old_groups) << row.what;
  }
}

TEST_F(Directory, RefreshCreatesTheCacheFolder) {
  ASSERT_EQ(::unlink(host(kDomainUserCache).c_str()), 0);
  ASSERT_EQ(::unlink(host(kDomainGroupCache).c_str()), 0);
  // rmdir removes only an empty folder, so both caches are deleted before it.
  ASSERT_EQ(::rmdir(host(nas::paths::kAccountCacheDir).c_str()), 0);
  ASSERT_EQ(Refresh_Domain_Name_Cache(nullptr, nullptr), NAS_OK);
  EXPECT_EQ(read(kDomainGroupCache), joined_lines(nas::sandbox::domain_groups()));
}

TEST_F(Directory, LdapListsCorrectInPlace) {
  write(nas::paths::kLdapUserCache, "Grace\n");
  write(nas::paths::kLdapGroupCache, "Engineers\n");
  std::string user = "GRACE";
  // The LDAP lookups answer 1 for found and 0 for not found, unlike the domain lookups, which
  // return NAS_OK or an error code.
  EXPECT_EQ(Get_Exact_LDAP_User_Name(user.data()), 1);
  EXPECT_EQ(user, "Grace");
  std::string group = "engineers";
  EXPECT_EQ(Get_Exact_LDAP_Group_Name(group.data()), 1);
  EXPECT_EQ(group, "Engineers");
  std::string other = "Dave";
  EXPECT_EQ(Get_Exact_LDAP_User_Name(other.data()), 0);
  EXPECT_EQ(other, "Dave");
  std::string empty;
  // The buffer of an empty string is just its terminator. It is a valid argument and simply
  // matches nothing, as does the null pointer below.
  EXPECT_EQ(Get_Exact_LDAP_User_Name(empty.data()), 0);
  EXPECT_EQ(Get_Exact_LDAP_Group_Name(nullptr), 0);
}

TEST_F(Directory, LdapSwitchInKelvixConf) {
  struct Row {
    const char *what;
    const char *conf;  // null: no Kelvix.conf
    int enabled;
  };
  // TRUE, 1 and on switch LDAP on, and only under [LDAP]. An unknown word, a missing section and a
  // missing file all count as off rather than as errors.
  const Row rows[] = {
      {"TRUE", "[System]\nServer Name = X\n[LDAP]\nEnable = TRUE\n", 1},
      {"1", "[LDAP]\nEnable = 1\n", 1},
      {"on", "[LDAP]\nEnable = on\n", 1},
      {"FALSE", "[LDAP]\nEnable = FALSE\n", 0},
      {"not a switch", "[LDAP]\nEnable = maybe\n", 0},
      {"other section", "[System]\nEnable = TRUE\n", 0},
      {"no section", "[System]\nServer Name = X\n", 0},
      {"no file", nullptr, 0},
  };
  for (const Row &row : rows) {
    if (row.conf) {
      write(nas::paths::kSystemConf, row.conf);
    } else {
      ASSERT_EQ(::unlink(host(nas::paths::kSystemConf).c_str()), 0);
    }
    EXPECT_EQ(Is_LDAP_Enable(), row.enabled) << row.what;
  }
}

// The domain caches of the base fixture stay in place, so three sources are present at once: local
// files, LDAP directory and domain.
class WithLdap : public Directory {
 protected:
  void SetUp() override {
    Directory::SetUp();
    write(nas::paths::kSystemConf, "[System]\nServer Name = KELVIX-NAS\n[LDAP]\nEnable = TRUE\n");
    write(nas::paths::kLdapUserCache, "Grace\nalice\n");
    write(nas::paths::kLdapGroupCache, "Engineers\n");
  }
};

TEST_F(WithLdap, TheDirectoryThenTheDomainAndUnknownNamesAreUnknown) {
  ASSERT_EQ(Is_LDAP_Enable(), 1);
  // All three sources are searched here. ALICE comes back as alice and not in the domain's
  // spelling, and dave is found although the directory lacks him.
  expect_rows({
      {"directory user", Get_Exact_System_User_Name, "GRACE", NAS_OK, "Grace"},
      {"domain user", Get_Exact_System_User_Name, "dave", NAS_OK, "Dave"},
      {"local first", Get_Exact_System_User_Name, "ALICE", NAS_OK, "alice"},
      {"unknown user", Get_Exact_System_User_Name, "frank", NAS_ERR_NO_USER, "frank"},
      {"directory group", Get_Exact_System_Group_Name, "ENGINEERS", NAS_OK, "Engineers"},
      {"domain group", Get_Exact_System_Group_Name, "sales", NAS_OK, "Sales"},
      {"unknown group", Get_Exact_System_Group_Name, "Marketing", NAS_ERR_NO_USER, "Marketing"},
  });
  // The unknown user has no id either, as the group has none.
  EXPECT_EQ(Get_System_User_ID("frank"), NAS_ERR_NO_ID);
}

// With LDAP on, these yes-or-no questions are narrower than the exact lookups: dave is no system
// user here, while Get_Exact_System_User_Name still finds him in the test above.
TEST_F(WithLdap, SystemAccountsAreLocalOrInTheDirectory) {
  struct Row {
    const char *name;
    int user, group;
  };
  const Row rows[] = {
      {"grace", 1, 0}, {"Engineers", 0, 1}, {"bob", 1, 0}, {"staff", 0, 1},
      {"dave", 0, 0},  // only the domain knows it: with LDAP the domain is not asked
      {"Sales", 0, 0},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Is_System_User(row.name), row.user) << row.name;
    EXPECT_EQ(Is_System_Group(row.name), row.group) << row.name;
  }
}

}  // namespace
