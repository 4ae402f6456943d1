// The record helpers and the ownership rule of the text fields.
#include <kelvix/userdb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/userdb/userdb_test_support.h"

namespace nas::testing {
namespace {

// Every text field of a record, in order.
char **fields_of(Address_Book_Info &r, int i) {
  char **first = &r.FN;
  return first + i;
}

TEST(RecordTest, InitClearsEverythingButTheId) {
  Address_Book_Info r;
  std::memset(&r, 0x5a, sizeof r);
  EXPECT_EQ(Init_Address_Book_Info(&r), &r);
  EXPECT_EQ(r.type, 0);
  EXPECT_EQ(r.uid, -1);
  EXPECT_EQ(r.id, 0x5a5a5a5a5a5a5a5a);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(*fields_of(r, i), nullptr) << "field " << i;
  EXPECT_EQ(Init_Address_Book_Info(nullptr), nullptr);
}

TEST(RecordTest, CheckFillsOnlyNullFieldsWithTheSharedMarker) {
  Address_Book_Info a;
  Address_Book_Info b;
  Init_Address_Book_Info(&a);
  Init_Address_Book_Info(&b);
  a.NOTE = Address_Book_DB_Copy(a.NOTE, "kept");
  char *const note = a.NOTE;
  EXPECT_EQ(Check_Address_Book_Info(&a), 0);
  EXPECT_EQ(Check_Address_Book_Info(&b), 0);
  EXPECT_EQ(Check_Address_Book_Info(nullptr), 0);
  EXPECT_EQ(a.NOTE, note);
  EXPECT_STREQ(a.NOTE, "kept");
  char *const marker = a.FN;
  ASSERT_NE(marker, nullptr);
  EXPECT_STREQ(marker, "");
  for (int i = 0; i < 31; ++i) {
    if (fields_of(a, i) == &a.NOTE) continue;
    EXPECT_EQ(*fields_of(a, i), marker) << "field " << i;
    EXPECT_EQ(*fields_of(b, i), marker) << "field " << i << " of another record";
  }
  // Freeing leaves the marker alone (a free of it would crash under ASan)
  // and clears the fields it freed.
  EXPECT_EQ(Free_Address_Book_Info(&a), 0);
  EXPECT_EQ(Free_Address_Book_Info(&b), 0);
  EXPECT_EQ(Free_Address_Book_Info(nullptr), 0);
  EXPECT_EQ(a.NOTE, nullptr);
  EXPECT_EQ(a.FN, marker);
  EXPECT_STREQ(marker, "");
  // A second free of the same record is harmless.
  EXPECT_EQ(Free_Address_Book_Info(&a), 0);
}

TEST(RecordTest, CopyRule) {
  Address_Book_Info r;
  Init_Address_Book_Info(&r);
  // Null old: a fresh block.
  r.FN = Address_Book_DB_Copy(r.FN, "alice");
  ASSERT_NE(r.FN, nullptr);
  EXPECT_STREQ(r.FN, "alice");
  // Heap old: replaced by a fresh copy.
  r.FN = Address_Book_DB_Copy(r.FN, std::string(1000, 'x').c_str());
  EXPECT_EQ(std::strlen(r.FN), 1000u);
  r.FN = User_Group_DB_Copy(r.FN, "b");
  EXPECT_STREQ(r.FN, "b");
  // Null text: null, and the old block is released (ASan sees no leak).
  r.FN = Address_Book_DB_Copy(r.FN, nullptr);
  EXPECT_EQ(r.FN, nullptr);
  // The marker as old: never reallocated, a fresh block instead.
  Check_Address_Book_Info(&r);
  char *const marker = r.N;
  r.N = User_Group_DB_Copy(r.N, "full name");
  EXPECT_NE(r.N, marker);
  EXPECT_STREQ(r.N, "full name");
  EXPECT_STREQ(marker, "");
  EXPECT_EQ(Address_Book_DB_Copy(marker, nullptr), nullptr);
  EXPECT_STREQ(marker, "");
  // The copy of an empty text is a heap string of its own.
  r.TEL = Address_Book_DB_Copy(nullptr, "");
  EXPECT_NE(r.TEL, marker);
  EXPECT_STREQ(r.TEL, "");
  Free_Address_Book_Info(&r);
}

// A text taken from the field it replaces: the field itself, or its tail
// (a caller trimming a prefix). The old block may only go once the text
// has been copied out of it.
TEST(RecordTest, CopyOfTheFieldsOwnText) {
  Address_Book_Info r;
  Init_Address_Book_Info(&r);
  r.NOTE = Address_Book_DB_Copy(r.NOTE, "prefix: the note");
  ASSERT_NE(r.NOTE, nullptr);
  r.NOTE = Address_Book_DB_Copy(r.NOTE, r.NOTE);
  ASSERT_NE(r.NOTE, nullptr);
  EXPECT_STREQ(r.NOTE, "prefix: the note");
  r.NOTE = User_Group_DB_Copy(r.NOTE, r.NOTE + 8);
  ASSERT_NE(r.NOTE, nullptr);
  EXPECT_STREQ(r.NOTE, "the note");
  Free_Address_Book_Info(&r);
}


}  // namespace
}  // namespace nas::testing
