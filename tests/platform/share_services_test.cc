/*
 * Checks the share services inside a sandboxed file system: which share names are legal, what a
 * call writes to the storage log, and how the global mangled names setting is read. The name check
 * is judged by its result alone. The other tests work through files, reading the log back after a
 * run of calls or rewriting smb.conf before each lookup.
 */
#include <kelvix_platform/share_services.h>

#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/support/sandbox_test.h"

namespace {

class ShareServices : public nas::testing::SandboxTest {};

TEST_F(ShareServices, LegalStringRefusesTheIllegalSetAndControls) {
  EXPECT_EQ(Is_Legal_String("docs"), 1);
  EXPECT_EQ(Is_Legal_String("My Docs-2_x'y(1)"), 1);
  EXPECT_EQ(Is_Legal_String("\xe6\x96\x87\xe4\xbb\xb6"), 1);
  EXPECT_EQ(Is_Legal_String(""), 0);
  EXPECT_EQ(Is_Legal_String(nullptr), 0);
  for (char c : std::string(KELVIX_ILLEGAL_SHARE_CHARS))
    EXPECT_EQ(Is_Legal_String((std::string("a") + c).c_str()), 0) << c;
  // Starts at 1 because a zero byte would end the C string and leave just "a", a legal name.
  for (int c = 1; c < 32; ++c) EXPECT_EQ(Is_Legal_String((std::string("a") + char(c)).c_str()), 0) << c;
  EXPECT_EQ(Is_Legal_String("a\x7f"), 0);
  EXPECT_EQ(std::string(KELVIX_ILLEGAL_SHARE_CHARS), "\"/\\+=.:|*?<>[];,%");
}

TEST_F(ShareServices, EachCallLeavesOneTraceLine) {
  char entry[] = "alice(w)";
  char *entries[] = {entry};
  EXPECT_EQ(Set_Recycle_Conf(), 0);
  EXPECT_EQ(Renew_Vbox_Syncing_Folder_Config(1), 0);
  // The newline must reach the log as a backslash and an n, so that a name can't begin a second
  // line.
  EXPECT_EQ(Enable_DeskhubStation_by_ShareFolder(1, "docs\nfake line"), 0);
  EXPECT_EQ(Set_Share_Privilege_Dav("docs", entries, 1, 0), 0);
  // These three refused calls must add no line: the log text expected below comes from the four
  // accepted ones.
  EXPECT_EQ(Enable_DeskhubStation_by_ShareFolder(1, nullptr), -1);
  EXPECT_EQ(Set_Share_Privilege_Dav("docs", nullptr, 2, 0), -1);
  EXPECT_EQ(Set_Share_Privilege_Dav(nullptr, entries, 1, 0), -1);
  // Storage trace lines: time, level, program, process, message.
  std::string messages;
  std::istringstream log(read("/var/log/kelvix_nas/storage.log"));
  for (std::string line; std::getline(log, line);) {
    std::size_t at = 0;
    // Leaves `at` on the fourth tab, so the message is whatever follows it, further tabs included.
    for (int tab = 0; tab < 4 && at != std::string::npos; ++tab) at = line.find('\t', at + (tab ? 1 : 0));
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(line.substr(20, 2), "8\t") << line;
    messages += line.substr(at + 1) + "\n";
  }
  EXPECT_EQ(messages,
            "Set_Recycle_Conf:\n"
            "Renew_Vbox_Syncing_Folder_Config: 1\n"
            "Enable_DeskhubStation_by_ShareFolder: 1 docs\\nfake line\n"
            "Set_Share_Privilege_Dav: docs 1 0\n");
}

TEST_F(ShareServices, GlobalMangledNames) {
  struct Row {
    const char *conf;
    int expected;
  };
  // A setting before any header counts as global, one under [docs] does not, and in the last row
  // the later [global] overrides the earlier one, giving 0.
  const Row rows[] = {
      {"[global]\nmangled names = yes\n", 1},
      {"[Global]\nMangled Names = YES\n", 1},
      {"[global]\nmangled names = no\n", 0},
      {"[global]\nmangled names = illegal\n", 0},
      {"[global]\nworkgroup = W\n[docs]\nmangled names = yes\n", 0},
      {"[global]\nmangled names = true\n", 1},
      {"[global]\nmangled names = 1\n", 1},
      {"[global]\nmangled names = on\n", 0},
      {"[globals]\nmangled names = yes\n", 1},
      {"[global]\nManglednames = yes\n", 1},
      {"mangled names = yes\n[global]\nworkgroup = W\n", 1},
      {"[global]\nmangled names = yes\n[docs]\n[global]\nmangled names = no\n", 0},
  };
  for (const Row &row : rows) {
    write("/etc/config/smb.conf", row.conf);
    EXPECT_EQ(Get_Samba_global_mangled_names(), row.expected) << row.conf;
  }
  ASSERT_EQ(::unlink(host("/etc/config/smb.conf").c_str()), 0);
  EXPECT_EQ(Get_Samba_global_mangled_names(), 0);
}

}  // namespace
