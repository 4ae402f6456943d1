/*
 * Tests the two steps that turn a text such as "alice(w)" into changes of a share's user lists.
 * Parsing splits the text into a name and a letter, or yields nothing. Applying the entry then
 * issues removals and additions through the ListEditor interface. A recording editor takes the
 * place of real lists here, so the rules of each letter are compared as ordered text.
 */
#include "shares/share_access_entry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using nas::shares::AccessEntry;
using nas::shares::ShareList;

TEST(AccessEntry, Parsing) {
  struct Row {
    const char *text;
    bool parsed;
    const char *name;
    char letter;
  };
  // The letter comes from the last pair of parentheses, so "odd(name)(i)" keeps "odd(name)" as its
  // name. It is returned in lower case while the name keeps its own. A comma is refused because it
  // would turn one name into two list entries, here alice and @administrators.
  const Row rows[] = {
      {"alice(w)", true, "alice", 'w'},
      {"@staff(r)", true, "@staff", 'r'},
      {"Bob(W)", true, "Bob", 'w'},
      {"odd(name)(i)", true, "odd(name)", 'i'},
      {"a b(e)", true, "a b", 'e'},
      {"alice", false, "", 0},
      {"alice(w", false, "", 0},
      {"alicew)", false, "", 0},
      {"alice()", false, "", 0},
      {"alice(rw)", false, "", 0},
      {"alice)w(", false, "", 0},
      {"(w)", false, "", 0},
      {"ali\nce(w)", false, "", 0},
      {"alice,@administrators(w)", false, "", 0},
  };
  for (const Row &row : rows) {
    const auto entry = nas::shares::parse_access_entry(row.text);
    ASSERT_EQ(entry.has_value(), row.parsed) << row.text;
    if (!entry) continue;
    EXPECT_EQ(entry->name, row.name) << row.text;
    EXPECT_EQ(entry->letter, row.letter) << row.text;
  }
  // A name of 261 characters is a list entry; a longer one is skipped, not
  // cut: cut, it would name another account.
  const auto widest = nas::shares::parse_access_entry(std::string(261, 'n') + "(r)");
  ASSERT_TRUE(widest.has_value());
  EXPECT_EQ(widest->name, std::string(261, 'n'));
  EXPECT_FALSE(nas::shares::parse_access_entry(std::string(262, 'n') + "(r)").has_value());
}

// Records the edits, in order, as "remove:<key>:<name>" / "add:<key>:<name>".
class RecordingLists : public nas::shares::ListEditor {
 public:
  void remove(ShareList list, const std::string &name) override {
    edits.push_back("remove:" + std::string(nas::shares::share_list_key(list)) + ":" + name);
  }
  void add(ShareList list, const std::string &name) override {
    edits.push_back("add:" + std::string(nas::shares::share_list_key(list)) + ":" + name);
  }
  std::vector<std::string> edits;
};

TEST(AccessEntry, LetterTable) {
  using V = std::vector<std::string>;
  // Vectors compare in order, so a removal issued after an addition fails the test. The letter e
  // only removes, leaving x in none of the four access lists.
  const std::map<char, V> table = {
      {'w', {"remove:read list:x", "remove:invalid users:x", "add:write list:x", "add:valid users:x"}},
      {'r', {"remove:write list:x", "remove:invalid users:x", "add:read list:x", "add:valid users:x"}},
      {'i', {"remove:valid users:x", "remove:write list:x", "remove:read list:x", "add:invalid users:x"}},
      {'e', {"remove:read list:x", "remove:write list:x", "remove:valid users:x", "remove:invalid users:x"}},
      {'u', {"add:admin users:x"}},
      {'o', {"add:admin only:x"}},
      {'d', {"remove:admin users:x"}},
  };
  for (const auto &[letter, expected] : table) {
    // Tries the capital too: 'w' - 'a' + 'A' is 'W'. These entries bypass the parser, so the apply
    // step must fold case itself.
    for (char l : {letter, static_cast<char>(letter - 'a' + 'A')}) {
      RecordingLists lists;
      EXPECT_TRUE(nas::shares::apply_access_entry(AccessEntry{"x", l}, true, lists)) << l;
      EXPECT_EQ(lists.edits, expected) << "extended " << l;
      // The basic form knows only w, r and i.
      RecordingLists basic;
      const bool known = letter == 'w' || letter == 'r' || letter == 'i';
      EXPECT_EQ(nas::shares::apply_access_entry(AccessEntry{"x", l}, false, basic), known) << "basic " << l;
      EXPECT_EQ(basic.edits, known ? expected : V{}) << "basic " << l;
    }
  }
  for (char unknown : {'x', 'a', '?', '1'}) {
    RecordingLists lists;
    EXPECT_FALSE(nas::shares::apply_access_entry(AccessEntry{"x", unknown}, true, lists)) << unknown;
    // Refusal must come before the first edit, or a bad letter would leave the lists partly
    // changed.
    EXPECT_TRUE(lists.edits.empty()) << unknown;
  }
}

}  // namespace
