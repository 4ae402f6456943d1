// The account-file and name-list parsers: which lines are entries, and what
// their fields are.
#include <kelvix/accounts.h>

#include <grp.h>
#include <pwd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "frame/line_reader.h"
#include "frame/name_list.h"
#include "tests/support/sandbox_test.h"

namespace {

using nas::accounts::lists_member;
using nas::accounts::parse_group_line;
using nas::accounts::parse_passwd_line;

// One line of an account file and what the parser must make of it. The ids and the shell are
// compared only when `entry` is true, so a row for a refused line can leave them at their
// defaults.
struct PasswdRow {
  const char *what;
  // A std::string and not a C string, because one row holds a NUL in the middle of the line and
  // must reach the parser at its full length.
  std::string line;
  bool entry;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  const char *shell = "";
};

TEST(PasswdLine, WhichLinesAreEntries) {
  // The rows sit on the edges of the rules. Four fields are enough ("lee:x:606:100") and three are
  // not ("hal:x:603"). The id 4294967294 is taken, while 4294967295, with all 32 bits set, is
  // refused. The shell is everything after the sixth colon, so a further colon stays in it. The
  // length 23 in the NUL row counts the NUL itself, with 11 bytes on either side of it.
  const std::vector<PasswdRow> rows = {
      {"full line", "alice:x:500:100:Alice:/share/homes/alice:/bin/sh", true, 500, 100, "/bin/sh"},
      {"empty trailing fields", "bob:x:501:100:::", true, 501, 100, ""},
      {"home and shell missing", "lee:x:606:100", true, 606, 100, ""},
      {"largest id", "max:x:4294967294:4294967294:::", true, 4294967294u, 4294967294u, ""},
      {"id zero", "admin:x:0:0:::", true, 0, 0, ""},
      {"no separators", "broken", false},
      {"gid missing", "hal:x:603:", false},
      {"too few fields", "hal:x:603", false},
      {"colon in the shell", "frank:x:602:100:::/bin/sh:extra", true, 602, 100, "/bin/sh:extra"},
      {"blanks before the name", " \tlee:x:606:100:::/bin/sh", true, 606, 100, "/bin/sh"},
      {"comment", "#retired:x:607:100:::/bin/sh", false},
      {"comment after blanks", "  #retired:x:607:100:::", false},
      {"empty name", ":x:601:100:::", false},
      {"letters in uid", "dave:x:abc:100:::", false},
      {"negative uid", "ivan:x:-5:100:::", false},
      {"hex uid", "mo:x:0x10:100:::", false},
      {"uid of all bits", "gina:x:4294967295:100:::", false},
      {"uid beyond 32 bits", "big:x:99999999999:100:::", false},
      {"empty gid", "nog:x:5::::", false},
      {"NUL inside", std::string("nul:x:5:5:a\0b:/:/bin/sh", 23), false},
      {"empty line", "", false},
  };
  for (const PasswdRow &row : rows) {
    const auto entry = parse_passwd_line(row.line);
    ASSERT_EQ(entry.has_value(), row.entry) << row.what;
    // A refused line has no fields to compare, and the assertion above has already settled that
    // the refusal was expected.
    if (!entry) continue;
    EXPECT_EQ(entry->uid, row.uid) << row.what;
    EXPECT_EQ(entry->gid, row.gid) << row.what;
    EXPECT_EQ(entry->shell, row.shell) << row.what;
  }
}

TEST(PasswdLine, FieldsInOrder) {
  // Each field has a value of its own, so two fields swapped by the parser would show up here.
  const auto e = parse_passwd_line("carol:pw:502:101:pdc:/share/homes/carol:/bin/false");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, "carol");
  EXPECT_EQ(e->password, "pw");
  EXPECT_EQ(e->comment, "pdc");
  EXPECT_EQ(e->home, "/share/homes/carol");
  EXPECT_EQ(e->shell, "/bin/false");
}

TEST(GroupLine, WhichLinesAreEntries) {
  struct Row {
    const char *what;
    const char *line;
    bool entry;
    std::uint32_t gid;
    const char *members;
  };
  // A group needs three fields: "short:x:101" is an entry with an empty member list, "two:x" is
  // none. The member field runs to the end of the line, so "extra:x:103:a:b" gives "a:b" rather
  // than losing the last part.
  const Row rows[] = {
      {"members", "everyone:x:100:a,b", true, 100, "a,b"},
      {"no members", "empty:x:102:", true, 102, ""},
      {"member field missing", "short:x:101", true, 101, ""},
      {"colon in the members", "extra:x:103:a:b", true, 103, "a:b"},
      {"blanks before the name", "  lead:x:104:a", true, 104, "a"},
      {"comment", "#old:x:105:a", false, 0, ""},
      {"letters in gid", "badgid:x:z:", false, 0, ""},
      {"two fields", "two:x", false, 0, ""},
      {"negative gid", "neg:x:-1:", false, 0, ""},
      {"empty name", ":x:5:", false, 0, ""},
  };
  for (const Row &row : rows) {
    const auto entry = parse_group_line(row.line);
    ASSERT_EQ(entry.has_value(), row.entry) << row.what;
    if (!entry) continue;
    EXPECT_EQ(entry->gid, row.gid) << row.what;
    EXPECT_EQ(entry->members, row.members) << row.what;
  }
}

TEST(GroupLine, MembersCompareWithoutCaseAndWhole) {
  struct Row {
    const char *members;
    const char *user;
    bool listed;
  };
  // Blanks before a member are skipped ("bob,\t carol" lists carol), but blanks after it belong to
  // it, so "bob ,carol" does not list bob. An empty name is never a member, even between two
  // commas, and a name with a comma in it cannot match across two members.
  const Row rows[] = {
      {"alice,bob,carol", "carol", true}, {"alice,bob,carol", "BOB", true},   {"alice", "alice", true},
      {"alice,bob", "ali", false},        {"alice,bob", "alice,bob", false}, {"", "alice", false},
      {"alice,,bob", "", false},          {"bob,", "bob", true},             {"xalice", "alice", false},
      {"bob, carol", "carol", true},      {"bob,\t carol", "carol", true},   {"bob ,carol", "bob", false},
  };
  for (const Row &row : rows)
    EXPECT_EQ(lists_member(row.members, row.user), row.listed) << row.members << " / " << row.user;
}

class Files : public nas::testing::SandboxTest {};

// The C library's own readers of an account file, fgetpwent and fgetgrent,
// and ours agree on which lines are entries and what their fields hold.
TEST_F(Files, OurReaderReadsTheAccountFilesAsTheCLibraryDoes) {
  // Four of these seven lines are entries: alice, lee, mo and frank. The others are two comments,
  // one of them indented, and a line without separators.
  const std::string passwd_text =
      "alice:x:500:100:Alice:/share/homes/alice:/bin/sh\n"
      "#retired:x:601:100:::/bin/sh\n"
      "  #off:x:602:100:::\n"
      "  lee:x:603:100:::/bin/sh\n"
      "\tmo:x:604:100\n"
      "frank:x:605:100:::/bin/sh:extra\n"
      "broken\n";
  // The blanks and the tab inside team's member list matter for the membership check at the end of
  // the test.
  const std::string group_text =
      "staff:x:101:bob\n"
      "#old:x:102:alice\n"
      "  team:x:103:bob, carol,\tdave\n"
      "extra:x:104:a:b\n";
  write("/etc/passwd", passwd_text);
  write("/etc/group", group_text);

  // Splits a text into lines without their ends. The text must end in a newline: otherwise find
  // would give npos for the last line, end + 1 would wrap round to 0 and the loop would start
  // over.
  const auto lines = [](const std::string &text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      out.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  };
  std::vector<std::string> library_users;
  std::FILE *f = std::fopen(host("/etc/passwd").c_str(), "r");
  ASSERT_NE(f, nullptr);
  // fgetpwent returns a pointer to static storage that the next call overwrites, so the fields are
  // copied into a string before the loop goes on.
  while (const struct passwd *pw = ::fgetpwent(f))
    library_users.push_back(std::string(pw->pw_name) + ":" + std::to_string(pw->pw_uid) + ":" + pw->pw_shell);
  std::fclose(f);
  std::vector<std::string> our_users;
  for (const std::string &line : lines(passwd_text)) {
    if (const auto e = parse_passwd_line(line)) {
      our_users.push_back(std::string(e->name) + ":" + std::to_string(e->uid) + ":" + std::string(e->shell));
      // line_name looks at the raw line without a full parse, and must still give the same name as
      // the parser for any line that is an entry.
      EXPECT_EQ(nas::accounts::line_name(line), e->name) << line;
    } else {
      // For a line that is no entry, line_name must not hand out a commented name such as
      // "#retired".
      EXPECT_TRUE(nas::accounts::line_name(line).find('#') == std::string_view::npos) << line;
    }
  }
  // Comparing whole vectors checks the order of the entries as well as their number and fields.
  EXPECT_EQ(our_users, library_users);

  std::vector<std::string> library_groups;
  f = std::fopen(host("/etc/group").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::vector<std::pair<std::string, std::string>> library_members;
  while (const struct group *gr = ::fgetgrent(f)) {
    library_groups.push_back(std::string(gr->gr_name) + ":" + std::to_string(gr->gr_gid));
    // gr_mem is an array of pointers ended by a null one. The names are copied because the next
    // fgetgrent reuses the storage.
    for (char **m = gr->gr_mem; *m != nullptr; ++m) library_members.emplace_back(gr->gr_name, *m);
  }
  std::fclose(f);
  std::vector<std::string> our_groups;
  for (const std::string &line : lines(group_text)) {
    if (const auto e = parse_group_line(line))
      our_groups.push_back(std::string(e->name) + ":" + std::to_string(e->gid));
  }
  EXPECT_EQ(our_groups, library_groups);
  // A member with a colon ("a:b") can be no user name.
  for (const auto &[name, member] : library_members) {
    if (member.find(':') == std::string::npos) {
      // bob, carol and dave have no line in the passwd text above, so membership has to follow
      // from the group's member list alone.
      EXPECT_EQ(User_Belongs_To_Group(member.c_str(), name.c_str()), 1) << name << " / " << member;
    }
  }
}

TEST_F(Files, LineReaderReadsLongLinesAndALastLineWithoutEnd) {
  const std::string long_line(100000, 'x');
  // Four lines come out of this: a short one, one of 100000 bytes, an empty one that must be kept,
  // and a last one that no newline ends.
  write("/tmp/lines", "one\n" + long_line + "\n\nlast");
  auto reader = nas::frame::LineReader::open(host("/tmp/lines"));
  ASSERT_TRUE(reader);
  std::vector<std::string> lines;
  // next returns false at the end of the file and also after a read error, so only the status
  // checked below tells a complete read from a broken one.
  for (std::string_view line; reader->next(line);) lines.emplace_back(line);
  EXPECT_TRUE(reader->status().is_ok());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", long_line, "", "last"}));
}

TEST_F(Files, LineReaderTellsMissingFromUnreadable) {
  // A missing file already fails in open, whereas a folder can be opened for reading and fails
  // only at the first read.
  EXPECT_EQ(nas::frame::LineReader::open(host("/tmp/none")).code(), NAS_ERR_NOT_EXIST);
  // A folder opens but cannot be read: the reader reports the error.
  auto reader = nas::frame::LineReader::open(host("/tmp"));
  ASSERT_TRUE(reader);
  std::string_view line;
  EXPECT_FALSE(reader->next(line));
  EXPECT_EQ(reader->status().code(), NAS_ERR_FAIL);
}

TEST_F(Files, NameListMatchesWholeLinesWithoutCase) {
  // The list has a CR line end, an empty line, a name with a blank inside, and a second spelling
  // of the first name.
  write("/tmp/names", "Dave\r\n\nerin.lee\nDomain Users\nDAVE\n");
  const std::string list = host("/tmp/names");
  struct Row {
    const char *asked;
    int code;
    const char *spelling;
  };
  // The asked name must equal a whole line. "Domain" is only the start of one, "dave\r" keeps a CR
  // that the stored line has lost, the empty name does not match the empty line, and a name with a
  // newline cannot span two lines.
  const Row rows[] = {
      {"dave", NAS_OK, "Dave"},          // the first of two spellings, CR dropped
      {"ERIN.LEE", NAS_OK, "erin.lee"},  {"domain users", NAS_OK, "Domain Users"},
      {"Domain", NAS_ERR_NO_USER, ""},   {"dave\r", NAS_ERR_NO_USER, ""},
      {"", NAS_ERR_NO_USER, ""},         {"dave\nerin.lee", NAS_ERR_NO_USER, ""},
  };
  for (const Row &row : rows) {
    auto found = nas::frame::find_listed_name(list, row.asked);
    EXPECT_EQ(found.code(), row.code) << row.asked;
    if (found) {
      EXPECT_EQ(*found, row.spelling) << row.asked;
    }
  }
  // A list that does not exist counts as one without the name; a list that exists but cannot be
  // read is a failure.
  EXPECT_EQ(nas::frame::find_listed_name(host("/tmp/none"), "dave").code(), NAS_ERR_NO_USER);
  EXPECT_EQ(nas::frame::find_listed_name(host("/tmp"), "dave").code(), NAS_ERR_FAIL);
}

TEST(NameList, ToolOutputBecomesOneNameALine) {
  // A start value that is not the answer shows that the function sets the count itself.
  std::size_t count = 99;
  // "b" loses its CR, the empty line and the line with a NUL are dropped, and "a" gains the
  // newline it lacked, which leaves two names.
  EXPECT_EQ(nas::frame::name_list_from_output("b\r\n\n" + std::string("x\0y\n", 4) + "a", count), "b\na\n");
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(nas::frame::name_list_from_output("", count), "");
  EXPECT_EQ(count, 0u);
}

}  // namespace
