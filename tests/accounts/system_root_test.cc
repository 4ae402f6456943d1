// On the machine's own root the system account database answers: only
// read here, and only for the account every Linux system has.
#include <kelvix/accounts.h>
#include <kelvix/result.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace
