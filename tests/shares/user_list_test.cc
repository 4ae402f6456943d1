// The list operations: exact and case-insensitive removal, appending with
// the entries the list grammar cannot carry refused, and release of lists
// that mix the reader's nodes with added ones.
#include <kelvix/share_record.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shares/user_list.h"
#include "tests/shares/share_fixture.h"

namespace {

using nas::testing::entries;
using nas::testing::make_list;
using Names = std::vector<std::string>;

struct ListGuard {
  SMB_USER_NODE *list = nullptr;
  ~ListGuard() { nas::shares::free_user_list(&list); }
};

TEST(UserList, RemoveUserFromListRemovesEveryExactMatch) {
  struct Case {
    const char *name;
    Names list;
    const char *remove;
    Names left;
  };
  const Case cases[] = {
      {"every equal entry, case kept", {"alice", "Alice", "bob", "alice"}, "alice", {"Alice", "bob"}},
      {"the head and the tail", {"alice", "bob", "alice"}, "alice", {"bob"}},
      {"nothing equal", {"alice", "bob"}, "carol", {"alice", "bob"}},
      {"quotes are part of the name here", {"alice"}, "\"alice\"", {"alice"}},
      {"a group entry", {"@staff", "staff"}, "@staff", {"staff"}},
      {"all of them", {"x", "x"}, "x", {}},
      {"an empty list", {}, "x", {}},
  };
  for (const Case &c : cases) {
    ListGuard g{make_list(c.list)};
    g.list = Remove_User_From_List(g.list, c.remove);
    EXPECT_EQ(entries(g.list), c.left) << c.name;
  }
  ListGuard g{make_list({"alice"})};
  EXPECT_EQ(Remove_User_From_List(g.list, nullptr), g.list) << "a null name changes nothing";
}

TEST(UserList, RemoveListEntryRemovesTheFirstMatchIgnoringCase) {
  struct Case {
    const char *name;
    Names list;
    const char *remove;
    int result;
    Names left;
  };
  const Case cases[] = {
      {"first match only, any case", {"Alice", "bob", "alice"}, "alice", 0, {"bob", "alice"}},
      {"quotes of the name are ignored", {"bob", "@Staff"}, "@\"staff\"", 0, {"bob"}},
      {"no such entry", {"alice"}, "carol", -1, {"alice"}},
      {"an empty list", {}, "alice", -1, {}},
  };
  for (const Case &c : cases) {
    ListGuard g{make_list(c.list)};
    EXPECT_EQ(nas::shares::remove_list_entry(&g.list, c.remove), c.result) << c.name;
    EXPECT_EQ(entries(g.list), c.left) << c.name;
  }
}

TEST(UserList, AddUserToListTailAppendsOnceAndRefusesWhatTheGrammarCannotCarry) {
  struct Case {
    const char *name;
    Names list;
    std::string add;
    int result;
    Names after;
  };
  const Case cases[] = {
      {"appended at the tail", {"alice"}, "bob", NAS_OK, {"alice", "bob"}},
      {"quotes are removed", {}, "\"bob\"", NAS_OK, {"bob"}},
      {"a group", {"alice"}, "@\"staff\"", NAS_OK, {"alice", "@staff"}},
      {"already there in another case", {"alice", "bob"}, "ALICE", NAS_OK, {"alice", "bob"}},
      {"blanks and semicolons stay inside the entry", {}, "Domain Users;x", NAS_OK, {"Domain Users;x"}},
      {"cut to 261 characters", {}, std::string(300, 'n'), NAS_OK, {std::string(261, 'n')}},
      {"a comma", {"alice"}, "bob,carol", NAS_ERR_ILLEGAL_NAME, {"alice"}},
      {"a line feed", {"alice"}, "bob\n[evil]", NAS_ERR_ILLEGAL_NAME, {"alice"}},
      {"a carriage return", {"alice"}, "bob\r", NAS_ERR_ILLEGAL_NAME, {"alice"}},
      {"a NUL", {"alice"}, std::string("bob\0x", 5), NAS_ERR_ILLEGAL_NAME, {"alice"}},
      {"empty", {"alice"}, "", NAS_ERR_EMPTY_NAME, {"alice"}},
      {"only quotes", {"alice"}, "\"\"", NAS_ERR_EMPTY_NAME, {"alice"}},
  };
  for (const Case &c : cases) {
    ListGuard g{make_list(c.list)};
    EXPECT_EQ(nas::shares::add_user_to_list_tail(&g.list, c.add).code(), c.result) << c.name;
    EXPECT_EQ(entries(g.list), c.after) << c.name;
  }
}

TEST(UserList, KeepEntriesContainingTestsSubstrings) {
  const std::string_view words[] = {"guest", "admin"};
  ListGuard g{make_list({"alice", "guest", "sysadmin", "@administrators", "Guest", "bob"})};
  nas::shares::keep_entries_containing(&g.list, words);
  EXPECT_EQ(entries(g.list), (Names{"guest", "sysadmin", "@administrators"}));
}

// The writer's grammar written plainly: entries joined by ",", a group's
// "@" outside its quotes, "" before a blank that follows a blank, empty
// entries left out, and the whole value refused (nullopt) when an entry
// holds a CR, LF or double quote.
std::optional<std::string> list_value_plainly(const std::vector<SMB_USER_NODE> &nodes) {
  std::string out;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  for (const SMB_USER_NODE &node : nodes) {
    const std::string text(node.name, strnlen(node.name, sizeof node.name));
    if (text.empty()) continue;
    if (text.find_first_of("\r\n\"") != std::string::npos) return std::nullopt;
    if (!out.empty()) out += ",";
    const std::size_t begin = text[0] == '@' ? 1 : 0;
    out += text[0] == '@' ? "@\"" : "\"";
    for (std::size_t i = begin; i < text.size(); ++i) {
      if (i > begin && blank(text[i]) && blank(text[i - 1])) out += "\"\"";
      out += text[i];
    }
    out += "\"";
  }
  return out;
}

// The writer's word-at-a-time copy against the plain grammar, on random
// lists whose entries run from empty to the node's whole capacity (no
// terminator), with stops at every offset a word can put them.
TEST(UserList, ListValuesFollowThePlainGrammar) {
  std::mt19937 rng(20261231);
  const char fill[] = "abcdefghijklmnopqrstuvwxyz0123456789 .-_ \t\v";
  const char stops[] = {'\r', '\n', '"'};
  for (int round = 0; round < 5000; ++round) {
    std::vector<SMB_USER_NODE> nodes(rng() % 6);
    for (SMB_USER_NODE &node : nodes) {
      std::memset(node.name, 0, sizeof node.name);
      const std::size_t len = rng() % 4 == 0 ? sizeof node.name - rng() % 3 : rng() % 20;
      for (std::size_t i = 0; i < len; ++i) node.name[i] = fill[rng() % (std::size(fill) - 1)];
      if (len > 0 && rng() % 3 == 0) node.name[0] = '@';
      if (len > 0 && rng() % 8 == 0) node.name[rng() % len] = stops[rng() % std::size(stops)];
    }
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
    if (!nodes.empty()) nodes.back().next = nullptr;

    const std::optional<std::string> expected = list_value_plainly(nodes);
    std::string ours = "read list = ";
    const nas::Status st = nas::shares::append_list_value(ours, nodes.empty() ? nullptr : nodes.data());
    if (expected) {
      ASSERT_TRUE(st.is_ok()) << "round " << round;
      ASSERT_EQ(ours, "read list = " + *expected) << "round " << round;
    } else {
      ASSERT_EQ(st.code(), NAS_ERR_INVALID) << "round " << round;
      ASSERT_EQ(ours, "read list = ") << "round " << round << ": left as it was";
    }
  }
}

class ChainMemory : public nas::testing::ShareFileTest {};

// Nodes of the reader and nodes added later live side by side in one list;
// removing either kind and releasing the chain frees each exactly once (the
// sanitizer build checks).
TEST_F(ChainMemory, MixedListsAreReleasedWithTheChain) {
  write_conf("[docs]\ncomment = d\nread list = a,b,c\nwrite list = w\n[more]\ncomment = m\n");
  auto chain = read_chain();
  ASSERT_NE(chain, nullptr);
  SMB_SHARE_RECORD *docs = chain.get();
  ASSERT_TRUE(nas::shares::add_user_to_list_tail(&docs->read_list, "d").is_ok());
  ASSERT_TRUE(nas::shares::add_user_to_list_tail(&docs->read_list, "e").is_ok());
  docs->read_list = Remove_User_From_List(docs->read_list, "b");  // a reader's node
  docs->read_list = Remove_User_From_List(docs->read_list, "d");  // an added node
  EXPECT_EQ(entries(docs->read_list), (Names{"a", "c", "e"}));
  nas::shares::free_user_list(&docs->write_list);
  EXPECT_EQ(docs->write_list, nullptr);
  ASSERT_TRUE(nas::shares::add_user_to_list_tail(&docs->next->admin_users, "x").is_ok());
  chain.reset();

  // A second chain reuses the memory of the first and reads the same.
  auto again = read_chain();
  EXPECT_EQ(nas::testing::describe(again.get()), "docs comment=d read_list=[a|b|c] write_list=[w]\nmore comment=m\n");
}

}  // namespace
