// The service refresh stand-ins: what each runs, when it runs nothing, and
// the trace line it leaves.
#include <kelvix_platform/services.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sandbox_test.h"
#include "tools/sandbox/sandbox.h"

namespace {

using Calls = std::vector<std::vector<std::string>>;

class Services : public nas::testing::SandboxTest {
 protected:
  // The trace lines without their time field.
  std::vector<std::string> trace() const {
    // Cuts through the first tab, which ends the time field. In a line without a tab, find gives
    // npos and adding 1 wraps to 0, so the whole line is kept.
    std::vector<std::string> lines;
    std::istringstream log(read("/var/log/kelvix_nas/services.log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line.substr(line.find('\t') + 1));
    return lines;
  }
};

// With no smbcontrol installed the call still succeeds. The trace ends in "-" instead of a status
// because nothing was run.
TEST_F(Services, RefreshSambaWithoutSambaOnlyLeavesItsTrace) {
  EXPECT_EQ(Refresh_Samba(), 0);
  EXPECT_TRUE(tool_calls().empty());
  EXPECT_EQ(trace(), std::vector<std::string>{"Refresh_Samba\tSamba not installed\t-"});
}

TEST_F(Services, RefreshSambaAsksSmbdToReloadTheRootsConfiguration) {
  struct Case {
    const char *name;
    std::vector<const char *> installed;
    bool conf_present;
    Calls calls;
  };
  const std::string conf = host("/etc/config/smb.conf");
  const Case cases[] = {
      {"the system's smbcontrol, naming the root's smb.conf",
       {"/usr/bin/smbcontrol"},
       true,
       {{"/usr/bin/smbcontrol", "-s", conf, "smbd", "reload-config"}}},
      {"the appliance's own build first",
       {"/usr/bin/smbcontrol", "/usr/local/samba/bin/smbcontrol"},
       true,
       {{"/usr/local/samba/bin/smbcontrol", "-s", conf, "smbd", "reload-config"}}},
      {"no smb.conf: smbcontrol's own configuration",
       {"/usr/bin/smbcontrol"},
       false,
       {{"/usr/bin/smbcontrol", "smbd", "reload-config"}}},
  };
  for (const Case &c : cases) {
    // Tools and the tool log are cleared in each round so that the calls compared belong to that
    // round alone. The results are ignored, as some of these files may not exist yet.
    for (const char *tool : {"/usr/bin/smbcontrol", "/usr/local/samba/bin/smbcontrol", nas::sandbox::kToolLog})
      ::unlink(host(tool).c_str());
    for (const char *tool : c.installed) ASSERT_TRUE(nas::sandbox::install_recorder(root(), tool).is_ok());
    // The file is not put back, so the case without smb.conf has to stay last.
    if (!c.conf_present) ::unlink(conf.c_str());
    EXPECT_EQ(Refresh_Samba(), 0) << c.name;
    EXPECT_EQ(tool_calls(), c.calls) << c.name;
  }
  // The trace grows across the cases, so its last line belongs to the last one.
  EXPECT_EQ(trace().back(), "Refresh_Samba\t/usr/bin/smbcontrol smbd reload-config\t0");
}

TEST_F(Services, ServiceScriptsRunWhenPresentAndTheirStatusIsPassedOn) {
  EXPECT_EQ(Reconfig_AFP(), 0);
  EXPECT_EQ(FTP_Create_Conf(), 0);
  EXPECT_EQ(tool_calls(), (Calls{{"/etc/init.d/atalk.sh", "reload"}, {"/etc/init.d/ftp.sh", "reload"}}));

  // A real script replaces the recorder here, and it needs the execute bits to run.
  write("/etc/init.d/ftp.sh", "#!/bin/sh\nexit 3\n", 0755);
  // The status is passed on in wait form, with the exit code in the second byte: 3 * 256 = 768,
  // the number in the trace. A removed script, in contrast, counts as success.
  EXPECT_EQ(FTP_Create_Conf(), 3 * 256);
  ASSERT_EQ(::unlink(host("/etc/init.d/atalk.sh").c_str()), 0);
  EXPECT_EQ(Reconfig_AFP(), 0);
  EXPECT_EQ(trace(), (std::vector<std::string>{"Reconfig_AFP\t/etc/init.d/atalk.sh reload\t0",
                                                "FTP_Create_Conf\t/etc/init.d/ftp.sh reload\t0",
                                                "FTP_Create_Conf\t/etc/init.d/ftp.sh reload\t768",
                                                "Reconfig_AFP\t/etc/init.d/atalk.sh not installed\t-"}));
}

}  // namespace
