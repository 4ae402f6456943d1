#include <kelvix/result.h>
#include <kelvix/runner.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct QuoteRow {
  const char *src;
  int size;
  int result;
  const char *word;
};

const QuoteRow kQuoteRows[] = {
    {"", 3, 3, "\"\""},
    {"", 2, -3, ""},
    {"abc", 6, 6, "'abc'"},
    {"abc", 5, 5, "'ab'"},
    {"it's", 32, 11, "'it'\"'\"'s'"},
    {"'", 4, 4, "\"'\""},
    {"'", 3, 3, "\"\""},       // the quoted apostrophe does not fit: the empty word
    {"'", 2, -3, ""},
    {"a", 3, 3, "\"\""},        // not even the first piece fits
    {"ab'c", 6, 5, "'ab'"},     // cut before the apostrophe
    {"ab'c", 9, 8, "'ab'\"'\""},
    {"x y;$(rm)", 64, 12, "'x y;$(rm)'"},
    {"abc", 0, -3, ""},
    {"abc", -5, -3, ""},
};

TEST(Quoting, SingleQuotedWordTable) {
  for (const QuoteRow &row : kQuoteRows) {
    char buf[80];
    std::memset(buf, '#', sizeof buf);
    const int rc = Get_Command_Line_Parameter_String(row.src, buf, row.size);
    const std::string label = std::string("src=") + row.src + " size=" + std::to_string(row.size);
    EXPECT_EQ(rc, row.result) << label;
    if (row.size > 0) {
      EXPECT_STREQ(buf, row.word) << label;
    }
    // Nothing is ever written at or past `size`.
    for (int i = row.size > 0 ? row.size : 0; i < static_cast<int>(sizeof buf); ++i)
      ASSERT_EQ(buf[i], '#') << label << " byte " << i;
  }
}

TEST(Quoting, SingleQuotedWordSurvivesTheShell) {
  // What the shell makes of the word is the original text.
  for (const char *text : {"plain", "it's", "''", "a\"b$c`d\\e", "  spaced  ", "new\nline"}) {
    char word[256];
    ASSERT_GT(Get_Command_Line_Parameter_String(text, word, sizeof word), 0) << text;
    const std::string cmd = std::string("printf %s ") + word;
    FILE *p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string got;
    for (int c; (c = std::fgetc(p)) != EOF;) got += static_cast<char>(c);
    ::pclose(p);
    EXPECT_EQ(got, text);
  }
}

TEST(Quoting, DoubleQuoteEscapes) {
  char buf[64];
  EXPECT_EQ(Str_Trans_CmdStr("a$b\"c", buf), 7);
  EXPECT_STREQ(buf, "a\\$b\\\"c");
  EXPECT_EQ(Str_Trans_CmdStr("\\`", buf), 4);
  EXPECT_STREQ(buf, "\\\\\\`");
  EXPECT_EQ(Str_Trans_CmdStr("", buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(Str_Trans_CmdStr(nullptr, buf), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_Command_Line_Parameter_String(nullptr, buf, 8), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Get_Command_Line_Parameter_String("a", nullptr, 8), NAS_ERR_BAD_ARG);
}

}  // namespace
