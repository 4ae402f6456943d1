// Samba is the peer that reads what we write: on generated smb.conf files
// our records hold, for every share, exactly the list entries that Samba's
// testparm prints, before and after the writer rewrote the lists.
#include <kelvix/share.h>
#include <kelvix/share_record.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shares/user_list.h"
#include "tests/shares/share_fixture.h"
#include "tests/support/host_tool.h"
#include "tests/support/smb_conf_gen.h"

namespace {

using nas::testing::entries;
using Names = std::vector<std::string>;
using Section = std::map<std::string, std::string>;

// The list keys Samba knows ("admin only" is the appliance's own).
const std::pair<const char *, SMB_USER_NODE *SMB_SHARE_RECORD::*> kSambaLists[] = {
    {"invalid users", &SMB_SHARE_RECORD::invalid_users},
    {"read list", &SMB_SHARE_RECORD::read_list},
    {"write list", &SMB_SHARE_RECORD::write_list},
    {"valid users", &SMB_SHARE_RECORD::valid_users},
    {"admin users", &SMB_SHARE_RECORD::admin_users},
};

// testparm's dump: "[name]" headers and "\tkey = value" lines.
std::map<std::string, Section> parse_dump(const std::string &dump) {
  std::map<std::string, Section> sections;
  Section *current = nullptr;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      current = &sections[line.substr(1, line.size() - 2)];
    } else if (current != nullptr && line.rfind('\t', 0) == 0) {
      const auto eq = line.find(" = ");
      if (eq != std::string::npos) (*current)[line.substr(1, eq - 1)] = line.substr(eq + 3);
    }
  }
  return sections;
}

// testparm prints a list as its entries separated by blanks, an entry with
// blanks in double quotes.
Names dump_list(const std::string &value) {
  Names out;
  std::string entry;
  bool quoted = false, have = false;
  for (char c : value) {
    if (c == '"') {
      quoted = !quoted;
      have = true;
    } else if (c == ' ' && !quoted) {
      if (have) out.push_back(entry);
      entry.clear();
      have = false;
    } else {
      entry.push_back(c);
      have = true;
    }
  }
  if (have) out.push_back(entry);
  return out;
}

class TestparmPeer : public nas::testing::ShareFileTest {
 protected:
  // Compares every record with what testparm prints for its section; the
  // records are exactly the printed sections that have a comment.
  void expect_records_equal_testparm(const char *what) {
    const nas::testing::TestparmResult tp = nas::testing::testparm(host(nas::testing::kConf));
    ASSERT_TRUE(tp.loaded) << what << ": " << tp.messages;
    const auto sections = parse_dump(tp.dump);
    std::set<std::string> commented;
    for (const auto &[name, keys] : sections)
      if (name != "global" && name != "printers" && keys.count("comment") != 0) commented.insert(name);

    auto chain = read_chain();
    std::set<std::string> records;
    int compared = 0;
    for (const SMB_SHARE_RECORD *r = chain.get(); r != nullptr; r = r->next) {
      records.insert(r->name);
      const auto it = sections.find(r->name);
      ASSERT_NE(it, sections.end()) << what << ": " << r->name;
      for (const auto &[key, member] : kSambaLists) {
        const auto value = it->second.find(key);
        const Names samba = value == it->second.end() ? Names{} : dump_list(value->second);
        EXPECT_EQ(entries(r->*member), samba) << what << ": [" << r->name << "] " << key;
        ++compared;
      }
    }
    EXPECT_EQ(records, commented) << what;
    EXPECT_GT(compared, 0) << what;
  }
};

TEST_F(TestparmPeer, GeneratedFilesReadAsSambaReadsThem) {
  struct Shape {
    const char *name;
    nas::testing::SmbConfShape shape;
  };
  const Shape shapes[] = {{"64 shares x 20", {64, 20, true}}, {"1,000 shares x 50", {1000, 50, true}}};
  for (const Shape &s : shapes) {
    write_conf(nas::testing::generate_smb_conf(s.shape));
    expect_records_equal_testparm(s.name);

    // Rewritten in our grammar after edits, the lists still read the same
    // for Samba and for us.
    auto chain = read_chain();
    ASSERT_NE(chain, nullptr) << s.name;
    int k = 0;
    for (SMB_SHARE_RECORD *r = chain.get(); r != nullptr; r = r->next, ++k) {
      if (r->read_list != nullptr) r->read_list = Remove_User_From_List(r->read_list, r->read_list->name);
      ASSERT_TRUE(nas::shares::add_user_to_list_tail(&r->write_list, "new user " + std::to_string(k)).is_ok());
      ASSERT_TRUE(nas::shares::add_user_to_list_tail(&r->valid_users, "@\"new; group\"").is_ok());
      if (k % 2 == 0) nas::shares::free_user_list(&r->invalid_users);
    }
    ASSERT_EQ(smb_write_info(chain.get()), 0) << s.name;
    const std::string what = std::string(s.name) + ", rewritten";
    expect_records_equal_testparm(what.c_str());
  }
}

// Continued lines of every kind: our records hold what Samba reads, before
// and after the lists are rewritten.
TEST_F(TestparmPeer, ContinuedLinesReadAsSambaReadsThem) {
  write_conf(
      "[global]\nworkgroup = W\n"
      "[docs]\ncomment = d\npath = /tmp\nvalid users = \"alice\", \\\n  \"bob\"\n"
      "read list = a,\\ \r\n b,\\\r\n c\r\n; note \\\nwrite list = w1\n  \\\nadmin users = q\n"
      "[e]\ncomment = e \\\n[swallowed]\nwrite list = x\npath = /tmp\n"
      "[f] \\\ncomment = hidden\npath = /tmp\nwrite list = f\n"
      "[g]\ncomment = g\npath = /tmp/\\\nwrite list = notalist\ninvalid users = \"z\", \\\n");
  expect_records_equal_testparm("continued lines");
  auto chain = read_chain();
  ASSERT_NE(chain, nullptr);
  for (SMB_SHARE_RECORD *r = chain.get(); r != nullptr; r = r->next)
    ASSERT_TRUE(nas::shares::add_user_to_list_tail(&r->write_list, std::string("new ") + r->name).is_ok());
  ASSERT_EQ(smb_write_info(chain.get()), 0);
  expect_records_equal_testparm("continued lines, rewritten");
}

// Lines Samba reads otherwise than a plain reading would: a list line
// without "=" or with a longer name (skipped), runs of white space inside
// quotes (read as one), a NUL (the end of the line). Records and Samba
// agree, and still agree once the writer has put the lists back.
TEST_F(TestparmPeer, OddListLinesReadAsSambaReadsThem) {
  write_conf(std::string("[global]\nworkgroup = W\n"
                         "[docs]\ncomment = d\npath = /tmp\nwrite list = \"alice\"\nwrite list\n"
                         "read list = bob\nread lists = carol\nvalid users x = dave\n"
                         "admin users = \"Domain  Users\", \"a \\\n  b\"\n"
                         "invalid users = \"erin\"") +
             '\0' + ",\"frank\"\n");
  expect_records_equal_testparm("odd list lines");
  auto chain = read_chain();
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(smb_write_info(chain.get()), 0);
  expect_records_equal_testparm("odd list lines, rewritten");
}

// A share created in a file whose last line is continued on the next is a
// share of its own for Samba, and the share before it keeps its keys.
TEST_F(TestparmPeer, ShareCreatedAfterAContinuedLastLineIsItsOwn) {
  for (const char *ending : {"comment = d \\\n", "comment = d\\\\\n", "comment = d \\"}) {
    write_conf(std::string("[global]\nworkgroup = W\n[docs]\npath = /tmp/docs\n") + ending);
    NAS_SHARE_CREATE_INFO info{};
    std::snprintf(info.name, sizeof info.name, "%s", "new");
    std::snprintf(info.path, sizeof info.path, "%s", "/share/CACHEDEV1_DATA/new");
    std::snprintf(info.comment, sizeof info.comment, "%s", "n");
    ASSERT_EQ(Create_NAS_Share(&info), 0) << ending;
    const nas::testing::TestparmResult tp = nas::testing::testparm(host(nas::testing::kConf));
    ASSERT_TRUE(tp.loaded) << ending << ": " << tp.messages;
    const auto sections = parse_dump(tp.dump);
    ASSERT_EQ(sections.count("new"), 1u) << ending << "\n" << tp.dump;
    EXPECT_EQ(sections.at("new").at("path"), "/share/CACHEDEV1_DATA/new") << ending;
    EXPECT_EQ(sections.at("docs").at("path"), "/tmp/docs") << ending;
    EXPECT_EQ(sections.at("docs").count("valid users"), 0u) << ending;
    expect_records_equal_testparm(ending);
  }
}

}  // namespace
