// smb_write_info: list lines rewritten in the list grammar, everything else
// byte for byte, under the lock, atomically, then the flash save.
#include <kelvix/share_access.h>
#include <kelvix/share_record.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "frame/file_lock.h"
#include "shares/user_list.h"
#include "tests/shares/share_fixture.h"

namespace {

using nas::testing::entries;
using nas::testing::find_record;
using nas::testing::make_list;

class ShareWriter : public nas::testing::ShareFileTest {
 protected:
  // Reads the file, lets `edit` change the chain, writes it back.
  int rewrite(void (*edit)(SMB_SHARE_RECORD *)) {
    auto chain = read_chain();
    if (edit != nullptr) edit(chain.get());
    return smb_write_info(chain.get());
  }

  std::vector<std::string> config_entries() const {
    std::vector<std::string> names;
    if (DIR *d = ::opendir(host("/etc/config").c_str())) {
      while (const dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

const char kFlashSave[] = "/etc/init.d/init_disk.sh";

// Every kind of line the writer must copy as it is, around list lines it
// must rewrite.
const std::string kMixed =
    "# comment line\n"
    "; another\n"
    "[global]\n"
    "\tworkgroup = WORKGROUP\n"
    "   read list = globals stay\n"
    "\n"
    "[printers]\n"
    "comment = All Printers\n"
    "path = /tmp\n"
    "printable = yes\n"
    "read list = alice ,bob\n"
    "[nocomment]\n"
    "path = /share/x\n"
    "write list = alice , bob\n"
    "[docs]\n"
    "read list = before the comment\n"
    "comment = Docs\t# tab\n"
    "path = /share/CACHEDEV1_DATA/docs\n"
    "browsable = Yes\n"
    "  invalid users =  \"carol\"  \r\n"
    "read list = \"alice\",@\"staff\"\n"
    "write list = alice bob;@\"Domain Admins\"\n"
    "valid users=alice\n"
    "admin users = admin\n"
    "admin only = root\n"
    "shadow:format = @GMT-%Y.%m.%d-%H:%M:%S\n"
    "[other]\n"
    "comment = Other\n"
    "oplocks = no\n"
    "read list = x";

TEST_F(ShareWriter, RewritesListLinesInTheGrammarAndCopiesTheRestByteForByte) {
  write_conf(kMixed);
  EXPECT_EQ(rewrite(nullptr), 0);
  EXPECT_EQ(conf(),
            "# comment line\n"
            "; another\n"
            "[global]\n"
            "\tworkgroup = WORKGROUP\n"
            "   read list = globals stay\n"
            "\n"
            "[printers]\n"
            "comment = All Printers\n"
            "path = /tmp\n"
            "printable = yes\n"
            "read list = alice ,bob\n"
            "[nocomment]\n"
            "path = /share/x\n"
            "write list = alice , bob\n"
            "[docs]\n"
            "read list = before the comment\n"
            "comment = Docs\t# tab\n"
            "path = /share/CACHEDEV1_DATA/docs\n"
            "browsable = Yes\n"
            "invalid users = \"carol\"\n"
            "read list = \"alice\",@\"staff\"\n"
            "write list = \"alice\",\"bob\",@\"Domain Admins\"\n"
            "valid users = \"alice\"\n"
            "admin users = \"admin\"\n"
            "admin only = \"root\"\n"
            "shadow:format = @GMT-%Y.%m.%d-%H:%M:%S\n"
            "[other]\n"
            "comment = Other\n"
            "oplocks = no\n"
            "read list = \"x\"\n");
  // Written back, the file reads as the same records.
  const std::string before = conf();
  auto chain = read_chain();
  EXPECT_EQ(smb_write_info(chain.get()), 0);
  EXPECT_EQ(conf(), before);
}

// A continued list is one line: it is rewritten whole. Lines inside a
// continued line of another key stay as they are.
TEST_F(ShareWriter, ContinuedLinesAreRewrittenWhole) {
  const std::string global = "[global]\nworkgroup = W\n";
  struct Row {
    const char *name;
    std::string before;
    std::string after;
  } rows[] = {
      {"a continued list", "[docs]\ncomment = d\nvalid users = \"alice\", \\\n  \"bob\"\npath = /p\n",
       "[docs]\ncomment = d\nvalid users = \"alice\",\"bob\"\npath = /p\n"},
      {"chained, CRLF", "[docs]\r\ncomment = d\r\nread list = a,\\\r\n b,\\\r\n c\r\n",
       "[docs]\r\ncomment = d\r\nread list = \"a\",\"b\",\"c\"\n"},
      {"open at the end of the file", "[docs]\ncomment = d\nread list = a,\\\n", "[docs]\ncomment = d\nread list = \"a\"\n"},
      {"a list line inside a continued line", "[docs]\ncomment = d\npath = /tmp/\\\nwrite list = bob\n",
       "[docs]\ncomment = d\npath = /tmp/\\\nwrite list = bob\n"},
      {"a comment line is never continued", "[docs]\ncomment = d\n; note \\\nwrite list = bob\n",
       "[docs]\ncomment = d\n; note \\\nwrite list = \"bob\"\n"},
      {"a header inside a continued line", "[docs]\ncomment = d \\\n[b]\ncomment = B\nwrite list = bob\n",
       "[docs]\ncomment = d \\\n[b]\ncomment = B\nwrite list = \"bob\"\n"},
      {"a comment line inside a continued header", "[docs] \\\ncomment = hidden\nwrite list = bob\n",
       "[docs] \\\ncomment = hidden\nwrite list = bob\n"},
      {"a first line of nothing but the mark", "[docs]\ncomment = d\n  \\\nwrite list = bob\n",
       "[docs]\ncomment = d\nwrite list = \"bob\"\n"},
  };
  for (const Row &r : rows) {
    write_conf(global + r.before);
    EXPECT_EQ(rewrite(nullptr), 0) << r.name;
    EXPECT_EQ(conf(), global + r.after) << r.name;
  }
  // An edit elsewhere keeps every entry of a continued list.
  write_conf(global + "[docs]\ncomment = d\npath = /tmp\nvalid users = \"alice\", \\\n  \"bob\"\n");
  EXPECT_EQ(Remove_User_From_Section_Ex("nobody"), 0);
  EXPECT_EQ(conf(), global + "[docs]\ncomment = d\npath = /tmp\nvalid users = \"alice\",\"bob\"\n");
}

TEST_F(ShareWriter, ChangedListsAreWrittenAndOtherFieldsAreNot) {
  write_conf(
      "[global]\nworkgroup = W\n"
      "[docs]\ncomment = d\nread list = \"alice\",@\"staff\"\nwrite list = \"bob\"\nvalid users = \"root\"\n"
      "[pub]\ncomment = p\npath = /share/pub\n");
  EXPECT_EQ(rewrite([](SMB_SHARE_RECORD *c) {
              SMB_SHARE_RECORD *docs = find_record(c, "docs");
              nas::shares::free_user_list(&docs->write_list);  // emptied list
              ASSERT_TRUE(nas::shares::add_user_to_list_tail(&docs->read_list, "\"carol\"").is_ok());
              ASSERT_TRUE(nas::shares::add_user_to_list_tail(&docs->valid_users, "@Domain Users").is_ok());
              std::strcpy(find_record(c, "pub")->path, "/elsewhere");  // not a list: never written
            }),
            0);
  EXPECT_EQ(conf(),
            "[global]\nworkgroup = W\n"
            "[docs]\ncomment = d\nread list = \"alice\",@\"staff\",\"carol\"\nwrite list = \nvalid users = "
            "\"root\",@\"Domain Users\"\n"
            "[pub]\ncomment = p\npath = /share/pub\n");
}

// A section written by hand often has no list lines at all. A deny of
// carol (and alice's write right) set in the record of such a section was
// written nowhere, smb_write_info answered 0, and carol went on reading the
// share: a list with entries gets a line when its section has none.
TEST_F(ShareWriter, AListWithEntriesGetsALineWhereItsSectionHasNone) {
  struct Row {
    const char *name;
    const char *before;
    const char *after;
  } rows[] = {
      {"after the comment line", "[pub]\ncomment = p\npath = /share/pub\n",
       "[pub]\ncomment = p\ninvalid users = \"carol\"\nwrite list = \"alice\"\nadmin users = \"admin\"\n"
       "path = /share/pub\n"},
      {"after the last list line, before blank and comment lines",
       "[pub]\ncomment = p\nwrite list = \"bob\"\npath = /share/pub\n\n# next\n[x]\ncomment = x\n",
       "[pub]\ncomment = p\nwrite list = \"alice\"\ninvalid users = \"carol\"\nadmin users = \"admin\"\n"
       "path = /share/pub\n\n# next\n[x]\ncomment = x\n"},
      // A line added after the comment would end dave's deny for Samba.
      {"a list set before the comment line gets no line", "[pub]\ninvalid users = dave\ncomment = p\n",
       "[pub]\ninvalid users = dave\ncomment = p\nwrite list = \"alice\"\nadmin users = \"admin\"\n"},
      {"a last line without its line end", "[pub]\ncomment = p",
       "[pub]\ncomment = p\ninvalid users = \"carol\"\nwrite list = \"alice\"\nadmin users = \"admin\"\n"},
      {"after a last list line without its line end, replaced", "[pub]\ncomment = p\nwrite list = bob",
       "[pub]\ncomment = p\nwrite list = \"alice\"\ninvalid users = \"carol\"\nadmin users = \"admin\"\n"},
      // Its "\\" is text while no line follows; then it joins an empty
      // line, or the lines added would be more of the comment.
      {"a last line that ends in the continuation mark", "[pub]\ncomment = p \\",
       "[pub]\ncomment = p \\\n\ninvalid users = \"carol\"\nwrite list = \"alice\"\nadmin users = \"admin\"\n"},
      {"a run still open at the end of the file", "[pub]\ncomment = p \\\n",
       "[pub]\ncomment = p \\\n\ninvalid users = \"carol\"\nwrite list = \"alice\"\nadmin users = \"admin\"\n"},
      {"after a continued line", "[pub]\ncomment = p \\\n  q\nread list = x \\\n y\n[z]\n",
       "[pub]\ncomment = p \\\n  q\nread list = \"x\",\"y\"\ninvalid users = \"carol\"\nwrite list = \"alice\"\n"
       "admin users = \"admin\"\n[z]\n"},
  };
  for (const Row &r : rows) {
    write_conf(r.before);
    EXPECT_EQ(rewrite([](SMB_SHARE_RECORD *c) {
                SMB_SHARE_RECORD *pub = find_record(c, "pub");
                ASSERT_TRUE(nas::shares::add_user_to_list_tail(&pub->invalid_users, "carol").is_ok());
                nas::shares::free_user_list(&pub->write_list);
                ASSERT_TRUE(nas::shares::add_user_to_list_tail(&pub->write_list, "alice").is_ok());
                ASSERT_TRUE(nas::shares::add_user_to_list_tail(&pub->admin_users, "admin").is_ok());
                // Written only where the section has them: "admin only",
                // which Samba ignores, and "valid users", whose absence
                // opens the share to everyone.
                ASSERT_TRUE(nas::shares::add_user_to_list_tail(&pub->admin_only, "root").is_ok());
                ASSERT_TRUE(nas::shares::add_user_to_list_tail(&pub->valid_users, "root").is_ok());
              }),
              0)
        << r.name;
    EXPECT_EQ(conf(), r.after) << r.name;
    // Written back as read, the file stays as it is.
    const std::string once = conf();
    EXPECT_EQ(rewrite(nullptr), 0) << r.name;
    EXPECT_EQ(conf(), once) << r.name;
  }
}

// A list line added to a share replaces, for Samba, the list the share
// has from [global] or from another section it takes for the share: bob,
// denied there, would be let in by carol's deny. Such a list, and every
// list where an included file or a copied share may set it, gets no line.
TEST_F(ShareWriter, NoLineIsAddedForAListSambaReadsElsewhere) {
  struct Row {
    const char *name;
    const char *before;
    const char *after;  // null: as before
  } rows[] = {
      {"both set in [global]", "[global]\ninvalid users = bob\nread list = erin\n[pub]\ncomment = p\npath = /tmp\n",
       nullptr},
      {"one set in [global]", "[global]\ninvalid users = bob\n[pub]\ncomment = p\n",
       "[global]\ninvalid users = bob\n[pub]\ncomment = p\nread list = \"alice\"\n"},
      {"set in a later section of the share", "[pub]\ncomment = p\n[x]\ncomment = x\n[PUB]\ninvalid users = bob\n",
       "[pub]\ncomment = p\nread list = \"alice\"\n[x]\ncomment = x\n[PUB]\ninvalid users = bob\n"},
      {"an included file anywhere", "[x]\ncomment = x\ninclude = /etc/other.conf\n[pub]\ncomment = p\n", nullptr},
      {"the share copies another", "[x]\ncomment = x\n[pub]\ncomment = p\nCopy = x\n", nullptr},
      {"another share copies one", "[y]\ncomment = y\n[x]\ncopy = y\n[pub]\ncomment = p\n",
       "[y]\ncomment = y\n[x]\ncopy = y\n[pub]\ncomment = p\ninvalid users = \"carol\"\nread list = \"alice\"\n"},
  };
  for (const Row &r : rows) {
    write_conf(r.before);
    EXPECT_EQ(rewrite([](SMB_SHARE_RECORD *c) {
                SMB_SHARE_RECORD *pub = find_record(c, "pub");
                ASSERT_NE(pub, nullptr);
                ASSERT_TRUE(nas::shares::add_user_to_list_tail(&pub->invalid_users, "carol").is_ok());
                ASSERT_TRUE(nas::shares::add_user_to_list_tail(&pub->read_list, "alice").is_ok());
              }),
              0)
        << r.name;
    EXPECT_EQ(conf(), r.after ? r.after : r.before) << r.name;
  }
}

// Samba reads 'valid users = ""' and 'valid users = ,' as a list of no one
// (the share is closed), "valid users = " as no list at all (the share is
// open). A line of no entries is read as an empty list, and must stay as
// it is while that list stays empty.
TEST_F(ShareWriter, ALineOfNoEntriesStaysWhileItsListStaysEmpty) {
  struct Row {
    const char *name;
    const char *line;
    void (*edit)(SMB_SHARE_RECORD *);
    const char *after;
  } rows[] = {
      {"empty quotes", "valid users = \"\"\n", nullptr, "valid users = \"\"\n"},
      {"only separators", "valid users = , ;\n", nullptr, "valid users = , ;\n"},
      {"an entry added",
       "valid users = \"\"\n",
       [](SMB_SHARE_RECORD *c) { ASSERT_TRUE(nas::shares::add_user_to_list_tail(&c->valid_users, "bob").is_ok()); },
       "valid users = \"bob\"\n"},
      {"a list emptied by the caller",
       "valid users = \"alice\"\n",
       [](SMB_SHARE_RECORD *c) { c->valid_users = Remove_User_From_List(c->valid_users, "alice"); },
       "valid users = \n"},
  };
  for (const Row &r : rows) {
    write_conf(std::string("[docs]\ncomment = d\n") + r.line);
    EXPECT_EQ(rewrite(r.edit), 0) << r.name;
    EXPECT_EQ(conf(), std::string("[docs]\ncomment = d\n") + r.after) << r.name;
  }
}

// Samba skips a list line without "=" and one whose name only begins like
// a list key. Read as the list, such a line emptied or set it, and writing
// the chain back put that list over the line Samba reads: alice lost her
// write right, the read list became carol, the share was closed to all but
// dave.
TEST_F(ShareWriter, LinesThatOnlyBeginLikeAListKeyAreNoListLines) {
  const std::string text =
      "[docs]\ncomment = d\n"
      "write list = \"alice\"\n"
      "write list\n"
      "read list = \"bob\"\n"
      "read lists = \"carol\"\n"
      "valid users x = \"dave\"\n"
      "invalid usersx=\"erin\"\n";
  write_conf(text);
  auto chain = read_chain();
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(entries(chain->write_list), (std::vector<std::string>{"alice"}));
  EXPECT_EQ(entries(chain->read_list), (std::vector<std::string>{"bob"}));
  EXPECT_EQ(entries(chain->valid_users), std::vector<std::string>{});
  EXPECT_EQ(entries(chain->invalid_users), std::vector<std::string>{});
  EXPECT_EQ(smb_write_info(chain.get()), 0);
  EXPECT_EQ(conf(), text);
}

// Samba reads a line as a C string: what follows a NUL is not read. Taken
// as entries, "carol" had write access for the lookups, and a rewrite gave
// it to her in Samba too.
TEST_F(ShareWriter, ANulEndsAListLineAsItDoesForSamba) {
  const std::string text = std::string("[docs]\ncomment = d\nwrite list = \"alice\"") + '\0' + ",\"carol\"\n";
  write_conf(text);
  auto chain = read_chain();
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(entries(chain->write_list), (std::vector<std::string>{"alice"}));
  EXPECT_EQ(Get_NAS_User_Security_For_Share("alice", "docs"), 2);
  EXPECT_EQ(Get_NAS_User_Security_For_Share("carol", "docs"), 0);
  EXPECT_EQ(smb_write_info(chain.get()), 0);
  EXPECT_EQ(conf(), "[docs]\ncomment = d\nwrite list = \"alice\"\n");
}

// Samba reads a run of white space as its first byte, inside quotes too:
// a run in an entry (as '"a "" b"' gives it) must be written so that it
// reads back whole, or a rewrite of the unchanged chain changes the entry.
TEST_F(ShareWriter, RunsOfBlanksInAnEntryReadBackWhole) {
  struct Row {
    const char *entry;
    const char *written;
  };
  const Row rows[] = {
      {"Domain  Users", "\"Domain \"\" Users\""},
      {"@big \t team", "@\"big \"\"\t\"\" team\""},
      {"  ", "\" \"\" \""},
      {"a\v\fb", "\"a\v\"\"\fb\""},
      {"one space", "\"one space\""},
      {"a longer name with  two blanks", "\"a longer name with \"\" two blanks\""},
  };
  for (const Row &row : rows) {
    write_conf("[docs]\ncomment = d\nwrite list = x\n");
    auto chain = read_chain();
    ASSERT_NE(chain, nullptr);
    nas::shares::free_user_list(&chain->write_list);
    ASSERT_TRUE(nas::shares::add_user_to_list_tail(&chain->write_list, row.entry).is_ok()) << row.entry;
    EXPECT_EQ(smb_write_info(chain.get()), 0) << row.entry;
    EXPECT_EQ(conf(), std::string("[docs]\ncomment = d\nwrite list = ") + row.written + "\n") << row.entry;
    auto again = read_chain();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(entries(again->write_list), (std::vector<std::string>{row.entry})) << row.entry;
  }
  // Read from a file that Samba reads as "a  b", written back unchanged.
  write_conf("[docs]\ncomment = d\nread list = \"a \"\" b\",c\n");
  auto chain = read_chain();
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(entries(chain->read_list), (std::vector<std::string>{"a  b", "c"}));
  EXPECT_EQ(smb_write_info(chain.get()), 0);
  auto again = read_chain();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(entries(again->read_list), (std::vector<std::string>{"a  b", "c"}));
}

TEST_F(ShareWriter, TheKthSectionOfANameTakesTheKthRecordOfThatName) {
  write_conf(
      "[docs]\ncomment = a\nread list = x\n[docs]\nread list = untouched, no comment\n"
      "[docs]\ncomment = b\nread list = y\n");
  EXPECT_EQ(rewrite([](SMB_SHARE_RECORD *c) {
              ASSERT_NE(c->next, nullptr);
              ASSERT_TRUE(nas::shares::add_user_to_list_tail(&c->read_list, "first").is_ok());
              ASSERT_TRUE(nas::shares::add_user_to_list_tail(&c->next->read_list, "second").is_ok());
            }),
            0);
  EXPECT_EQ(conf(),
            "[docs]\ncomment = a\nread list = \"x\",\"first\"\n[docs]\nread list = untouched, no comment\n"
            "[docs]\ncomment = b\nread list = \"y\",\"second\"\n");
}

// The pairing must not depend on the chain listing its records in file
// order: a caller may relink them. Each row gives the file's section names,
// the chain's order (indexes of the records as read), and the record each
// section must get; every record's read list is set to its index.
TEST_F(ShareWriter, PairingByNameHoldsWhateverTheChainOrder) {
  struct Row {
    const char *what;
    std::vector<std::string> sections;
    std::vector<int> chain_order;
    std::vector<int> expected;  // per section, the index of its record
  };
  const Row rows[] = {
      {"file order", {"a", "b", "c"}, {0, 1, 2}, {0, 1, 2}},
      {"orders part after the first", {"a", "b", "c"}, {0, 2, 1}, {0, 1, 2}},
      {"orders part at once", {"a", "b", "c"}, {2, 1, 0}, {0, 1, 2}},
      {"repeated name after the orders part", {"a", "b", "a"}, {0, 2, 1}, {0, 1, 2}},
      {"repeated name handed out in order", {"a", "a", "b"}, {0, 1, 2}, {0, 1, 2}},
      {"repeated name, its records swapped", {"a", "b", "a"}, {2, 1, 0}, {2, 1, 0}},
  };
  for (const Row &row : rows) {
    std::string text;
    for (const std::string &name : row.sections) text += "[" + name + "]\ncomment = c\nread list = old\n";
    write_conf(text);
    SMB_SHARE_RECORD *head = SMB_Get_Share_Info();
    std::vector<SMB_SHARE_RECORD *> read;
    for (SMB_SHARE_RECORD *r = head; r != nullptr; r = r->next) read.push_back(r);
    ASSERT_EQ(read.size(), row.sections.size()) << row.what;
    for (std::size_t i = 0; i < read.size(); ++i) {
      read[i]->read_list = nullptr;  // arena nodes: released with the chain
      ASSERT_TRUE(nas::shares::add_user_to_list_tail(&read[i]->read_list, "r" + std::to_string(i)).is_ok())
          << row.what;
    }
    for (std::size_t i = 0; i < row.chain_order.size(); ++i)
      read[row.chain_order[i]]->next = i + 1 < row.chain_order.size() ? read[row.chain_order[i + 1]] : nullptr;
    SMB_SHARE_RECORD *chain = read[row.chain_order[0]];
    EXPECT_EQ(smb_write_info(chain), 0) << row.what;
    SMB_Free_Share_Info(chain);

    std::string expected;
    for (std::size_t i = 0; i < row.sections.size(); ++i)
      expected += "[" + row.sections[i] + "]\ncomment = c\nread list = \"r" + std::to_string(row.expected[i]) + "\"\n";
    EXPECT_EQ(conf(), expected) << row.what;
  }
}

// A record's name field holds 64 characters of its section's name. Two
// sections whose names begin with the same 64 are two shares: when the
// file has changed since the chain was read, a section must not take the
// record of the other, whose lists would replace its own (here a deny).
TEST_F(ShareWriter, SectionsWhoseNamesShareTheFirst64CharactersKeepTheirOwnRecords) {
  const std::string prefix(64, 'n');
  const std::string one = "[" + prefix + " one]\ncomment = 1\ninvalid users = \"bob\"\n";
  const std::string two = "[" + prefix + " two]\ncomment = 2\ninvalid users = \"mallory\"\n";
  struct Row {
    const char *what;
    std::string read;   // the file the chain is read from
    std::string later;  // the file when the chain is written
  };
  const Row rows[] = {
      {"the first section removed since", one + two, two},
      {"a section put before it since", two, one + two},
  };
  for (const Row &row : rows) {
    write_conf(row.read);
    auto chain = read_chain();
    write_conf(row.later);
    EXPECT_EQ(smb_write_info(chain.get()), 0) << row.what;
    EXPECT_EQ(conf(), row.later) << row.what;
  }
}

// Samba takes a section name in other case or blanks for the same share.
// When another writer has respelt a section's name since the chain was
// read, the section must still get its record: a deny added through the
// chain was dropped with success answered. A section of the record's own
// spelling, where there is one, keeps taking it.
TEST_F(ShareWriter, ASectionRespeltSinceTheReadKeepsItsRecord) {
  struct Row {
    const char *what;
    std::string read;      // the file the chain is read from
    std::string later;     // the file when the chain is written
    std::string expected;  // after bob was added to the record's invalid users
  };
  const Row rows[] = {
      {"case changed", "[Docs]\ncomment = d\ninvalid users = carol\n",
       "[docs]\ncomment = d\ninvalid users = carol\n",
       "[docs]\ncomment = d\ninvalid users = \"carol\",\"bob\"\n"},
      {"a run of blanks widened", "[team docs]\ncomment = d\ninvalid users = carol\n",
       "[Team  Docs]\ncomment = d\npath = /x\n",
       "[Team  Docs]\ncomment = d\ninvalid users = \"carol\",\"bob\"\npath = /x\n"},
      {"a respelt section before one of the record's spelling",
       "[Docs]\ncomment = d\ninvalid users = carol\n",
       "[DOCS]\ncomment = n\nread list = x\n[Docs]\ncomment = d\ninvalid users = carol\n",
       "[DOCS]\ncomment = n\nread list = x\n[Docs]\ncomment = d\ninvalid users = \"carol\",\"bob\"\n"},
      {"another share keeps its lists", "[a]\ncomment = a\ninvalid users = carol\n[b]\ncomment = b\n",
       "[B]\ncomment = b\npath = /b\n[A]\ncomment = a\n",
       "[B]\ncomment = b\npath = /b\n[A]\ncomment = a\ninvalid users = \"carol\",\"bob\"\n"},
  };
  for (const Row &row : rows) {
    write_conf(row.read);
    auto chain = read_chain();
    ASSERT_NE(chain, nullptr) << row.what;
    ASSERT_TRUE(nas::shares::add_user_to_list_tail(&chain->invalid_users, "bob").is_ok()) << row.what;
    write_conf(row.later);
    EXPECT_EQ(smb_write_info(chain.get()), 0) << row.what;
    EXPECT_EQ(conf(), row.expected) << row.what;
  }
}

TEST_F(ShareWriter, SectionsWithoutRecordAreCopied) {
  // The chain is older than the file: a share added since keeps its lines.
  write_conf("[docs]\ncomment = d\nread list = a\n");
  auto chain = read_chain();
  write_conf("[docs]\ncomment = d\nread list = a\n[new]\ncomment = n\nread list = b ,c\n");
  EXPECT_EQ(smb_write_info(chain.get()), 0);
  EXPECT_EQ(conf(), "[docs]\ncomment = d\nread list = \"a\"\n[new]\ncomment = n\nread list = b ,c\n");
  // A header with a note after its "]" opens a section of its own, whose
  // lines the record before it does not take.
  write_conf("[docs]\ncomment = d\nread list = a\n[new] ; added by hand\ncomment = n\nread list = b ,c\n");
  EXPECT_EQ(smb_write_info(chain.get()), 0);
  EXPECT_EQ(conf(), "[docs]\ncomment = d\nread list = \"a\"\n[new] ; added by hand\ncomment = n\nread list = b ,c\n");
  // No chain at all: the whole file is copied.
  write_conf(kMixed);
  EXPECT_EQ(smb_write_info(nullptr), 0);
  EXPECT_EQ(conf(), kMixed);
}

TEST_F(ShareWriter, EntriesThatWouldChangeTheLineAreRefused) {
  struct BadEntry {
    const char *name;
    const char *text;
  };
  const BadEntry cases[] = {{"line feed", "ali\nce"}, {"carriage return", "ali\rce"}, {"double quote", "ali\"ce"}};
  const std::string original = "[docs]\ncomment = d\nread list = \"bob\"\n";
  for (const BadEntry &c : cases) {
    write_conf(original);
    auto chain = read_chain();
    ASSERT_NE(chain, nullptr);
    std::strcpy(chain->read_list->name, c.text);  // a caller writing into the node itself
    const auto calls_before = tools_run().size();
    EXPECT_EQ(smb_write_info(chain.get()), NAS_ERR_INVALID) << c.name;
    EXPECT_EQ(conf(), original) << c.name;
    EXPECT_EQ(tools_run().size(), calls_before) << c.name << ": no flash save";
  }
  // An empty entry is simply left out.
  write_conf(original);
  auto chain = read_chain();
  chain->read_list->name[0] = '\0';
  EXPECT_EQ(smb_write_info(chain.get()), 0);
  EXPECT_EQ(conf(), "[docs]\ncomment = d\nread list = \n");
}

TEST_F(ShareWriter, MissingFileIsNotCreated) {
  write_conf("[docs]\ncomment = d\nread list = a\n");
  auto chain = read_chain();
  ASSERT_EQ(::unlink(host(nas::testing::kConf).c_str()), 0);
  EXPECT_EQ(smb_write_info(chain.get()), NAS_ERR_OPEN);
  EXPECT_FALSE(exists(nas::testing::kConf));
  EXPECT_TRUE(tools_run().empty());
}

TEST_F(ShareWriter, ReplacesTheRealFileAtomicallyAndRunsTheFlashSave) {
  write_conf("[docs]\ncomment = d\nread list = a\n");
  ASSERT_EQ(::chmod(host(nas::testing::kConf).c_str(), 0640), 0);
  EXPECT_EQ(rewrite(nullptr), 0);

  struct stat st;
  ASSERT_EQ(::lstat(host("/etc/smb.conf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  ASSERT_EQ(::stat(host(nas::testing::kConf).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "mode kept";
  EXPECT_EQ(config_entries(), (std::vector<std::string>{"Kelvix.conf", "smb.conf", "smb.conf.lckfile"}))
      << "only the lock file is new: no temporary left";
  EXPECT_EQ(tool_calls(), (std::vector<std::vector<std::string>>{{kFlashSave, "update_flash_config"}}));
}

TEST_F(ShareWriter, ReturnsTheFlashSaveStatus) {
  write_conf("[docs]\ncomment = d\nread list = a\n");
  write(kFlashSave, "#!/bin/sh\nexit 3\n", 0755);
  EXPECT_EQ(rewrite(nullptr), 3 * 256);
  EXPECT_EQ(conf(), "[docs]\ncomment = d\nread list = \"a\"\n") << "the file was replaced all the same";
  ASSERT_EQ(::unlink(host(kFlashSave).c_str()), 0);
  EXPECT_EQ(rewrite(nullptr), 256) << "a missing flash-save command";
}

TEST_F(ShareWriter, WaitsForTheLockOfTheConfigurationFile) {
  write_conf("[docs]\ncomment = d\nread list = a\n");
  auto chain = read_chain();
  // Held by another writer (the configuration-file service takes the same
  // lock on the real path of /etc/smb.conf).
  auto lock = nas::frame::FileLock::acquire(host("/etc/smb.conf"), nas::frame::LockMode::kExclusive);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->real_path(), host(nas::testing::kConf));
  std::atomic<int> result{-100};
  std::thread writer([&] { result = smb_write_info(chain.get()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(result.load(), -100) << "the writer went ahead of the lock";
  EXPECT_EQ(conf(), "[docs]\ncomment = d\nread list = a\n");
  lock->release();
  writer.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(conf(), "[docs]\ncomment = d\nread list = \"a\"\n");
}

TEST_F(ShareWriter, LongListLinesAreWrittenWhole) {
  std::string names;
  std::vector<std::string> expected;
  for (int k = 0; names.size() < 300000; ++k) {
    const std::string n = "user" + std::to_string(k);
    names += (k > 0 ? "," : "") + ("\"" + n + "\"");
    expected.push_back(n);
  }
  const std::string text = "[docs]\ncomment = d\nread list = " + names + "\nwrite list = b\n";
  write_conf(text);
  EXPECT_EQ(rewrite([](SMB_SHARE_RECORD *c) {
              ASSERT_TRUE(nas::shares::add_user_to_list_tail(&c->write_list, "c").is_ok());
            }),
            0);
  EXPECT_EQ(conf(), "[docs]\ncomment = d\nread list = " + names + "\nwrite list = \"b\",\"c\"\n");
  auto chain = read_chain();
  EXPECT_EQ(nas::testing::entries(chain->read_list), expected);
}

// An entry longer than a node holds reaches the record as its first 263
// bytes only. Written back so, a rewrite for any other share or list would
// turn a deny or a grant of a long name into one of another name (the
// group named by its first bytes, or nobody): the line's entry goes back
// whole, in its place, while the record still holds what was read of it.
TEST_F(ShareWriter, EntriesLongerThanANodeAreWrittenBackWhole) {
  const std::string group = std::string(262, 'g') + "one";   // read as "@" and the 262 g's
  const std::string other = std::string(262, 'h') + "two  parts";
  const std::string text = "[a]\ncomment = a\nread list = alice\n"
                           "[b]\ncomment = b\ninvalid users = @\"" + group + "\",bob, @\"" + other + "\"\n";
  const std::string whole_other = "@\"" + std::string(262, 'h') + "two parts\"";  // its run of blanks as Samba reads it
  const std::string whole = "@\"" + group + "\",\"bob\"," + whole_other;
  struct Case {
    const char *what;
    void (*edit)(SMB_SHARE_RECORD *);
    std::string invalid_users;
  };
  const Case cases[] = {
      {"another share's list edited",
       [](SMB_SHARE_RECORD *c) { ASSERT_TRUE(nas::shares::add_user_to_list_tail(&c->read_list, "carol").is_ok()); },
       whole},
      {"a name added to the list",
       [](SMB_SHARE_RECORD *c) {
         ASSERT_TRUE(nas::shares::add_user_to_list_tail(&c->next->invalid_users, "dave").is_ok());
       },
       whole + ",\"dave\""},
      {"the long entry removed by what was read of it",
       [](SMB_SHARE_RECORD *c) {
         ASSERT_EQ(nas::shares::remove_list_entry(&c->next->invalid_users, "@" + std::string(262, 'g')), 0);
       },
       "\"bob\"," + whole_other},
  };
  for (const Case &c : cases) {
    write_conf(text);
    EXPECT_EQ(rewrite(c.edit), 0) << c.what;
    const std::string out = conf();
    const auto at = out.find("invalid users = ");
    ASSERT_NE(at, std::string::npos) << c.what;
    EXPECT_EQ(out.substr(at + 16, out.find('\n', at) - at - 16), c.invalid_users) << c.what;
  }
}

}  // namespace
