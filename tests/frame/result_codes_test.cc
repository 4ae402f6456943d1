#include <kelvix/result.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct CodeRow {
  const char *name;
  int value;
  int expected;
};

#define ROW(name, number) {#name, name, number}
const CodeRow kCodes[] = {
    ROW(NAS_OK, 0),
    ROW(NAS_ERR_FAIL, -1),
    ROW(NAS_ERR_BAD_ARG, -2),
    ROW(NAS_ERR_OPEN, -3),
    ROW(NAS_ERR_READ, -4),
    ROW(NAS_ERR_NOT_EXIST, -6),
    ROW(NAS_ERR_EXEC, -7),
    ROW(NAS_ERR_EXISTS, -8),
    ROW(NAS_ERR_BUFFER_TOO_SMALL, -9),
    ROW(NAS_ERR_NO_MEMORY, -10),
    ROW(NAS_ERR_INVALID, -11),
    ROW(NAS_ERR_NO_USER, -12),
    ROW(NAS_ERR_RESERVED_USER, -15),
    ROW(NAS_ERR_RESERVED_GROUP, -16),
    ROW(NAS_ERR_NO_ID, -17),
    ROW(NAS_ERR_WRONG_PASSWORD, -19),
    ROW(NAS_ERR_DB, -20),
    ROW(NAS_ERR_NO_SHADOW, -21),
    ROW(NAS_ERR_DB_INSERT, -23),
    ROW(NAS_ERR_ILLEGAL_NAME, -24),
    ROW(NAS_ERR_EMPTY_NAME, -25),
    ROW(NAS_ERR_DOMAIN_ACCOUNT, -26),
    ROW(NAS_ERR_DB_DELETE, -27),
    ROW(NAS_ERR_DB_UPDATE, -28),
    ROW(NAS_ERR_TOO_MANY_USERS, -30),
    ROW(NAS_ERR_NOT_LOCAL_USER, -36),
    ROW(NAS_ERR_NOT_LOCAL_GROUP, -37),
    ROW(NAS_ERR_OUT_OF_RANGE, -51),
    ROW(NAS_ERR_PASSWORD_EXPIRED, -52),
    ROW(NAS_ERR_ACCOUNT_EXPIRED, -53),
};
#undef ROW

TEST(ResultCodes, EveryNameHasItsNumber) {
  for (const CodeRow &row : kCodes) {
    EXPECT_EQ(row.value, row.expected) << row.name;
    // Stored in a wider signed integer, a code keeps its negative value.
    const std::int64_t wide = row.value;
    EXPECT_EQ(wide, static_cast<std::int64_t>(row.expected)) << row.name;
  }
}

}  // namespace
