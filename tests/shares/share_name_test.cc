#include <kelvix/result.h>
#include <kelvix/share.h>

#include <gtest/gtest.h>

#include <string>

#include "shares/share_name.h"

namespace {

TEST(ShareName, LegalityRules) {
  struct Row {
    const char *what;
    std::string name;
    int expected;
  };
  const Row rows[] = {
      {"plain", "docs", NAS_OK},
      {"with blanks", "My Documents", NAS_OK},
      {"UTF-8", "\xc3\xa9t\xc3\xa9", NAS_OK},
      {"apostrophe", "it's", NAS_OK},
      {"64 characters", std::string(64, 'a'), NAS_OK},
      {"65 characters", std::string(65, 'a'), NAS_ERR_ILLEGAL_NAME},
      {"empty", "", NAS_ERR_ILLEGAL_NAME},
      {"dot", ".", NAS_ERR_ILLEGAL_NAME},
      {"dot dot", "..", NAS_ERR_ILLEGAL_NAME},
      {"tab", "a\tb", NAS_ERR_ILLEGAL_NAME},
      {"line feed", "a\nb", NAS_ERR_ILLEGAL_NAME},
      {"carriage return", "a\rb", NAS_ERR_ILLEGAL_NAME},
      {"escape", "a\x1b" "b", NAS_ERR_ILLEGAL_NAME},
      {"delete", "a\x7f", NAS_ERR_ILLEGAL_NAME},
      {"byte 1", "\x01", NAS_ERR_ILLEGAL_NAME},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Check_Share_Name_Legal(row.name.c_str()), row.expected) << row.what;
    EXPECT_EQ(nas::shares::check_share_name_legal(row.name).code(), row.expected) << row.what;
  }
  // Every character of the illegal set, alone and inside a name.
  for (char c : std::string("\"/\\+=.:|*?<>[];,%")) {
    const std::string inside = std::string("a") + c + "b";
    EXPECT_EQ(Check_Share_Name_Legal(inside.c_str()), NAS_ERR_ILLEGAL_NAME) << inside;
    EXPECT_EQ(Check_Share_Name_Legal(std::string(1, c).c_str()), NAS_ERR_ILLEGAL_NAME) << c;
  }
  EXPECT_EQ(Check_Share_Name_Legal(nullptr), NAS_ERR_ILLEGAL_NAME);
  // A NUL inside the view must not hide what follows it.
  EXPECT_EQ(nas::shares::check_share_name_legal(std::string_view("ok\0/x", 5)).code(), NAS_ERR_ILLEGAL_NAME);
}

TEST(ShareName, Trimming) {
  struct Row {
    const char *in;
    const char *out;
  };
  const Row rows[] = {
      {"docs", "docs"},
      {"  docs  ", "docs"},
      {"\tdocs\t", "docs"},
      {"my   own  docs", "my own docs"},
      {"a \t b", "a b"},
      {"a\t\tb", "a\tb"},
      {"   ", ""},
      {"", ""},
  };
  for (const Row &row : rows) EXPECT_EQ(nas::shares::trim_share_name(row.in), row.out) << "[" << row.in << "]";
}

TEST(ShareName, ReservedShares) {
  struct Row {
    const char *name;
    int expected;
  };
  const Row rows[] = {
      {"USBDisk1", 1},
      {"usbdisk", 1},
      {"  USBDisk2", 1},
      {"eSATADisk1", 1},
      {"\tESATADISK", 1},
      {"Network Recycle Bin 1", 1},
      {"network recycle bin x", 1},
      {"Network Recycle Bin", 0},   // the trailing blank is part of the prefix
      {"  Network Recycle Bin 1", 0},  // leading blanks only count for the disks
      {"MyUSBDisk", 0},
      {"USBDis", 0},
      {"docs", 0},
      {"", 0},
  };
  for (const Row &row : rows) EXPECT_EQ(Is_Reserved_Share(row.name), row.expected) << "[" << row.name << "]";
  EXPECT_EQ(Is_Reserved_Share(nullptr), 0);
}

// Two spellings name one share when they agree once trimmed, each run of
// blanks read as its first blank, and case set aside.
TEST(ShareName, SameShareName) {
  struct Row {
    const char *a, *b;
    bool same;
  };
  for (const Row &row : {Row{"my  docs", "My docs", true}, Row{" docs\t", "DOCS", true}, Row{"a \tb", "a b", true},
                         Row{"a\t b", "a b", false}, Row{"docs", "doc s", false}, Row{"docs", "docsx", false},
                         Row{"", "  ", true}, Row{"x", "", false}}) {
    EXPECT_EQ(nas::shares::same_share_name(row.a, row.b), row.same) << "[" << row.a << "] [" << row.b << "]";
    EXPECT_EQ(nas::shares::same_share_name(row.b, row.a), row.same) << "[" << row.b << "] [" << row.a << "]";
    EXPECT_EQ(nas::shares::same_share_name(row.a, row.b),
              nas::shares::iequals(nas::shares::trim_share_name(row.a), nas::shares::trim_share_name(row.b)))
        << "[" << row.a << "] [" << row.b << "]";
  }
}

TEST(ShareName, RefusedNames) {
  // Samba reads a section as [global] when its name is "global" or
  // "globals" once case and every blank are set aside, and as its printer
  // service in the same way.
  for (const char *name : {"printers", "Printers", "Print ers", "PRINT$", "printer$", "global", "GLOBAL", "Global", "globals",
                           "Globals", "g lobal", "Glo bal s", "G L O B A L"})
    EXPECT_TRUE(nas::shares::is_refused_share_name(name)) << name;
  for (const char *name : {"printer", "globalx", "my global", "print", "docs"})
    EXPECT_FALSE(nas::shares::is_refused_share_name(name)) << name;
}

}  // namespace
