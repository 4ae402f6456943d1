// kelvix-nas commands that make more than one library call, with another
// writer changing the file between those calls. This program defines its
// own forms of the library calls the commands make first, which call the
// library's and then, when armed, run the armed write: the interleaving
// happens on every run, not by luck of timing. It is a program of its own
// so that no other test runs with them. Open_SMB can also be made to fail
// as a read cut short by memory makes it fail.
#include <kelvix/conf.h>
#include <kelvix/result.h>
#include <kelvix/share.h>
#include <kelvix/share_access.h>
#include <kelvix/share_record.h>
#include <kelvix/userdb.h>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/sandbox_test.h"
#include "tests/tools/run_command.h"
#include "tools/kelvix-nas/cli.h"

namespace {

// Writes run after the library's call returned, one per call, until none
// is left.
struct ArmedWrites {
  std::vector<std::function<void()>> writes;
  std::size_t next = 0;
  void after_call() {
    if (next < writes.size()) writes[next++]();
  }
};

ArmedWrites g_after_conf_get;
ArmedWrites g_after_user_list;
ArmedWrites g_after_share_list;
ArmedWrites g_after_account_query;
// When set, Open_SMB answers this code and leaves its slot alone.
std::optional<int> g_open_smb_fails;

template <typename F>
F *library_function(const char *name) {
  return reinterpret_cast<F *>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int Conf_Get_Field(const char *file, const char *section, const char *field, char *buf, int size) {
  static auto *real =
      library_function<int(const char *, const char *, const char *, char *, int)>("Conf_Get_Field");
  const int rc = real(file, section, field, buf, size);
  g_after_conf_get.after_call();
  return rc;
}

extern "C" int Get_NAS_User_List_For_Share(const char *share, char kind, char (*list)[NAS_SHARE_USER_SIZE],
                                           int capacity) {
  static auto *real = library_function<int(const char *, char, char(*)[NAS_SHARE_USER_SIZE], int)>(
      "Get_NAS_User_List_For_Share");
  const int rc = real(share, kind, list, capacity);
  g_after_user_list.after_call();
  return rc;
}

extern "C" int Get_NAS_Share_List(char (*list)[NAS_SHARE_NAME_SIZE], int capacity) {
  static auto *real = library_function<int(char(*)[NAS_SHARE_NAME_SIZE], int)>("Get_NAS_Share_List");
  const int rc = real(list, capacity);
  g_after_share_list.after_call();
  return rc;
}

extern "C" int User_Group_DB_Query_By_Name(const char *name, int type, Address_Book_Info *record) {
  static auto *real =
      library_function<int(const char *, int, Address_Book_Info *)>("User_Group_DB_Query_By_Name");
  const int rc = real(name, type, record);
  g_after_account_query.after_call();
  return rc;
}

extern "C" int Open_SMB(SMB_SHARE_RECORD **handle) {
  if (g_open_smb_fails) return *g_open_smb_fails;
  static auto *real = library_function<int(SMB_SHARE_RECORD **)>("Open_SMB");
  return real(handle);
}

namespace nas::testing {
namespace {

constexpr char kConfFile[] = "/etc/config/cli.conf";

class CliInterleaving : public SandboxTest {
 protected:
  void TearDown() override {
    g_after_conf_get = {};
    g_after_user_list = {};
    g_after_share_list = {};
    g_after_account_query = {};
    g_open_smb_fails.reset();
    SandboxTest::TearDown();
  }
};

struct ReadCase {
  const char *label;
  std::vector<std::string> written_after_each_call;  // by the other writer
  int rc;
  std::string reply;
};

// conf get sizes the value, then reads it: a value lengthened in between
// is read again at its new length, never printed cut; one that outgrows
// every read fails rather than print a part.
TEST_F(CliInterleaving, ConfGetOfAValueChangedBetweenItsReads) {
  const std::string longer(300, 'x');
  const ReadCase cases[] = {
      {"no other writer", {}, NAS_OK, R"({"value":"short"})"},
      {"lengthened once", {"a much longer value"}, NAS_OK, R"({"value":"a much longer value"})"},
      {"lengthened twice", {"a longer value", longer}, NAS_OK, R"({"value":")" + longer + R"("})"},
      {"shortened", {"s"}, NAS_OK, R"({"value":"s"})"},
      {"lengthened on every read",
       {"short1", "short12", "short123", "short1234", "short12345", "short123456"},
       NAS_ERR_BUFFER_TOO_SMALL,
       "{}"},
  };
  for (const ReadCase &c : cases) {
    write(kConfFile, "[s]\nk = short\n");
    g_after_conf_get = {};
    for (const std::string &value : c.written_after_each_call)
      g_after_conf_get.writes.push_back(
          [value] { ASSERT_EQ(Conf_Set_Field(kConfFile, "s", "k", value.c_str()), NAS_OK) << value; });
    EXPECT_EQ(run_command("conf get", {kConfFile, "s", "k"}), std::make_pair(c.rc, c.reply)) << c.label;
  }
}

// "u1,u2,...,u<count>".
std::string names(int count) {
  std::string list;
  for (int i = 1; i <= count; ++i) list += (i > 1 ? ",u" : "u") + std::to_string(i);
  return list;
}

// share users counts the entries, then fetches them: entries added in
// between are fetched too, never left out.
TEST_F(CliInterleaving, ShareUsersOfAListChangedBetweenCountAndFetch) {
  const ReadCase cases[] = {
      {"no other writer", {}, NAS_OK, R"({"share":"docs","list":"read list","entries":["alice","bob"]})"},
      {"one entry added",
       {"alice,bob,carol"},
       NAS_OK,
       R"({"share":"docs","list":"read list","entries":["alice","bob","carol"]})"},
      {"many entries added",
       {"alice,bob,carol,dave,erin,frank"},
       NAS_OK,
       R"({"share":"docs","list":"read list","entries":["alice","bob","carol","dave","erin","frank"]})"},
      {"one entry removed", {"bob"}, NAS_OK, R"({"share":"docs","list":"read list","entries":["bob"]})"},
      {"growing on every fetch", {names(3), names(7), names(15), names(31)},
       NAS_ERR_BUFFER_TOO_SMALL,
       "{}"},
  };
  for (const ReadCase &c : cases) {
    ASSERT_EQ(Conf_Set_Field("/etc/smb.conf", "docs", "read list", "alice,bob"), NAS_OK) << c.label;
    g_after_user_list = {};
    for (const std::string &value : c.written_after_each_call)
      g_after_user_list.writes.push_back([value] {
        ASSERT_EQ(Conf_Set_Field("/etc/smb.conf", "docs", "read list", value.c_str()), NAS_OK) << value;
      });
    EXPECT_EQ(run_command("share users", {"docs", "r"}), std::make_pair(c.rc, c.reply)) << c.label;
  }
}

// A list that had no entries when counted is still fetched.
TEST_F(CliInterleaving, ShareUsersOfAListFilledAfterItWasCountedEmpty) {
  ASSERT_EQ(Conf_Set_Field("/etc/smb.conf", "docs", "comment", "d"), NAS_OK);
  g_after_user_list.writes.push_back(
      [] { ASSERT_EQ(Conf_Set_Field("/etc/smb.conf", "docs", "read list", "carol"), NAS_OK); });
  EXPECT_EQ(run_command("share users", {"docs", "r"}),
            std::make_pair(NAS_OK, std::string(R"({"share":"docs","list":"read list","entries":["carol"]})")));
}

// share names counts the shares, then fetches their names: shares added in
// between are counted again and fetched, never reported as a failure.
TEST_F(CliInterleaving, ShareNamesOfSharesAddedBetweenCountAndFetch) {
  struct NamesCase {
    const char *label;
    std::vector<int> added_after_each_call;  // shares the other writer adds
    int rc;
    std::string reply;
  };
  const NamesCase cases[] = {
      {"no other writer", {}, NAS_OK, R"({"shares":["s1","s2"]})"},
      {"one share added", {1}, NAS_OK, R"({"shares":["s1","s2","s3"]})"},
      {"shares added after the first fetch too", {1, 2}, NAS_OK, R"({"shares":["s1","s2","s3","s4","s5"]})"},
      {"a share added on every call", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, NAS_ERR_BUFFER_TOO_SMALL, "{}"},
  };
  for (const NamesCase &c : cases) {
    write("/etc/config/smb.conf", "[global]\nworkgroup = W\n[s1]\ncomment = 1\n[s2]\ncomment = 2\n");
    g_after_share_list = {};
    int made = 2;
    for (int added : c.added_after_each_call)
      g_after_share_list.writes.push_back([added, &made] {
        for (int i = 0; i < added; ++i) {
          const std::string name = "s" + std::to_string(++made);
          ASSERT_EQ(Conf_Set_Field("/etc/smb.conf", name.c_str(), "comment", "c"), NAS_OK) << name;
        }
      });
    EXPECT_EQ(run_command("share names", {}), std::make_pair(c.rc, c.reply)) << c.label;
  }
}

// share list lists every share whole or fails: a read that memory running
// out cut short is an error, not a list with some lists missing.
TEST_F(CliInterleaving, ShareListOfAReadCutShortFails) {
  write("/etc/config/smb.conf", "[global]\nworkgroup = W\n[s1]\ncomment = 1\nread list = \"alice\"\n");
  g_open_smb_fails = NAS_ERR_NO_MEMORY;
  EXPECT_EQ(run_command("share list", {}), std::make_pair(NAS_ERR_NO_MEMORY, std::string("{}")));
  g_open_smb_fails.reset();
  const auto [rc, reply] = run_command("share list", {});
  EXPECT_EQ(rc, NAS_OK);
  EXPECT_NE(reply.find(R"("read_list":["alice"])"), std::string::npos) << reply;
}

// userdb set changes the named fields of the row it read: what another
// writer set in another field since that read is kept.
TEST_F(CliInterleaving, UserdbSetKeepsAnotherFieldSetSinceItsRead) {
  struct Column {
    const char *name;
    char *Address_Book_Info::*field;
    const char *value;
  };
  struct SetCase {
    const char *label;
    std::vector<std::string> args;     // of userdb set
    std::function<int()> other_write;  // between its read and its write
    std::vector<Column> row;           // what the two leave in the row
  };
  const SetCase cases[] = {
      {"full name, while the email is set",
       {"user", "alice", "N=Alice L."},
       [] { return Set_System_User_Email_Ex("alice", "alice@example.com"); },
       {{"N", &Address_Book_Info::N, "Alice L."}, {"EMAIL", &Address_Book_Info::EMAIL, "alice@example.com"}}},
      {"telephone and address, while the description is set",
       {"user", "alice", "TEL=555", "ADR=1 Main St"},
       [] { return Set_System_User_Description_Ex("alice", "kept"); },
       {{"TEL", &Address_Book_Info::TEL, "555"},
        {"ADR", &Address_Book_Info::ADR, "1 Main St"},
        {"NOTE", &Address_Book_Info::NOTE, "kept"}}},
  };
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  for (const SetCase &c : cases) {
    g_after_account_query = {};
    g_after_account_query.writes.push_back([&c] { ASSERT_EQ(c.other_write(), NAS_OK) << c.label; });
    EXPECT_EQ(run_command("userdb set", c.args).first, NAS_OK) << c.label;
    g_after_account_query = {};
    Address_Book_Info row;
    Init_Address_Book_Info(&row);
    ASSERT_EQ(User_Group_DB_Query_By_Name("alice", 1, &row), NAS_OK) << c.label;
    for (const Column &col : c.row) EXPECT_STREQ(row.*col.field, col.value) << c.label << ": " << col.name;
    Free_Address_Book_Info(&row);
  }
}

}  // namespace
}  // namespace nas::testing
