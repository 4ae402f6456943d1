// The list operations: exact and case-insensitive removal, appending with
// the entries the list grammar cannot carry refused, and release of lists
// that mix the reader's nodes with added ones.
#include <kelvix/share_record.h>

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
