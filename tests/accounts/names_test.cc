// The fixed lists of reserved and hidden accounts and the hidden id ranges.
#include <kelvix/accounts.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct ListRow {
  const char *name;
  int reserved_user, hidden_user, reserved_group, hidden_group;
};

TEST(AccountLists, ReservedAndHiddenNamesInAnyCase) {
  const ListRow rows[] = {
      {"admin", 1, 0, 0, 0},        {"ADMIN", 1, 0, 0, 0},        {"guest", 1, 1, 1, 1},
      {"Guest", 1, 1, 1, 1},        {"root", 1, 1, 0, 0},         {"anonymous", 1, 1, 0, 0},
      {"httpdusr", 1, 1, 0, 0},     {"[appuser]", 1, 1, 0, 0},    {"[APPUSER]", 1, 1, 0, 0},
      {"TimeMachine", 1, 1, 0, 0},  {"timemachine", 1, 1, 0, 0},  {"dovecot", 1, 1, 1, 1},
      {"ssods", 1, 1, 0, 0},        {"xmail", 1, 1, 1, 1},        {"administrators", 0, 0, 1, 0},
      {"Everyone", 0, 0, 1, 0},     {"aid_inet", 0, 0, 1, 0},     {"appuser", 0, 0, 0, 0},
      {"alice", 0, 0, 0, 0},        {"admin ", 0, 0, 0, 0},       {"", 0, 0, 0, 0},
      {"administrator", 0, 0, 0, 0},
  };
  for (const ListRow &row : rows) {
    EXPECT_EQ(Is_Reserved_User(row.name), row.reserved_user) << row.name;
    EXPECT_EQ(Is_Hidden_User(row.name), row.hidden_user) << row.name;
    EXPECT_EQ(Is_Reserved_Group(row.name), row.reserved_group) << row.name;
    EXPECT_EQ(Is_Hidden_Group(row.name), row.hidden_group) << row.name;
  }
}

TEST(AccountLists, NullNamesAreNeitherReservedNorHidden) {
  EXPECT_EQ(Is_Reserved_User(nullptr), 0);
  EXPECT_EQ(Is_Hidden_User(nullptr), 0);
  EXPECT_EQ(Is_Reserved_Group(nullptr), 0);
  EXPECT_EQ(Is_Hidden_Group(nullptr), 0);
}

TEST(AccountLists, LongNamesAreReadNoFurtherThanOnePastTheLimit) {
  // An unterminated buffer longer than any name: the test stops reading it.
  std::string huge(4096, 'a');
  EXPECT_EQ(Is_Reserved_User(huge.c_str()), 0);
  EXPECT_EQ(Is_Hidden_Group(huge.c_str()), 0);
}

TEST(AccountIds, HiddenUidAndGidRanges) {
  struct Row {
    uint32_t id;
    int hidden_uid, hidden_gid;
  };
  const Row rows[] = {
      {0, 0, 0},       {1, 1, 1},       {99, 1, 1},         {100, 1, 0},        {499, 1, 0},
      {500, 0, 0},     {65533, 0, 0},   {65534, 1, 1},      {65535, 0, 0},      {NAS_NO_ID, 0, 0},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Is_Hidden_User_By_Uid(row.id), row.hidden_uid) << row.id;
    EXPECT_EQ(Is_Hidden_Group_By_Gid(row.id), row.hidden_gid) << row.id;
  }
}

}  // namespace
