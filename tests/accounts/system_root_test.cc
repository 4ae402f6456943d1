// On the machine's own root the system account database answers: only
// read here, and only for the account every Linux system has.
#include <kelvix/accounts.h>
#include <kelvix/result.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "accounts/system_db.h"

namespace {

class SystemRoot : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::unsetenv("KELVIX_NAS_ROOT"), 0); }
};

TEST_F(SystemRoot, RootIsFoundThroughTheSystemDatabase) {
  EXPECT_EQ(get_uid_by_name("root"), 0u);
  EXPECT_EQ(get_gid_by_name("root"), 0u);
  EXPECT_EQ(Get_System_User_ID("ROOT"), 0);
  EXPECT_EQ(Get_System_Group_ID("root"), 0);
  EXPECT_EQ(NAS_Get_User_Type("Root"), NAS_USER_TYPE_LOCAL);
  std::string name = "ROOT";
  EXPECT_EQ(Get_Exact_System_User_Name(name.data()), NAS_OK);
  EXPECT_EQ(name, "root");
  char group[NAS_GROUP_NAME_MAX + 1];
  EXPECT_EQ(Get_Group_Name_By_User_Name("root", group, sizeof group), NAS_OK);
  EXPECT_STREQ(group, "root");
  EXPECT_EQ(User_Belongs_To_Group("root", "ROOT"), 1);
  EXPECT_EQ(get_uid_by_name("kelvix-no-such-user"), NAS_NO_ID);
  EXPECT_EQ(Get_System_User_ID("kelvix-no-such-user"), NAS_ERR_NO_ID);
  EXPECT_EQ(NAS_Get_User_Type("kelvix-no-such-user"), NAS_USER_TYPE_UNKNOWN);
}

TEST_F(SystemRoot, TheEnumerationListsWhatGetentLists) {
  std::vector<std::string> ours;
  ASSERT_EQ(nas::accounts::for_each_system_user([&](const nas::accounts::UserRecord &u) {
              ours.push_back(u.name + ":" + std::to_string(u.uid));
            }).code(),
            NAS_OK);
  std::vector<std::string> peer;
  if (std::FILE *p = ::popen("getent passwd", "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      const std::string entry(line);
      const auto first = entry.find(':');
      const auto second = entry.find(':', first + 1);
      const auto third = entry.find(':', second + 1);
      peer.push_back(entry.substr(0, first) + ":" + entry.substr(second + 1, third - second - 1));
    }
    ::pclose(p);
  }
  ASSERT_FALSE(peer.empty());
  EXPECT_EQ(ours, peer);
  EXPECT_EQ(ours.front(), "root:0");
}

// The system keeps one enumeration cursor per process: a walk on another
// thread must not cut this one short. The last user of the database is the
// one a cut walk misses.
TEST_F(SystemRoot, WalksOnTwoThreadsEachSeeTheWholeDatabase) {
  std::string last;
  ASSERT_EQ(nas::accounts::for_each_system_user([&](const nas::accounts::UserRecord &u) { last = u.name; }).code(),
            NAS_OK);
  ASSERT_FALSE(last.empty());
  std::atomic<bool> stop{false};
  std::thread other([&] {
    while (!stop) (void)NAS_Get_User_Type("kelvix-no-such-user");
  });
  int missed = 0;
  constexpr int kLookups = 2000;
  for (int i = 0; i < kLookups; ++i) missed += NAS_Get_User_Type(last.c_str()) == NAS_USER_TYPE_UNKNOWN;
  stop = true;
  other.join();
  EXPECT_EQ(missed, 0) << "of " << kLookups << " lookups of " << last;
}

}  // namespace
