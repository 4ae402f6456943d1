// Real peer: the C library's own reader (getent through NSS "files"), run
// in a private mount namespace where the sandbox's account files are bound
// over /etc/passwd and /etc/group, agrees with our lookups on which lines
// are accounts, their ids and their exact names.
#include <kelvix/accounts.h>
#include <kelvix/result.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "frame/quoting.h"
#include "tests/support/sandbox_test.h"

namespace {

struct Account {
  std::uint32_t id = 0;
  std::uint32_t gid = 0;  // users only
  std::string members;    // groups only
};

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

std::vector<std::string> fields(const std::string &line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ':')) out.push_back(field);
  if (!line.empty() && line.back() == ':') out.emplace_back();
  return out;
}

bool run(const std::string &command, std::string &output) {
  std::FILE *p = ::popen(command.c_str(), "r");
  if (p == nullptr) return false;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  return ::pclose(p) == 0;
}

class Peer : public nas::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    std::string ignored;
    if (!run("unshare -m true 2>/dev/null", ignored)) GTEST_SKIP() << "unshare -m is not available";
    // No field here holds a colon: getent cannot print such an entry (it
    // says "error writing passwd entry" and leaves it out), so it would seem
    // to be no entry; account_file_test compares those with fgetpwent.
    write("/etc/passwd", read("/etc/passwd") +
                             "Frank.Miller:x:1001:100:Frank:/share/homes/frank:/bin/sh\n"
                             "lee:x:606:100\n"
                             "broken\n"
                             "dave:x:abc:100:::\n"
                             "hal:x:603:\n"
                             "#frank2:x:602:100:::/bin/sh\n"
                             "  ned:x:607:100:::/bin/sh\n"
                             "ivan:x:-5:100:::\n"
                             "dom:x:1002:300:pdc:/:/bin/sh\n");
    write("/etc/group", read("/etc/group") +
                            "Sales Team:x:300:Frank.Miller,bob\n"
                            "short:x:301\n"
                            "#extra:x:103:bob\n"
                            "  crew:x:104:bob, alice\n"
                            "badgid:x:z:\n");
  }

  // getent's view of the database `db`, less the entries it did not read
  // from the sandbox file (other NSS modules may add some).
  std::map<std::string, Account> getent(const std::string &db, const std::string &file) {
    const std::string logical = "/etc/" + file;
    const std::string script = "mount --bind \"$1\" " + logical + " && exec getent " + db;
    std::string out;
    EXPECT_TRUE(run("unshare -m sh -c " + nas::frame::single_quoted(script) + " sh " +
                        nas::frame::single_quoted(host(logical)),
                    out))
        << db;
    std::set<std::string> names_in_file;
    std::istringstream text(read(logical));
    for (std::string line; std::getline(text, line);) names_in_file.insert(std::string(nas::accounts::line_name(line)));
    std::map<std::string, Account> accounts;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const std::vector<std::string> f = fields(line);
      if (f.size() < 4 || names_in_file.count(f[0]) == 0) continue;
      Account a;
      a.id = static_cast<std::uint32_t>(std::stoul(f[2]));
      if (db == "passwd") a.gid = static_cast<std::uint32_t>(std::stoul(f[3]));
      else a.members = f[3];
      accounts.emplace(f[0], a);
    }
    return accounts;
  }

  // Our reader's entries of the same file.
  std::set<std::string> our_entries(const std::string &file, bool users) {
    std::set<std::string> names;
    std::istringstream text(read("/etc/" + file));
    for (std::string line; std::getline(text, line);) {
      if (users ? nas::accounts::parse_passwd_line(line).has_value()
                : nas::accounts::parse_group_line(line).has_value())
        names.insert(std::string(nas::accounts::line_name(line)));
    }
    return names;
  }
};

TEST_F(Peer, GetentAndOurLookupsAgreeOnUsers) {
  const std::map<std::string, Account> peer = getent("passwd", "passwd");
  std::set<std::string> peer_names;
  for (const auto &[name, a] : peer) peer_names.insert(name);
  EXPECT_EQ(our_entries("passwd", true), peer_names);
  ASSERT_GE(peer.size(), 8u);
  for (const auto &[name, a] : peer) {
    std::string asked = upper(name);
    EXPECT_EQ(Get_Exact_System_User_Name(asked.data()), NAS_OK) << name;
    EXPECT_EQ(asked, name);
    EXPECT_EQ(Get_System_User_ID(upper(name).c_str()), static_cast<int>(a.id)) << name;
    EXPECT_EQ(get_uid_by_name(name.c_str()), a.id) << name;
  }
}

TEST_F(Peer, GetentAndOurLookupsAgreeOnGroups) {
  const std::map<std::string, Account> peer = getent("group", "group");
  std::set<std::string> peer_names;
  for (const auto &[name, a] : peer) peer_names.insert(name);
  EXPECT_EQ(our_entries("group", false), peer_names);
  ASSERT_GE(peer.size(), 6u);
  for (const auto &[name, a] : peer) {
    std::string asked = upper(name);
    EXPECT_EQ(Get_Exact_System_Group_Name(asked.data()), NAS_OK) << name;
    EXPECT_EQ(asked, name);
    EXPECT_EQ(Get_System_Group_ID(name.c_str()), static_cast<int>(a.id)) << name;
    std::istringstream members(a.members);
    for (std::string m; std::getline(members, m, ',');)
      EXPECT_EQ(User_Belongs_To_Group(upper(m).c_str(), name.c_str()), 1) << name << " / " << m;
  }
}

}  // namespace
