#include "frame/line_continuation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LineContinuation, TheMarkIsTheLastByteBeforeTheBlanks) {
  struct Row {
    const char *name;
    std::string line;
    std::size_t mark;
  } rows[] = {
      {"backslash last", "k = a\\", 5},
      {"blanks and CR after it", "k = a\\ \t\r", 5},
      {"VT and FF after it", "k = a\\\v\f", 5},
      {"the last of two", "k = a\\\\", 6},
      {"nothing but the mark", "  \\", 2},
      {"text after it", "k = a\\b", std::string::npos},
      {"a CR inside the line is no line end", "k = a\\\rb", std::string::npos},
      {"no backslash", "k = a", std::string::npos},
      {"empty", "", std::string::npos},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(nas::frame::continuation_mark(r.line), r.mark) << r.name;
    EXPECT_EQ(nas::frame::continues_on_next_line(r.line), r.mark != std::string::npos) << r.name;
  }
}

TEST(LineContinuation, RunsEndAtTheFirstLineNotContinued) {
  struct Row {
    const char *name;
    std::string text;
    std::size_t begin;
    std::size_t end;
  } rows[] = {
      {"one line", "a\nb\n", 0, 1},
      {"two lines", "a\\\nb\nc\n", 0, 4},
      {"three lines", "a\\\nb \\ \nc\nd\n", 0, 9},
      {"from the middle", "x\na\\\nb\n", 2, 6},
      {"open at the end", "a\\\n", 0, 3},
      {"last line without LF", "a\\\nb", 0, 4},
  };
  for (const Row &r : rows) EXPECT_EQ(nas::frame::continued_run_end(r.text, r.begin), r.end) << r.name;
}

TEST(LineContinuation, JoinedAsSambaJoins) {
  struct Row {
    const char *name;
    std::string run;
    std::string joined;
  } rows[] = {
      {"nothing put between", "a\\\nb", "ab"},
      {"blanks before the mark and on the next line kept", "a \\\n\tb", "a \tb"},
      {"blanks and CR after the mark dropped", "a\\  \r\nb", "ab"},
      {"chained", "a, \\\nb, \\\nc", "a, b, c"},
      {"lines of nothing but the mark", "a\\\n\\\n\\\nb", "ab"},
      {"an empty last line", "a\\\n", "a"},
      {"no run", "a b", "a b"},
  };
  for (const Row &r : rows) {
    std::string out = "prefix:";
    nas::frame::append_joined(r.run, out);
    EXPECT_EQ(out, "prefix:" + r.joined) << r.name;
  }
}

}  // namespace
