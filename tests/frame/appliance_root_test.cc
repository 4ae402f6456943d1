/*
 * Checks that KELVIX_NAS_ROOT moves absolute paths below another folder: host_path puts the root
 * in front, logical_path takes it off again, and both follow a change of the variable made while
 * the process runs.
 */
#include "frame/appliance_root.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using nas::frame::host_path;
using nas::frame::logical_path;

class RootEnv : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a value left set would redirect paths in
  // later tests.
  void TearDown() override { ::unsetenv("KELVIX_NAS_ROOT"); }
};

TEST_F(RootEnv, UnsetEmptyAndSlashMeanTheMachine) {
  for (const char *value : {static_cast<const char *>(nullptr), "", "/", "//"}) {
    // setenv takes no null value, hence the separate unset branch.
    if (value) ::setenv("KELVIX_NAS_ROOT", value, 1); else ::unsetenv("KELVIX_NAS_ROOT");
    const char *label = value ? value : "(unset)";
    EXPECT_TRUE(nas::frame::root_is_system()) << label;
    EXPECT_EQ(host_path("/etc/passwd"), "/etc/passwd") << label;
    EXPECT_EQ(logical_path("/etc/passwd"), "/etc/passwd") << label;
  }
}

TEST_F(RootEnv, AbsolutePathsResolveUnderTheRoot) {
  ::setenv("KELVIX_NAS_ROOT", "/srv/box/", 1);
  EXPECT_FALSE(nas::frame::root_is_system());
  EXPECT_EQ(host_path("/etc/config/smb.conf"), "/srv/box/etc/config/smb.conf");
  EXPECT_EQ(host_path("relative/file"), "relative/file");
  EXPECT_EQ(logical_path("/srv/box/etc/passwd"), "/etc/passwd");
  EXPECT_EQ(logical_path("/srv/box"), "/");
  // A sibling folder that merely shares the prefix is outside the root.
  EXPECT_EQ(logical_path("/srv/boxes/etc"), "/srv/boxes/etc");
}

}  // namespace
