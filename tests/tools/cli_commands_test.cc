// kelvix-nas commands as a script sees them: a failure is never reported as
// a success, a reply names what the library did, and nothing is written
// outside the appliance root. The handlers run in this process; the main
// program runs as a child where its own parsing is the case.
#include <kelvix/conf.h>
#include <kelvix/result.h>
#include <kelvix/share.h>
#include <kelvix/share_access.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/sandbox_test.h"
#include "tests/tools/run_command.h"
#include "tools/kelvix-nas/cli.h"

namespace nas::testing {
namespace {

// The entries of one list of `share`, as the library reads them.
std::vector<std::string> list_of(const char *share, char kind) {
  char names[8][NAS_SHARE_USER_SIZE];
  const int n = Get_NAS_User_List_For_Share(share, kind, names, 8);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(names[i]);
  return out;
}

constexpr char kDocs[] =
    "[global]\nworkgroup = W\n[docs]\ncomment = d\npath = /share/CACHEDEV1_DATA/docs\nwrite list = alice\n";

class CliCommands : public SandboxTest {};

// A relative file name is taken from the working folder by the library,
// outside the root that --root names: the conf commands refuse it and
// touch nothing there.
TEST_F(CliCommands, ConfCommandsRefuseAFileOutsideTheRoot) {
  struct Case {
    const char *words;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"conf set", {"cli.conf", "s", "k", "v"}},
      {"conf get", {"cli.conf", "s", "k"}},
      {"conf remove", {"cli.conf", "s", "k"}},
      {"conf remove", {"cli.conf", "s"}},
      {"conf sections", {"cli.conf"}},
  };
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(host("/tmp").c_str()), 0);
  write("/tmp/cli.conf", "[s]\nk = v\n");
  for (const Case &c : cases) {
    EXPECT_EQ(run_command(c.words, c.args), std::make_pair(NAS_ERR_BAD_ARG, std::string("{}"))) << c.words;
    EXPECT_EQ(read("/tmp/cli.conf"), "[s]\nk = v\n") << c.words;
    EXPECT_FALSE(exists("/tmp/cli.conf.lckfile")) << c.words;
  }
  // The logical path of the same file is reached.
  EXPECT_EQ(run_command("conf get", {"/tmp/cli.conf", "s", "k"}),
            std::make_pair(NAS_OK, std::string(R"({"value":"v"})")));
  ASSERT_EQ(::chdir(cwd), 0);
}

// Set_Share_Privilege answers 0 for a share that is not there and for
// entries it passes over (or cuts), with nothing granted: share grant fails
// for them and leaves smb.conf as it was.
TEST_F(CliCommands, ShareGrantReportsNoGrantThatDidNotHappen) {
  const std::string longest(NAS_SHARE_USER_SIZE - 1, 'u');
  struct Case {
    const char *label;
    std::vector<std::string> args;
    int rc;
    std::vector<std::string> write_list;  // of docs afterwards
  };
  const Case cases[] = {
      {"unknown share", {"nosuch", "bob(w)"}, NAS_ERR_NOT_EXIST, {"alice"}},
      {"no letter", {"docs", "bob"}, NAS_ERR_BAD_ARG, {"alice"}},
      {"unknown letter", {"docs", "bob(x)"}, NAS_ERR_BAD_ARG, {"alice"}},
      {"letter of the extended form", {"docs", "bob(u)"}, NAS_ERR_BAD_ARG, {"alice"}},
      {"two letters", {"docs", "bob(wr)"}, NAS_ERR_BAD_ARG, {"alice"}},
      {"empty name", {"docs", "(w)"}, NAS_ERR_BAD_ARG, {"alice"}},
      {"comma in the name", {"docs", "bob,carol(w)"}, NAS_ERR_BAD_ARG, {"alice"}},
      {"control character", {"docs", "bo\tb(w)"}, NAS_ERR_BAD_ARG, {"alice"}},
      {"name longer than an entry", {"docs", longest + "x(w)"}, NAS_ERR_BAD_ARG, {"alice"}},
      {"one good, one passed over", {"docs", "bob(w)", "carol"}, NAS_ERR_BAD_ARG, {"alice"}},
      {"granted", {"docs", "bob(W)"}, NAS_OK, {"bob"}},
      {"longest name", {"docs", longest + "(w)"}, NAS_OK, {longest}},
  };
  for (const Case &c : cases) {
    write("/etc/config/smb.conf", kDocs);
    write("/var/log/kelvix_nas/services.log", "");
    const auto [rc, reply] = run_command("share grant", c.args);
    EXPECT_EQ(rc, c.rc) << c.label << ": " << reply;
    EXPECT_EQ(list_of("docs", 'w'), c.write_list) << c.label;
    if (c.rc != NAS_OK) {
      EXPECT_EQ(read("/etc/config/smb.conf"), kDocs) << c.label;
      EXPECT_EQ(read("/var/log/kelvix_nas/services.log"), "") << c.label << ": a service was told";
    }
  }
}

// Create_NAS_Share trims the name; the reply names the share so made, the
// name the share list and the lookups know it by.
TEST_F(CliCommands, ShareCreateRepliesWithTheNameTheShareGot) {
  struct Case {
    const char *given;
    const char *made;
  };
  const Case cases[] = {
      {"docs", "docs"},
      {"  team   files ", "team files"},
      {" a ", "a"},
  };
  for (const Case &c : cases) {
    write("/etc/config/smb.conf", "[global]\nworkgroup = W\n");
    const auto [rc, reply] = run_command("share create", {c.given, "/share/CACHEDEV1_DATA/x"});
    ASSERT_EQ(rc, NAS_OK) << c.given;
    EXPECT_EQ(reply, std::string(R"({"created":")") + c.made + R"(","path":"/share/CACHEDEV1_DATA/x"})")
        << c.given;
    char names[2][NAS_SHARE_NAME_SIZE];
    ASSERT_EQ(Get_NAS_Share_List(names, 2), 1) << c.given;
    EXPECT_STREQ(names[0], c.made) << c.given;
  }
}

// The list fetch gives no entries for an smb.conf it cannot read: share
// users fails then, and still lists an empty list of a readable file.
TEST_F(CliCommands, ShareUsersOfAnUnreadableSmbConfFails) {
  write("/etc/config/smb.conf", kDocs);
  EXPECT_EQ(run_command("share users", {"docs", "r"}),
            std::make_pair(NAS_OK, std::string(R"({"share":"docs","list":"read list","entries":[]})")));
  ASSERT_EQ(::unlink(host("/etc/config/smb.conf").c_str()), 0);
  EXPECT_EQ(run_command("share users", {"docs", "r"}), std::make_pair(NAS_ERR_OPEN, std::string("{}")));
}

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the kelvix-nas program with `args` in the folder `cwd`.
ProgramRun run_program(const std::string &cwd, const std::vector<std::string> &args, const std::string &scratch) {
  const std::string out = scratch + "/out.txt";
  const std::string err = scratch + "/err.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<char *> argv{const_cast<char *>(KELVIX_NAS_CLI)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KELVIX_NAS_CLI, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  auto slurp = [](const std::string &path) {
    std::string text;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
      std::fclose(f);
    }
    return text;
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

// "COMMAND --help" prints the command's usage (one JSON object with
// --json) and does nothing else: it lays out no root named "--help" and
// removes no share of that name.
TEST_F(CliCommands, CommandHelpPrintsTheUsageAndDoesNothing) {
  write("/etc/config/smb.conf", "[global]\nworkgroup = W\n[--help]\ncomment = h\n");
  struct Case {
    std::vector<std::string> args;
    std::string usage;
  };
  const Case cases[] = {
      {{"sandbox", "init", "--help"}, "usage: kelvix-nas sandbox init DIR\n"},
      {{"--root", root(), "share", "remove", "--help"}, "usage: kelvix-nas share remove NAME\n"},
      {{"--root", root(), "--json", "user", "type", "--help"}, R"({"usage":"kelvix-nas user type NAME"})" "\n"},
  };
  for (const Case &c : cases) {
    const ProgramRun r = run_program(host("/tmp"), c.args, host("/var"));
    EXPECT_EQ(r.status, 0) << c.usage << r.err;
    EXPECT_EQ(r.out, c.usage);
    EXPECT_EQ(r.err, "") << c.usage;
    EXPECT_FALSE(exists("/tmp/--help")) << c.usage;
    EXPECT_EQ(Is_NAS_Share("--help"), 1) << c.usage;
  }
}

}  // namespace
}  // namespace nas::testing
