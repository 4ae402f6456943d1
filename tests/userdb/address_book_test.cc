// The generic operations on a database path: schema, stored texts, codes,
// ranges and the record's ownership rule.
#include <kelvix/userdb.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/sandbox_test.h"
#include "tests/userdb/userdb_test_support.h"

namespace nas::testing {
namespace {

// Tests hand this path to the library as it stands, but a Peer opens the same file directly and so
// needs it mapped with host() first. SetUp puts the schema here for each test.
constexpr char kBook[] = "/etc/config/book.db";

// Rows normally go in through the library and are checked through a Peer, which runs its own SQL
// on the file. A mistake the library makes the same way when writing and when reading therefore
// still shows.
class AddressBookTest : public SandboxTest {
 protected:
  // The base set-up has to come first, because the database path is used only after it. The create
  // must return NAS_OK, which also proves that no tables were left at this path: existing ones
  // would give NAS_ERR_NO_SHADOW. A failed assertion here keeps the test body from running.
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_EQ(Address_Book_DB_Create_Tbl(kBook), NAS_OK);
  }

  // Type 1 stores the record in USER_INFO and type 2 in GROUP_INFO. An empty note is not set at
  // all, so the field stays as the Record constructor left it. The code is returned unchecked for
  // the caller to assert.
  int add(int type, const std::string &name, long long uid, const std::string &note = "") {
    Record r(type, name, uid);
    if (!note.empty()) r.set(&Address_Book_Info::NOTE, note);
    return Address_Book_Add_Info(kBook, r.ptr());
  }

  // Names are padded to two digits, so for n up to 100 the order of insertion, of names and of
  // uids is the same: i = 7 gives u07 with uid 1007. The range tests rely on this to tell from the
  // first name where a window began.
  void add_users(int n) {
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "u%02d", i);
      ASSERT_EQ(add(1, name, 1000 + i), NAS_OK) << name;
    }
  }

  // The table name is joined into the SQL text, since a table cannot be a bound parameter; pass
  // only fixed names. The count comes back as text, hence the comparisons with "0" and "1".
  std::string count_of(const char *table) {
    Peer peer(host(kBook));
    return peer.value(std::string("SELECT COUNT(*) FROM ") + table);
  }
};

TEST_F(AddressBookTest, AccountTablesHaveTheColumnsInOrder) {
  Peer peer(host(kBook));
  for (const char *table : {"USER_INFO", "GROUP_INFO"}) {
    const auto info = peer.rows(std::string("PRAGMA table_info(") + table + ")");
    ASSERT_EQ(info.size(), account_columns().size()) << table;
    // The position matters as well as the name, because other tests read rows by index. Columns 0
    // and 1 are the integers id and uid, the rest are text, and id alone is the primary key.
    for (std::size_t i = 0; i < info.size(); ++i) {
      EXPECT_EQ(info[i][1], account_columns()[i]) << table << " column " << i;
      EXPECT_EQ(info[i][2], i < 2 ? "INTEGER" : "TEXT") << table << " column " << i;
      EXPECT_EQ(info[i][5], i == 0 ? "1" : "0") << table << " primary key " << i;
    }
  }
  const auto version = peer.rows("PRAGMA table_info(TABLE_VERSION)");
  ASSERT_EQ(version.size(), 3u);
  EXPECT_EQ(version[0][1], "table_name");
  EXPECT_EQ(version[1][1], "table_version");
  EXPECT_EQ(version[2][1], "misc");
  // The version row is Init_User_Group_DB's job, not the creator's.
  EXPECT_EQ(peer.value("SELECT COUNT(*) FROM TABLE_VERSION"), "0");
}

// Three failures have three codes: a null path, a path that cannot be opened, and tables that are
// already there. The second must not create the absent folder on its way to failing.
TEST_F(AddressBookTest, CreateTblCodes) {
  EXPECT_EQ(Address_Book_DB_Create_Tbl(nullptr), NAS_ERR_INVALID);
  EXPECT_EQ(Address_Book_DB_Create_Tbl("/no/such/folder/book.db"), NAS_ERR_DB);
  EXPECT_FALSE(exists("/no/such/folder"));
  // Tables that exist already: refused, the database unchanged.
  ASSERT_EQ(add(1, "alice", 500), NAS_OK);
  // The whole file is compared byte for byte, so even a write that left the rows equal but changed
  // the file would fail the test.
  const std::string before = read(kBook);
  EXPECT_EQ(Address_Book_DB_Create_Tbl(kBook), NAS_ERR_NO_SHADOW);
  EXPECT_EQ(read(kBook), before);
}

// Only one of the tables exists beforehand, so a creator that made the others before meeting
// GROUP_INFO would have to roll them back.
TEST_F(AddressBookTest, CreateTblIsAllOrNothing) {
  constexpr char kPartial[] = "/etc/config/partial.db";
  {
    // The inner block ends this connection before the library opens the same file.
    Peer peer(host(kPartial));
    ASSERT_EQ(peer.exec("CREATE TABLE GROUP_INFO (x TEXT)"), SQLITE_OK);
  }
  EXPECT_EQ(Address_Book_DB_Create_Tbl(kPartial), NAS_ERR_NO_SHADOW);
  Peer peer(host(kPartial));
  // The list of all table names must be exactly the one made above; a leftover USER_INFO would
  // appear in it after a comma.
  EXPECT_EQ(peer.value("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'"), "GROUP_INFO");
}

// Each text goes through the full cycle of add, query, update, query again and delete, both as a
// stored value and as part of the name searched for. It must be treated as data at every step.
TEST_F(AddressBookTest, HostileTextsAreStoredAndReadBackExactly) {
  std::string binary;
  // Starts at 1 because the fields are C strings and a zero byte would end the text. The bytes
  // from 128 up, in this sequence, are not valid UTF-8, so the text must pass through without
  // conversion.
  for (int c = 1; c < 256; ++c) binary.push_back(static_cast<char>(c));
  // Grows by 20 bytes at a time until it reaches 1048576, so it ends at 1048580 bytes, with quotes
  // and a semicolon throughout.
  std::string long_text;
  while (long_text.size() < (1u << 20)) long_text += "0123456789abcdef'\";%";
  struct Case {
    const char *label;
    std::string text;
  };
  const Case cases[] = {
      {"single quotes", "O'Brien ''x'' '"},
      {"double quotes", "say \"hi\""},
      {"injection", "x'); DROP TABLE USER_INFO; --"},
      {"semicolons", "a;b;;c;"},
      {"percent", "100% %s %d %n %q %Q %w %%"},
      {"wildcards", "a_b%c*d?"},
      {"binary", binary},
      {"long", long_text},
      {"empty", ""},
  };
  for (const Case &c : cases) {
    // The prefix keeps the name non-empty in the "empty" case, and the different texts keep the
    // names distinct, so each query can find only its own row.
    const std::string name = std::string("name:") + c.text;
    Record r(1, name, 77);
    r.set(&Address_Book_Info::NOTE, c.text);
    r.set(&Address_Book_Info::EMAIL, c.text + "@x");
    ASSERT_EQ(Address_Book_Add_Info(kBook, r.ptr()), NAS_OK) << c.label;

    Record got;
    ASSERT_EQ(Address_Book_Query_By_Name(kBook, name.c_str(), 1, got.ptr()), NAS_OK) << c.label;
    EXPECT_EQ(got.get(&Address_Book_Info::FN), name) << c.label;
    EXPECT_EQ(got.get(&Address_Book_Info::NOTE), c.text) << c.label;
    EXPECT_EQ(got.get(&Address_Book_Info::EMAIL), c.text + "@x") << c.label;

    // The record that the query filled is changed in one field and handed back whole, which is the
    // usual way to edit an entry. The new value is read into a second record so that it cannot
    // come from the first.
    got.set(&Address_Book_Info::TEL, c.text);
    ASSERT_EQ(Address_Book_Update_Info(kBook, got.ptr()), NAS_OK) << c.label;
    Record again;
    ASSERT_EQ(Address_Book_Query_By_Name(kBook, name.c_str(), 1, again.ptr()), NAS_OK) << c.label;
    EXPECT_EQ(again.get(&Address_Book_Info::TEL), c.text) << c.label;
  }
  // Nothing matched by pattern: a name that is a LIKE wildcard finds nothing.
  Record none;
  // Under LIKE this name would match all nine rows. NAS_ERR_ILLEGAL_NAME is the code for a name
  // that is not found.
  EXPECT_EQ(Address_Book_Query_By_Name(kBook, "name:%", 1, none.ptr()), NAS_ERR_ILLEGAL_NAME);
  // Nine rows also show that the "injection" text did not drop the table.
  EXPECT_EQ(count_of("USER_INFO"), std::to_string(std::size(cases)));
  for (const Case &c : cases) {
    const std::string name = std::string("name:") + c.text;
    EXPECT_EQ(Address_Book_Delete_Info(kBook, name.c_str(), 1), NAS_OK) << c.label;
  }
  EXPECT_EQ(count_of("USER_INFO"), "0");
}

// Each column gets a value that names it, so two swapped fields are caught by the raw SELECT even
// if the library swaps them back when it reads.
TEST_F(AddressBookTest, EveryFieldIsWrittenAndReadInItsColumn) {
  Record r(2, "staff", 101);
  const auto &columns = account_columns();
  // Set each field to its own column name, then check the column by name.
  char *Address_Book_Info::*const fields[] = {
      &Address_Book_Info::FN,      &Address_Book_Info::N,          &Address_Book_Info::NICKNAME,
      &Address_Book_Info::PHOTO,   &Address_Book_Info::BDAY,       &Address_Book_Info::ADR,
      &Address_Book_Info::TEL,     &Address_Book_Info::EMAIL,      &Address_Book_Info::MAILER,
      &Address_Book_Info::IM,      &Address_Book_Info::TZ,         &Address_Book_Info::GEO,
      &Address_Book_Info::TITLE,   &Address_Book_Info::ROLE,       &Address_Book_Info::LOGO,
      &Address_Book_Info::AGENT,   &Address_Book_Info::ORG,        &Address_Book_Info::NOTE,
      &Address_Book_Info::PRODID,  &Address_Book_Info::REV,        &Address_Book_Info::SORTSTRING,
      &Address_Book_Info::SOUND,   &Address_Book_Info::UUID,       &Address_Book_Info::URL,
      &Address_Book_Info::VERSION, &Address_Book_Info::CLASS,      &Address_Book_Info::KEY,
      &Address_Book_Info::passwd,  &Address_Book_Info::member,     &Address_Book_Info::expire,
      &Address_Book_Info::notification};
  // There are 31 text fields, and id and uid come before them, which makes 33 columns. A column
  // added to the schema without a field in this list stops the test here.
  ASSERT_EQ(std::size(fields) + 2, columns.size());
  // Field i belongs to column i + 2, so fields[1] goes with columns[3]. The loop skips fields[0],
  // FN, because the constructor has already given it the name "staff".
  for (std::size_t i = 1; i < std::size(fields); ++i) r.set(fields[i], "v:" + columns[i + 2]);
  ASSERT_EQ(Address_Book_Add_Info(kBook, r.ptr()), NAS_OK);

  Peer peer(host(kBook));
  const auto row = peer.rows("SELECT * FROM GROUP_INFO");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0][1], "101");
  EXPECT_EQ(row[0][2], "staff");
  for (std::size_t c = 3; c < columns.size(); ++c) EXPECT_EQ(row[0][c], "v:" + columns[c]) << columns[c];

  Record got;
  // A value that the row cannot have, so the id check below proves that the query overwrote it.
  got->id = -5;
  ASSERT_EQ(Address_Book_Query_By_Name(kBook, "staff", 2, got.ptr()), NAS_OK);
  // The table has no column for the type; the record must come back with the type that was asked
  // for.
  EXPECT_EQ(got->type, 2);
  EXPECT_EQ(got->id, std::stoll(row[0][0]));
  EXPECT_EQ(got->uid, 101);
  for (std::size_t i = 1; i < std::size(fields); ++i)
    EXPECT_EQ(got.get(fields[i]), "v:" + columns[i + 2]) << columns[i + 2];
}

// The query meets fields in three states: a text shorter than the new one (3 characters against
// 35), a text to be replaced by an empty one, and the empty marker. Each must end up with the
// stored value and nothing of the old one.
TEST_F(AddressBookTest, QueryReusesTheRecordsOwnFields) {
  ASSERT_EQ(add(1, "alice", 500, "a much longer note than the old one"), NAS_OK);
  Record got;
  got.set(&Address_Book_Info::NOTE, "old");
  got.set(&Address_Book_Info::TEL, "old telephone text");
  Check_Address_Book_Info(got.ptr());  // the rest is the empty marker
  ASSERT_EQ(Address_Book_Query_By_Name(kBook, "alice", 1, got.ptr()), NAS_OK);
  EXPECT_EQ(got.get(&Address_Book_Info::NOTE), "a much longer note than the old one");
  EXPECT_EQ(got.get(&Address_Book_Info::TEL), "");
  EXPECT_EQ(got.get(&Address_Book_Info::FN), "alice");
}

TEST_F(AddressBookTest, NullColumnMakesTheFieldNull) {
  {
    Peer peer(host(kBook));
    // Written with SQL because the library stores a null field as empty text, so its own update
    // would not produce this NULL.
    ASSERT_EQ(peer.exec("INSERT INTO USER_INFO (uid, FN, N) VALUES (7, 'peer', NULL)"), SQLITE_OK);
  }
  Record got;
  // The old text must be dropped, not kept: a NULL column gives a null pointer, which callers have
  // to tell apart from "".
  got.set(&Address_Book_Info::N, "stale");
  ASSERT_EQ(Address_Book_Query_By_Name(kBook, "peer", 1, got.ptr()), NAS_OK);
  EXPECT_EQ(got->N, nullptr);
  EXPECT_EQ(got->uid, 7);
}

TEST_F(AddressBookTest, MissingRowLeavesTheRecordUntouched) {
  ASSERT_EQ(add(1, "alice", 500), NAS_OK);
  Record got;
  // These values differ from alice's row, so a partial fill of the record would be noticed.
  got->type = 9;
  got->id = 42;
  got->uid = 4242;
  got.set(&Address_Book_Info::FN, "keep");
  Address_Book_Info before;
  // A shallow copy, taken with memcpy so that padding is copied too and memcmp can compare the
  // whole struct. Its pointers are the same as those in got, so they must not be freed through it.
  // Equal bytes later mean that no field was replaced.
  std::memcpy(&before, got.ptr(), sizeof before);
  // Names are matched by case, so "Alice" does not find "alice". The next call has the right name
  // but looks among the groups.
  EXPECT_EQ(Address_Book_Query_By_Name(kBook, "Alice", 1, got.ptr()), NAS_ERR_ILLEGAL_NAME);
  EXPECT_EQ(Address_Book_Query_By_Name(kBook, "alice", 2, got.ptr()), NAS_ERR_ILLEGAL_NAME);
  EXPECT_EQ(std::memcmp(&before, got.ptr(), sizeof before), 0);
  EXPECT_EQ(got.get(&Address_Book_Info::FN), "keep");
}

// Names are not unique in the table. A query reads the first row added, while update and delete
// act on every row with the name: both uids become 3, and one delete removes both.
TEST_F(AddressBookTest, DuplicateNamesAddRowsAndTheFirstIsRead) {
  ASSERT_EQ(add(1, "dup", 1), NAS_OK);
  ASSERT_EQ(add(1, "dup", 2), NAS_OK);
  Record got;
  ASSERT_EQ(Address_Book_Query_By_Name(kBook, "dup", 1, got.ptr()), NAS_OK);
  EXPECT_EQ(got->uid, 1);
  Record update(1, "dup", 3);
  ASSERT_EQ(Address_Book_Update_Info(kBook, update.ptr()), NAS_OK);
  Peer peer(host(kBook));
  EXPECT_EQ(peer.value("SELECT group_concat(uid) FROM USER_INFO WHERE FN = 'dup'"), "3,3");
  EXPECT_EQ(Address_Book_Delete_Info(kBook, "dup", 1), NAS_OK);
  EXPECT_EQ(peer.value("SELECT COUNT(*) FROM USER_INFO"), "0");
}

// The two calls differ on purpose in what they report: an update that matches no row is an error,
// but deleting an absent name succeeds because the name is gone either way.
TEST_F(AddressBookTest, UpdateAndDeleteOfAMissingName) {
  ASSERT_EQ(add(1, "alice", 500), NAS_OK);
  Record ghost(1, "ghost", 1);
  EXPECT_EQ(Address_Book_Update_Info(kBook, ghost.ptr()), NAS_ERR_DB_UPDATE);
  EXPECT_EQ(Address_Book_Delete_Info(kBook, "ghost", 1), NAS_OK);
  EXPECT_EQ(count_of("USER_INFO"), "1");
}

// The row is found by its name, not by its id. The record carries an id that no row has, yet the
// update succeeds and the row keeps its own id.
TEST_F(AddressBookTest, UpdateSetsEverythingButNameAndId) {
  ASSERT_EQ(add(1, "alice", 500, "note"), NAS_OK);
  Record got;
  ASSERT_EQ(Address_Book_Query_By_Name(kBook, "alice", 1, got.ptr()), NAS_OK);
  const long long id = got->id;
  got->uid = 501;
  got->id = id + 100;  // never written
  got.set(&Address_Book_Info::N, "Alice A.");
  got->NOTE = Address_Book_DB_Copy(got->NOTE, nullptr);  // null: stored as empty
  ASSERT_EQ(Address_Book_Update_Info(kBook, got.ptr()), NAS_OK);
  Peer peer(host(kBook));
  const auto row = peer.rows("SELECT id, uid, FN, N, NOTE FROM USER_INFO");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0], (std::vector<std::string>{std::to_string(id), "501", "alice", "Alice A.", ""}));
}

// Arguments are checked before the database is used, and a null or a bad range gives a different
// code from a bad type. A new operation should follow the same split.
TEST_F(AddressBookTest, ArgumentsAreChecked) {
  Record r(1, "alice", 500);
  Record bad_type(3, "alice", 500);
  struct Case {
    const char *label;
    // The calls are made while the table below is being filled, in the order written; the loop
    // only compares the results. Cases must therefore not depend on anything done in the loop.
    int rc;
    int expected;
  };
  const Case cases[] = {
      {"add null path", Address_Book_Add_Info(nullptr, r.ptr()), NAS_ERR_INVALID},
      {"add null record", Address_Book_Add_Info(kBook, nullptr), NAS_ERR_INVALID},
      {"add type 3", Address_Book_Add_Info(kBook, bad_type.ptr()), NAS_ERR_OUT_OF_RANGE},
      {"update null path", Address_Book_Update_Info(nullptr, r.ptr()), NAS_ERR_INVALID},
      {"update null record", Address_Book_Update_Info(kBook, nullptr), NAS_ERR_INVALID},
      {"update type 3", Address_Book_Update_Info(kBook, bad_type.ptr()), NAS_ERR_OUT_OF_RANGE},
      {"query null path", Address_Book_Query_By_Name(nullptr, "a", 1, r.ptr()), NAS_ERR_INVALID},
      {"query null name", Address_Book_Query_By_Name(kBook, nullptr, 1, r.ptr()), NAS_ERR_INVALID},
      {"query null record", Address_Book_Query_By_Name(kBook, "a", 1, nullptr), NAS_ERR_INVALID},
      {"query type 0", Address_Book_Query_By_Name(kBook, "a", 0, r.ptr()), NAS_ERR_OUT_OF_RANGE},
      {"list null path", Address_Book_Query(nullptr, nullptr, 1, 0, 0, 0, nullptr), NAS_ERR_INVALID},
      {"list type 3", Address_Book_Query(nullptr, kBook, 3, 0, 0, 0, nullptr), NAS_ERR_OUT_OF_RANGE},
      {"list bad range before type", Address_Book_Query(nullptr, kBook, 3, 2, 0, 0, nullptr), NAS_ERR_INVALID},
      {"count null path", Address_Book_Query_Count(nullptr, 1, 0, 0, 0), NAS_ERR_INVALID},
      {"count type -1", Address_Book_Query_Count(kBook, -1, 0, 0, 0), NAS_ERR_OUT_OF_RANGE},
      {"count order 2", Address_Book_Query_Count(kBook, 1, 2, 0, 0), NAS_ERR_INVALID},
      {"count end < start", Address_Book_Query_Count(kBook, 1, 0, 5, 4), NAS_ERR_INVALID},
      {"delete null path", Address_Book_Delete_Info(nullptr, "a", 1), NAS_ERR_INVALID},
      {"delete null name", Address_Book_Delete_Info(kBook, nullptr, 1), NAS_ERR_INVALID},
      {"delete type 2 ok", Address_Book_Delete_Info(kBook, "a", 2), NAS_OK},
      {"delete type 0", Address_Book_Delete_Info(kBook, "a", 0), NAS_ERR_OUT_OF_RANGE},
  };
  // The case "list bad range before type" has both faults, order 2 and type 3, and expects
  // NAS_ERR_INVALID: the range is checked first.
  for (const Case &c : cases) EXPECT_EQ(c.rc, c.expected) << c.label;
  EXPECT_EQ(count_of("USER_INFO"), "0");
}

// What collect gathers from one query, passed to it through the callback's argument. Use a fresh
// one for each query, as names pile up. A negative stop_after means that the listing is never
// stopped.
struct Listing {
  std::vector<std::string> names;
  int columns = 0;
  std::vector<std::string> column_names;
  int stop_after = -1;
};

int collect(void *arg, int columns, char **values, char **names) {
  auto *l = static_cast<Listing *>(arg);
  l->columns = columns;
  // The column names are the same for each row, so they are copied from the first row only.
  if (l->column_names.empty())
    for (int c = 0; c < columns; ++c) l->column_names.push_back(names[c]);
  // Index 2 is FN. A NULL column arrives as a null pointer, from which a std::string must not be
  // built, so a marker text stands for it.
  l->names.push_back(values[2] != nullptr ? values[2] : "<null>");
  // A non-zero result asks the query to stop. The row has already been stored by then, so
  // stop_after = 2 leaves two names, not one.
  return l->stop_after >= 0 && static_cast<int>(l->names.size()) >= l->stop_after ? 1 : 0;
}

// A window runs from start up to but not including end: 10 to 30 gives u10 to u29, and 35 to 50
// gives the five rows that are left. Start and end both 0 mean all rows, but any other equal pair,
// such as 5 and 5, is an empty window and still succeeds.
TEST_F(AddressBookTest, QueryRangeTable) {
  add_users(40);
  struct Case {
    const char *label;
    int order, start, end;
    int expected;
    std::size_t rows;
    const char *first;
  };
  const Case cases[] = {
      {"all rows", 0, 0, 0, NAS_OK, 40, "u00"},
      {"order 1 all rows", 1, 0, 0, NAS_OK, 40, "u00"},
      {"10 to 30: 20 rows from the 11th", 0, 10, 30, NAS_OK, 20, "u10"},
      {"first five", 0, 0, 5, NAS_OK, 5, "u00"},
      {"past the end", 0, 35, 50, NAS_OK, 5, "u35"},
      {"empty window", 0, 5, 5, NAS_OK, 0, ""},
      {"order 2", 2, 0, 0, NAS_ERR_INVALID, 0, ""},
      {"order -1", -1, 0, 0, NAS_ERR_INVALID, 0, ""},
      {"end < start", 0, 30, 10, NAS_ERR_INVALID, 0, ""},
      {"negative start", 0, -1, 10, NAS_ERR_INVALID, 0, ""},
      {"negative end", 0, 0, -1, NAS_ERR_INVALID, 0, ""},
  };
  for (const Case &c : cases) {
    Listing l;
    EXPECT_EQ(Address_Book_Query(collect, kBook, 1, c.order, c.start, c.end, &l), c.expected) << c.label;
    // For the refused ranges this checks that the callback was not called at all.
    EXPECT_EQ(l.names.size(), c.rows) << c.label;
    if (c.rows > 0 && !l.names.empty()) {
      EXPECT_EQ(l.names.front(), c.first) << c.label;
    }
  }
}

TEST_F(AddressBookTest, QueryPassesColumnsAndStopsOnRequest) {
  add_users(3);
  {
    Peer peer(host(kBook));
    // The library's rows all have names, so the unnamed one is added directly. It comes last in
    // the listing, after u02.
    ASSERT_EQ(peer.exec("INSERT INTO USER_INFO (uid, FN) VALUES (9, NULL)"), SQLITE_OK);
  }
  Listing all;
  ASSERT_EQ(Address_Book_Query(collect, kBook, 1, 0, 0, 0, &all), NAS_OK);
  EXPECT_EQ(all.columns, 33);
  EXPECT_EQ(all.column_names, account_columns());
  EXPECT_EQ(all.names, (std::vector<std::string>{"u00", "u01", "u02", "<null>"}));

  Listing stop;
  stop.stop_after = 2;
  // A stop asked for by the callback is reported as an error, with the same code as a name that is
  // not found. A caller that stops early must expect it.
  EXPECT_EQ(Address_Book_Query(collect, kBook, 1, 0, 0, 0, &stop), NAS_ERR_ILLEGAL_NAME);
  EXPECT_EQ(stop.names.size(), 2u);
  // The callback is optional: without one the query still runs and succeeds. An empty table is
  // also a success, with no calls.
  EXPECT_EQ(Address_Book_Query(nullptr, kBook, 1, 0, 0, 0, nullptr), NAS_OK);
  Listing groups;
  EXPECT_EQ(Address_Book_Query(collect, kBook, 2, 0, 0, 0, &groups), NAS_OK);
  EXPECT_TRUE(groups.names.empty());
}

// The result is either the count or an error code, and an empty table gives a plain 0. The range
// applies to the single row that holds the count, not to the rows counted, so a limit of 5 still
// reports 40.
TEST_F(AddressBookTest, CountTable) {
  EXPECT_EQ(Address_Book_Query_Count(kBook, 1, 0, 0, 0), 0) << "empty table";
  add_users(40);
  struct Case {
    const char *label;
    int start, end, expected;
  };
  const Case cases[] = {
      {"all", 0, 0, 40},
      {"zero start with a limit", 0, 5, 40},
      // The single count row is skipped by any offset.
      {"start 1", 1, 5, NAS_ERR_ILLEGAL_NAME},
      {"start 10", 10, 30, NAS_ERR_ILLEGAL_NAME},
  };
  for (const Case &c : cases) EXPECT_EQ(Address_Book_Query_Count(kBook, 1, 1, c.start, c.end), c.expected) << c.label;
  EXPECT_EQ(Address_Book_Query_Count(kBook, 2, 0, 0, 0), 0) << "groups";
}

// The stored version is compared with "0.9.2" as text, byte by byte, and an equal or later one
// passes. "0.9.10" fails because its fifth byte, '1', sorts before '2', while "1.0" passes on its
// first byte.
TEST_F(AddressBookTest, VersionCheckTable) {
  struct Case {
    const char *label;
    const char *sql;  // run on a fresh copy of the schema
    int expected;
  };
  const Case cases[] = {
      {"current", "INSERT INTO TABLE_VERSION VALUES ('address books table', '0.9.2', '')", NAS_OK},
      {"0.9.10 is older byte-wise", "INSERT INTO TABLE_VERSION VALUES ('address books table', '0.9.10', '')",
       NAS_ERR_FAIL},
      {"0.9.1", "INSERT INTO TABLE_VERSION VALUES ('address books table', '0.9.1', '')", NAS_ERR_FAIL},
      {"0.9.3", "INSERT INTO TABLE_VERSION VALUES ('address books table', '0.9.3', '')", NAS_OK},
      {"1.0", "INSERT INTO TABLE_VERSION VALUES ('address books table', '1.0', '')", NAS_OK},
      {"empty", "INSERT INTO TABLE_VERSION VALUES ('address books table', '', '')", NAS_ERR_FAIL},
      {"null", "INSERT INTO TABLE_VERSION VALUES ('address books table', NULL, '')", NAS_ERR_FAIL},
      {"other table name only", "INSERT INTO TABLE_VERSION VALUES ('other', '0.9.2', '')", NAS_ERR_FAIL},
      {"no row", "SELECT 1", NAS_ERR_FAIL},
      {"no version table", "DROP TABLE TABLE_VERSION", NAS_ERR_FAIL},
      {"long text cut at 63 bytes",
       "INSERT INTO TABLE_VERSION VALUES ('address books table', '0.9.2' || printf('%.200c', 'x'), '')", NAS_OK},
  };
  int n = 0;
  // Each case gets a database of its own, v0.db, v1.db and so on, because its SQL changes the
  // version table or drops it. The long text is 205 bytes; cut to 63 it is "0.9.2" and 58 x's,
  // which still sorts after "0.9.2".
  for (const Case &c : cases) {
    const std::string path = "/etc/config/v" + std::to_string(n++) + ".db";
    ASSERT_EQ(Address_Book_DB_Create_Tbl(path.c_str()), NAS_OK) << c.label;
    {
      Peer peer(host(path));
      ASSERT_EQ(peer.exec(c.sql), SQLITE_OK) << c.label;
    }
    EXPECT_EQ(Check_Address_Book_DB(path.c_str()), c.expected) << c.label;
  }
  // This check has one failure code for everything, be it an old version, an absent file or a null
  // path. Looking for a database must not create it.
  EXPECT_EQ(Check_Address_Book_DB("/etc/config/missing.db"), NAS_ERR_FAIL);
  EXPECT_FALSE(exists("/etc/config/missing.db"));
  EXPECT_EQ(Check_Address_Book_DB(nullptr), NAS_ERR_FAIL);
}

// Every operation on a file that cannot serve as the database, with the
// code each gives; the file itself is never changed or created.
struct BadFileCase {
  const char *label;
  // One signature for all operations, so that each can be run on the same bad path from a table.
  int (*op)(const char *path);
  int expected;
};

// This and the wrappers below pass valid arguments apart from the path, so a failure can come only
// from the file or from alice not being in it.
int op_add(const char *path) {
  Record r(1, "alice", 500);
  return Address_Book_Add_Info(path, r.ptr());
}
int op_update(const char *path) {
  Record r(1, "alice", 500);
  return Address_Book_Update_Info(path, r.ptr());
}
int op_query(const char *path) {
  Record r;
  return Address_Book_Query_By_Name(path, "alice", 1, r.ptr());
}
// No callback is needed, since only the code matters here.
int op_list(const char *path) { return Address_Book_Query(nullptr, path, 1, 0, 0, 0, nullptr); }
int op_count(const char *path) { return Address_Book_Query_Count(path, 1, 0, 0, 0); }
int op_delete(const char *path) { return Address_Book_Delete_Info(path, "alice", 1); }
int op_create(const char *path) { return Address_Book_DB_Create_Tbl(path); }
int op_check(const char *path) { return Check_Address_Book_DB(path); }

TEST_F(AddressBookTest, FileThatIsNotADatabase) {
  constexpr char kJunk[] = "/etc/config/junk.db";
  // The 31-byte line is doubled nine times, to 15872 bytes, so the file is longer than a database
  // header and fails on its content, not for being short.
  std::string junk = "this is not an SQLite database\n";
  while (junk.size() < 8192) junk += junk;
  write(kJunk, junk);
  const BadFileCase cases[] = {
      {"add", op_add, NAS_ERR_DB},      {"update", op_update, NAS_ERR_DB}, {"query", op_query, NAS_ERR_DB},
      {"list", op_list, NAS_ERR_DB},    {"count", op_count, NAS_ERR_DB},   {"delete", op_delete, NAS_ERR_DB},
      {"create", op_create, NAS_ERR_DB}, {"check", op_check, NAS_ERR_FAIL},
  };
  for (const BadFileCase &c : cases) {
    EXPECT_EQ(c.op(kJunk), c.expected) << c.label;
    // Checked after each operation, so a failure names the one that changed the file. The journal
    // check below likewise shows that no write was left half done.
    EXPECT_EQ(read(kJunk), junk) << c.label;
    EXPECT_FALSE(exists("/etc/config/junk.db-journal")) << c.label;
  }
}

// Creating the tables is left out of the cases, because making the file is that operation's job.
// The others must fail without leaving an empty database behind.
TEST_F(AddressBookTest, MissingFileIsNotCreated) {
  constexpr char kMissing[] = "/etc/config/absent.db";
  const BadFileCase cases[] = {
      {"add", op_add, NAS_ERR_DB},     {"update", op_update, NAS_ERR_DB}, {"query", op_query, NAS_ERR_DB},
      {"list", op_list, NAS_ERR_DB},   {"count", op_count, NAS_ERR_DB},   {"delete", op_delete, NAS_ERR_DB},
      {"check", op_check, NAS_ERR_FAIL},
  };
  for (const BadFileCase &c : cases) {
    EXPECT_EQ(c.op(kMissing), c.expected) << c.label;
    EXPECT_FALSE(exists(kMissing)) << c.label;
  }
}

// A path names a file and nothing else: an empty one names none, and a
// relative one that reads like an SQLite URI ("file:...") is a file name
// relative to the working folder, never the file the URI names.
TEST_F(AddressBookTest, APathIsOnlyAFileName) {
  // The wrappers work on alice, so this row is not one that they would update or delete.
  ASSERT_EQ(add(1, "bob", 501), NAS_OK);
  // Read as plain names, the last two lie under a folder whose name begins with "file:", which
  // nothing here makes. Even the create operation therefore gives NAS_ERR_DB.
  const std::string paths[] = {
      "",
      "file:" + host(kBook),                             // an existing database, by a host path
      "file:" + host("/etc/config/uri.db") + "?mode=rwc",  // one the URI would create
  };
  const BadFileCase cases[] = {
      {"add", op_add, NAS_ERR_DB},     {"update", op_update, NAS_ERR_DB}, {"query", op_query, NAS_ERR_DB},
      {"list", op_list, NAS_ERR_DB},   {"count", op_count, NAS_ERR_DB},   {"delete", op_delete, NAS_ERR_DB},
      {"create", op_create, NAS_ERR_DB}, {"check", op_check, NAS_ERR_FAIL},
  };
  for (const std::string &path : paths) {
    for (const BadFileCase &c : cases) {
      EXPECT_EQ(c.op(path.c_str()), c.expected) << c.label << " of \"" << path << "\"";
      // Tested after every call, because the mode in the URI would let any of these operations
      // create the file, not just the create.
      EXPECT_FALSE(exists("/etc/config/uri.db")) << c.label << " of \"" << path << "\"";
    }
  }
  EXPECT_EQ(count_of("USER_INFO"), "1") << "the book was not reached through a URI";
}

// The three paths take the operations through success, through a file that opens but is no
// database, and through one that cannot be opened. Each way out has to close what it opened.
TEST_F(AddressBookTest, NoDescriptorIsLeftOpen) {
  write("/etc/config/junk.db", std::string(4096, 'j'));
  // Counted after the set-up and the write above, so that whatever the fixture itself holds open
  // is in both counts. The codes of the calls are ignored here, as other tests check them.
  const int before = open_descriptor_count();
  for (const char *path : {kBook, "/etc/config/junk.db", "/etc/config/absent.db"}) {
    op_add(path);
    op_update(path);
    op_query(path);
    op_list(path);
    op_count(path);
    op_delete(path);
    op_check(path);
  }
  EXPECT_EQ(open_descriptor_count(), before);
}

}  // namespace
}  // namespace nas::testing
