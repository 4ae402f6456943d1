// classify_line: which lines are headers, the "comment" line, and which
// record field a key line sets (the first matching prefix in table order).
#include "shares/smb_conf_syntax.h"
#include "shares/word_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nas::shares::classify_line;
using nas::shares::Field;
using nas::shares::Line;

struct KeyCase {
  const char *line;
  Field field;
};

TEST(SmbConfSyntax, KeyLinesSetTheFieldOfTheirFirstMatchingPrefix) {
  const KeyCase cases[] = {
      {"path = /share/a", Field::kPath},
      {"  invalid users = x\n", Field::kInvalidUsers},
      {"is_gx = yes", Field::kIsGx},
      {"read list = a", Field::kReadList},
      {"recycle bin administrators only = yes", Field::kRecycleBinAdminOnly},
      {"recycle bin administrators = yes", Field::kRecycleBin},
      {"recycle bin = yes", Field::kRecycleBin},
      {"write list = a\r\n", Field::kWriteList},
      {"valid users = a", Field::kValidUsers},
      {"vbox = no", Field::kVbox},
      {"browsable = yes", Field::kBrowsable},
      {"oplocks = no", Field::kOplocks},
      {"ftp write only = no", Field::kFtpWriteOnly},
      {"admin users = a", Field::kAdminUsers},
      {"admin only = a", Field::kAdminOnly},
      {"encryption=on", Field::kEncryption},
      {"encryption = on", Field::kEncryption},
      {"encryption_status = locked", Field::kEncryptionStatus},
      {"encryption_timestamp = 1", Field::kEncryptionTimestamp},
      {"savekey = 1", Field::kSavekey},
      {"snapsync_enc = e", Field::kSnapsyncEnc},
      {"snapsync_alais = a", Field::kSnapsyncAlais},
      {"pathname = x", Field::kPath},  // a prefix, not a whole key
  };
  for (const KeyCase &c : cases) {
    const Line l = classify_line(c.line);
    EXPECT_EQ(l.kind, Line::kKey) << c.line;
    EXPECT_EQ(l.field, c.field) << c.line;
  }
}

TEST(SmbConfSyntax, OtherLinesAreHeadersCommentsOrNothing) {
  struct Case {
    const char *line;
    Line::Kind kind;
    std::string_view text;
  } const cases[] = {
      {"[docs]\n", Line::kHeader, "docs"},
      {" [a] ", Line::kHeader, "a"},
      {"comment = c", Line::kComment, "comment = c"},
      {"encryption_x = 1", Line::kOther, "encryption_x = 1"},
      {"Path = /a", Line::kOther, "Path = /a"},  // keys match case-sensitively
      {"valid", Line::kOther, "valid"},
      {"write list", Line::kOther, "write list"},  // Samba skips a line without "="
      {"read lists = a", Line::kOther, "read lists = a"},  // no list key: Samba ignores it
      {"pa", Line::kOther, "pa"},  // too short to carry anything
      {"; path = /a", Line::kOther, "; path = /a"},
      {"", Line::kOther, ""},
  };
  for (const Case &c : cases) {
    const Line l = classify_line(c.line);
    EXPECT_EQ(l.kind, c.kind) << c.line;
    EXPECT_EQ(l.text, c.text) << c.line;
  }
}

// The writer classifies only the lines the filter lets through: it must let
// through every line that classify_line() makes a header, the comment line
// or a list line, and it should stop the other keys that fill a section.
TEST(SmbConfSyntax, WriterFilterPassesEveryLineTheWriterReplacesOrFollows) {
  const char *lines[] = {
      "[docs]", " \t[a] ", "comment = c", "\tcomment=c", "invalid users = x", "read list = a",
      "  write list = a\r\n", "valid users = a", "admin users = a", "admin only = a", "path = /a",
      "browsable = yes", "oplocks = no", "ftp write only = no", "recycle bin = yes", "vbox = no",
      "is_gx = no", "encryption = on", "savekey = 1", "snapsync_enc = e", "shadow:format = x",
      "; read list = a", "# [x]", "", "\n",
  };
  for (const char *text : lines) {
    const Line l = classify_line(text);
    const bool replaced_or_followed =
        l.kind == Line::kHeader || l.kind == Line::kComment ||
        (l.kind == Line::kKey && nas::shares::list_key(l.field) != nullptr);
    EXPECT_TRUE(!replaced_or_followed || nas::shares::may_be_header_comment_or_list(text)) << text;
  }
  for (const char *text : {"path = /a", "browsable = yes", "oplocks = no", "ftp write only = no", "savekey = 1",
                           "shadow:format = x", "; read list = a", "# [x]", "", " \t\n"})
    EXPECT_FALSE(nas::shares::may_be_header_comment_or_list(text)) << text;
}

// The word scanner finds the first of its stops among eight bytes and
// nothing else: not the bytes the borrow of its subtraction could mark
// (the byte after a stop, one more than a stop), nor bytes of 0x80 and up.
TEST(SmbConfSyntax, WordScannerFindsTheFirstStopOnly) {
  struct Row {
    const char *name;
    const char word[9];
    unsigned quote;  // first '"'
    unsigned any;    // first NUL, CR, LF or '"'
  } rows[] = {
      {"plain letters", "abcdefgh", 8, 8},
      {"bytes of 0x80 and up", "\x80\x81\xa9\xc3\xfe\xff\xa2\xe2", 8, 8},
      {"one more than each stop", "#\x01\x0b\x0e#\x01\x0b\x0e", 8, 8},
      {"quote first", "\"bcdefgh", 0, 0},
      {"quote last", "abcdefg\"", 7, 7},
      {"quote after high bytes", "\xc3\xa9\xff\"\x80\"ab", 3, 3},
      {"stop then its successor", "ab\n\x0b\"#gh", 4, 2},
      {"carriage return before quote", "a\rb\"cdef", 3, 1},
      {"NUL in the middle", "abc\0\"fgh", 4, 3},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(nas::shares::first_stop_in_word<'"'>(r.word), r.quote) << r.name;
    EXPECT_EQ((nas::shares::first_stop_in_word<'\0', '\r', '\n', '"'>(r.word)), r.any) << r.name;
  }
}

// The list rule written plainly: entries end at ",", ";", a blank, CR or
// LF outside double quotes; every double quote goes; a white space byte
// right after another is left out, inside quotes or not; an entry is cut
// to cap - 1 bytes.
std::vector<std::string> split_plainly(std::string_view text, std::size_t cap) {
  std::vector<std::string> entries;
  std::string entry;
  bool in_entry = false, quoted = false;
  const auto white = [](char c) { return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (white(c) && i > 0 && white(text[i - 1])) continue;
    const bool separator = !quoted && std::string_view(",; \t\r\n").find(c) != std::string_view::npos;
    if (separator) {
      if (in_entry) entries.push_back(entry);
      entry.clear();
      in_entry = false;
      continue;
    }
    in_entry = true;
    if (c == '"') quoted = !quoted;
    else if (entry.size() < cap - 1) entry.push_back(c);
  }
  if (in_entry) entries.push_back(entry);
  return entries;
}

// The splitter's fast paths (quoted runs taken eight bytes at a time, cut
// at the capacity) against the plain rule, on random lists of short and
// long, quoted, half-quoted and unquoted entries.
TEST(SmbConfSyntax, ListEntriesFollowThePlainRule) {
  std::mt19937 rng(20261231);
  const std::string_view pieces[] = {"a", "bc", "user0001", "\"", ",", ", ", ";", " ", "\t", "\r\n", "@",
                                     "\"quoted name\"", "\"x,y\"", "abcdefghijklmnopqrstuvwxyz",
                                     "\"jos\xc3\xa9 garc\xc3\xad" "a\"", "#\x0b\x0c\x01\xff\x80", "\xc3\xa9",
                                     "\"Domain  Users\"", "\" \t\r x \"", "  "};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    for (std::size_t cap : {std::size_t{1}, std::size_t{2}, std::size_t{8}, std::size_t{9}, std::size_t{17},
                            std::size_t{264}}) {
      std::vector<std::string> ours;
      std::vector<char> out(cap);
      std::string_view rest = text;
      for (std::ptrdiff_t len; (len = nas::shares::next_list_entry(rest, out.data(), cap)) >= 0;) {
        ASSERT_EQ(static_cast<std::size_t>(len), std::strlen(out.data())) << text << " cap " << cap;
        ours.emplace_back(out.data());
      }
      ASSERT_EQ(ours, split_plainly(text, cap)) << "[" << text << "] cap " << cap;
    }
  }
}

}  // namespace
