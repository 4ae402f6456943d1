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
      {"a blank line after one mark ends it", "a\\\n\nb\n", 0, 3},
      {"two marks: an empty line is taken in", "a\\\\\n\nb\nc\n", 0, 6},
      {"two marks: two empty lines end it", "a\\\\\n\n\nb\n", 0, 5},
      {"a blank line after two marks", "a\\\\\n \t\nb\n", 0, 8},
      {"marks left by a line of marks add up", "a\\\\\n \\\n\n\nb\n", 0, 8},
      {"a line with text replaces the marks", "a\\\\\nb\\\n\nc\n", 0, 7},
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
      {"a blank line takes a mark left over", "x\\\\\n\npath = /srv", "xpath = /srv"},
      {"... blanks after it dropped", "x\\\\ \n \nb", "xb"},
      {"... blanks before it kept", "x\\\\\n  \\\nb", "x\\  b"},
  };
  for (const Row &r : rows) {
    std::string out = "prefix:";
    nas::frame::append_joined(r.run, out);
    EXPECT_EQ(out, "prefix:" + r.joined) << r.name;
  }
}

TEST(LineContinuation, LogicalLinesAreRunsButComments) {
  struct Row {
    const char *name;
    std::string text;
    std::size_t begin;
    std::size_t first_end;
    std::size_t end;
  } rows[] = {
      {"a line", "a\nb\n", 0, 1, 1},
      {"a last line without LF", "x\nab", 2, 4, 4},
      {"a run", "a\\\nb\nc\n", 0, 2, 4},
      {"a comment ending in the mark", "; a\\\nb\n", 0, 4, 4},
      {"... after blanks", " \t# a\\\nb\n", 0, 6, 6},
      {"a run open at the end", "a\\\n", 0, 2, 3},
      {"a mark without LF", "a\\", 0, 2, 2},
      {"two marks and an empty line", "a\\\\\n\nb\nc\n", 0, 3, 6},
  };
  for (const Row &r : rows) {
    const nas::frame::LogicalLine l = nas::frame::logical_line(r.text, r.begin);
    EXPECT_EQ(l.first_end, r.first_end) << r.name;
    EXPECT_EQ(l.end, r.end) << r.name;
    EXPECT_EQ(l.continued(), r.first_end != r.end) << r.name;
  }
}

TEST(LineContinuation, TheFirstByteOfARun) {
  struct Row {
    const char *name;
    std::string text;
    std::size_t first;
  } rows[] = {
      {"text on the first line", "  k = a\\\nb\n", 2},
      {"after a line of nothing but the mark", "  \\\n  [b]\n", 4},
      {"after a chain of them", "\\\n\\ \nk\n", 5},
      {"two marks need one more line feed", "\\\\\n\n[b]\n", 4},
      {"... blank lines too", "\\\\\n \t\n[b]\n", 6},
      {"two marks before text stay in front of it", "\\\\\n  k = 1\n", 0},
      {"a mark after blanks is text", "\\\n \\\nk\n", 2},
  };
  for (const Row &r : rows)
    EXPECT_EQ(nas::frame::run_first(r.text, 0, nas::frame::continued_run_end(r.text, 0)), r.first) << r.name;
}

TEST(LineContinuation, EmptyLinesThatCloseARunOpenAtTheEnd) {
  struct Row {
    const char *name;
    std::string text;
    std::size_t lines;
  } rows[] = {
      {"empty text", "", 0},
      {"no run", "a\nb\n", 0},
      {"a run closed", "a\\\nb\n", 0},
      {"one mark", "a\\\n", 1},
      {"one mark, no final LF", "a\\", 1},
      {"two marks", "k = x\\\\\n", 2},
      {"two marks, no final LF", "k = x\\\\", 2},
      {"two marks, one empty line there", "k = x\\\\\n\n", 1},
      {"two marks, two empty lines there", "k = x\\\\\n\n\n", 0},
      {"one mark, an empty line there", "a\\\n\n", 0},
      {"a line of marks adds to them", "a\\\\\n \\\n", 2},
      {"a comment ending in the mark", "a\n; c \\\n", 0},
      {"a comment inside a run is part of it", "a \\\n; c \\\n", 1},
      {"a run begun after a comment", "; c \\\nk = 1\\\\\n", 2},
      {"a comment after blank lines", "a\n\n  \n# c\\\n", 0},
      {"a run after blank lines", "a\n\n  \nk\\\n\n", 0},
      {"nothing but marks", "\\\n\\\n", 1},
  };
  for (const Row &r : rows) EXPECT_EQ(nas::frame::empty_lines_to_close(r.text), r.lines) << r.name;
}

}  // namespace
