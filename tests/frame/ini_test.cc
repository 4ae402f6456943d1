/*
 * Checks the smb.conf grammar on texts in memory, without touching a file. The IniRead tests look
 * up fields, sections and entries in fixed texts; the IniEdit tests ask for an edit, apply it to
 * the text it was made from and compare the whole result. Continued lines get the most attention,
 * because both the reader and the editor must treat a run of them as one line. The final test ties
 * the halves together: it edits random texts and uses find_value() to show that other fields kept
 * their values.
 */
#include "frame/ini.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using nas::conf::Case;

// Shared by several IniRead tests. It has a field before the first header, an indented key, a
// commented "=", text after a "]", one CRLF line, an empty value and a second [Public] block, so a
// change here shifts the expected results of those tests.
constexpr char kShares[] =
    "; appliance shares\n"
    "top = level\n"
    "[global]\n"
    "\tworkgroup = WORKGROUP\n"
    "server string = Kelvix NAS\n"
    "\n"
    "[Public]\n"
    "comment = open to all\n"
    "path=/share/Public\n"
    "# a comment = not a field\n"
    "[docs] ; trailing text\n"
    "path = /share/docs\r\n"
    "read list =\n"
    "[Public]\n"
    "path = /share/Public2\n";

TEST(IniRead, FindsFieldsAsTheGrammarSays) {
  struct Row {
    const char *name;
    const char *section;
    const char *key;
    Case mode;
    // nullptr means the field must be absent; "" means it must be there with an empty value. The
    // reader has to keep the two apart.
    const char *expected;
  } rows[] = {
      {"key before any section", "", "top", Case::kSensitive, "level"},
      {"indented key", "global", "workgroup", Case::kSensitive, "WORKGROUP"},
      {"key with a blank inside", "global", "server string", Case::kSensitive, "Kelvix NAS"},
      {"no blanks around =", "Public", "comment", Case::kSensitive, "open to all"},
      {"the last line of a repeated section wins", "Public", "path", Case::kSensitive, "/share/Public2"},
      {"comment line is no field", "Public", "# a comment", Case::kSensitive, nullptr},
      {"text after ] ignored", "docs", "path", Case::kSensitive, "/share/docs"},
      {"CR before LF is not in the value", "docs", "path", Case::kSensitive, "/share/docs"},
      {"empty value", "docs", "read list", Case::kSensitive, ""},
      {"section case differs", "public", "comment", Case::kSensitive, nullptr},
      {"section case ignored", "public", "COMMENT", Case::kInsensitive, "open to all"},
      {"arguments are trimmed", "  docs ", " path\t", Case::kSensitive, "/share/docs"},
      {"absent section", "nosuch", "path", Case::kSensitive, nullptr},
      {"key of another section", "global", "comment", Case::kSensitive, nullptr},
      {"unnamed section ends at the first header", "", "workgroup", Case::kSensitive, nullptr},
  };
  for (const Row &r : rows) {
    const auto v = nas::conf::find_value(kShares, r.section, r.key, r.mode);
    if (r.expected == nullptr) {
      // The message after << is evaluated just when the check fails, that is when v has a value,
      // so *v is not read from an empty optional.
      EXPECT_FALSE(v.has_value()) << r.name << ": " << *v;
    } else {
      // ASSERT rather than EXPECT, because the next line reads *v.
      ASSERT_TRUE(v.has_value()) << r.name;
      EXPECT_EQ(*v, r.expected) << r.name;
    }
  }
}

// Lookups outside their section jump from one "[" to the next: a "[" inside
// a line must not pass for a header, and an indented header must be found.
TEST(IniRead, HeadersAreTheLinesThatBeginWithABracket) {
  // [other] is full of decoys: a bracket inside a value, two commented ones and one at the end of
  // a value. The real [target] comes after them behind a tab, a blank and a vertical tab. Taking a
  // decoy for the header would give "x [target]" or no value in place of "found".
  const std::string text =
      "[first]\nk = in first\n"
      "[other]\nformat = @GMT-[%Y]\n; [target]\n  # [target]\nk = x [target]\n"
      "\t \v[target]\nk = found\n"
      "[after]\nk = [target]\n";
  struct Row {
    const char *name;
    const char *section;
    const char *expected;
  } rows[] = {
      {"header at the very start", "first", "in first"},
      {"indented header after lines with [ inside", "target", "found"},
      {"a value with [ after the section", "after", "[target]"},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(nas::conf::find_value(text, r.section, "k", Case::kSensitive).value_or("(absent)"), r.expected)
        << r.name;
  }
  EXPECT_TRUE(nas::conf::has_section(text, "target", Case::kSensitive));
  // The header is commented out, so the second k still belongs to [a].
  const std::string commented = "[a]\nk = 1\n; [commented]\nk = under a comment\n";
  EXPECT_FALSE(nas::conf::find_value(commented, "commented", "k", Case::kSensitive).has_value())
      << "a comment with [ is no header";
  EXPECT_FALSE(nas::conf::has_section(commented, "commented", Case::kSensitive)) << "a comment with [ is no header";
  EXPECT_FALSE(nas::conf::has_section(text, "%Y", Case::kSensitive)) << "a [ inside a value";
  // The names double as a check on the decoys: neither "%Y" nor a second "target" may turn up.
  EXPECT_EQ(nas::conf::section_names(text, Case::kSensitive),
            (std::vector<std::string>{"first", "other", "target", "after"}));
}

TEST(IniRead, OddLinesAreIgnoredNotFatal) {
  // With no "]" on the first line no section starts there, and k falls to the unnamed section.
  const std::string text = "[a\nk = v\nno equals here\n[b]\n\xff\x01 = \x02\n[c]\nx = 1";
  EXPECT_EQ(nas::conf::find_value(text, "", "k", Case::kSensitive).value_or("?"), "v")
      << "a [ without ] is no header";
  // Bytes outside printable ASCII are matched as they are, in the key as in the value.
  EXPECT_EQ(nas::conf::find_value(text, "b", "\xff\x01", Case::kSensitive).value_or("?"), "\x02");
  EXPECT_EQ(nas::conf::find_value(text, "c", "x", Case::kSensitive).value_or("?"), "1") << "no final LF";
  // The length has to be given, since the text holds two NULs: 4 bytes of header line, 3 of key, 3
  // of " = ", 3 of value and the LF make 14.
  const std::string nul = std::string("[s]\nk\0y = v\0w\n", 14);
  EXPECT_EQ(nas::conf::find_value(nul, "s", std::string("k\0y", 3), Case::kSensitive).value_or("?"),
            std::string("v\0w", 3));
  // Long enough to show that no small fixed line buffer cuts the value.
  const std::string long_value(300000, 'x');
  EXPECT_EQ(nas::conf::find_value("[s]\nk = " + long_value + "\n", "s", "k", Case::kSensitive).value_or(""),
            long_value);
}

TEST(IniRead, SectionNamesInOrderEachOnce) {
  // [Public] opens two blocks but is listed at its first place, before docs.
  EXPECT_EQ(nas::conf::section_names(kShares, Case::kSensitive),
            (std::vector<std::string>{"global", "Public", "docs"}));
  // "[]" has an empty name and is left out of the list, though the line is there.
  EXPECT_EQ(nas::conf::section_names("[A]\n[a]\n[]\n[b]\n[B]\n", Case::kSensitive),
            (std::vector<std::string>{"A", "a", "b", "B"}));
  // With case ignored the first spelling stands for the rest, so "A" is kept and "a" dropped.
  EXPECT_EQ(nas::conf::section_names("[A]\n[a]\n[]\n[b]\n[B]\n", Case::kInsensitive),
            (std::vector<std::string>{"A", "b"}));
  // Fields before the first header belong to the unnamed section, which is not listed either.
  EXPECT_TRUE(nas::conf::section_names("k = v\n", Case::kSensitive).empty());
}

TEST(IniRead, VisitSeesEveryHeaderAndField) {
  std::vector<std::string> seen;
  nas::conf::visit(kShares, [&](const nas::conf::Entry &e) {
    // A header is recorded as its name alone, a field as section.key=value; a field before the
    // first header therefore begins with a dot.
    seen.push_back(std::string(e.section) + (e.is_header ? "" : "." + std::string(e.key) + "=" + std::string(e.value)));
  });
  // visit() merges nothing: the second [Public] header and both of its path lines come through, in
  // file order. It is find_value() that lets the last one win.
  EXPECT_EQ(seen, (std::vector<std::string>{".top=level", "global", "global.workgroup=WORKGROUP",
                                            "global.server string=Kelvix NAS", "Public", "Public.comment=open to all",
                                            "Public.path=/share/Public", "docs", "docs.path=/share/docs",
                                            "docs.read list=", "Public", "Public.path=/share/Public2"}));
}

// Samba joins a line ending in "\\" with the next: the run is one line, so
// its later lines are no header or field of their own.
TEST(IniRead, ContinuedLinesAreOneLine) {
  struct Row {
    const char *name;
    const char *text;
    const char *section;
    const char *key;
    const char *expected;
  } rows[] = {
      {"continued value joined", "[s]\nv = alice, \\\n    bob\nn = 1\n", "s", "v", "alice,     bob"},
      {"the line after the run", "[s]\nv = alice, \\\n    bob\nn = 1\n", "s", "n", "1"},
      {"chained, blanks after the mark", "[s]\nv = a\\ \t\nb\\\nc\n", "s", "v", "abc"},
      {"CRLF", "[s]\r\nv = a\\\r\n b\r\n", "s", "v", "a b"},
      {"a continuation line is no field", "[s]\nk = a\\\nx = 1\n", "s", "x", nullptr},
      {"its text is the value's", "[s]\nk = a\\\nx = 1\n", "s", "k", "ax = 1"},
      {"a continuation line is no header", "[s]\nk = a\\\n[t]\nm = 1\n", "s", "m", "1"},
      {"a continued header takes in the next line", "[s] \\\nk = 1\n", "s", "k", nullptr},
      {"a comment is not continued", "[s]\n; note \\\nk = 1\n", "s", "k", "1"},
      {"a blank line ends the run", "[s]\nk = a\\\n\nm = 1\n", "s", "k", "a"},
      {"after the blank line", "[s]\nk = a\\\n\nm = 1\n", "s", "m", "1"},
      {"a line of nothing but the mark", "[s]\n  \\\nk = 1\n", "s", "k", "1"},
      {"the mark of a last line without LF is text", "[s]\nk = a\\", "s", "k", "a\\"},
      {"the key of the last line wins", "[s]\nk = a\\\n b\nk = c\\\n d\n", "s", "k", "c d"},
      {"two marks take in an empty line", "[a]\npath = /tmp\nk = x\\\\\n\npath = /srv\n", "a", "k",
       "xpath = /srv"},
      {"... and the line after it", "[a]\npath = /tmp\nk = x\\\\\n\npath = /srv\n", "a", "path", "/tmp"},
      {"... and a header after it", "[a]\nk = x\\\\\n\n[b]\nm = 1\n", "a", "m", "1"},
      {"two marks, two empty lines", "[a]\nk = x\\\\\n\n\n[b]\nm = 1\n", "b", "m", "1"},
      {"a line of nothing but the mark keeps the next line's blanks", "[a]\n\\\n  [b]\nm = 1\n", "a", "m", "1"},
      {"... unindented it is a header", "[a]\n\\\n[b]\nm = 1\n", "b", "m", "1"},
      {"... and a field after it is one", "[a]\n\\\n  k = 1\n", "a", "k", "1"},
      {"two marks of their own, then an empty line: a header", "[a]\n\\\\\n\n[b]\nm = 1\n", "b", "m", "1"},
      {"two marks of their own, then a field", "[a]\n\\\\\n\n  k = 1\n", "a", "k", "1"},
      {"a continued header name is joined", "[a\\\nb]\nm = 1\n", "ab", "m", "1"},
  };
  for (const Row &r : rows) {
    const auto v = nas::conf::find_value(r.text, r.section, r.key, Case::kSensitive);
    if (r.expected == nullptr) {
      EXPECT_FALSE(v.has_value()) << r.name << ": " << *v;
    } else {
      ASSERT_TRUE(v.has_value()) << r.name;
      EXPECT_EQ(*v, r.expected) << r.name;
    }
  }
  // [t] follows a field that ends in the mark and is part of its value; [u] follows a comment,
  // which does not continue, and is a header.
  const std::string swallowed = "[a]\nk = x\\\n[t]\nm = 1\n; c \\\n[u]\n";
  EXPECT_FALSE(nas::conf::has_section(swallowed, "t", Case::kSensitive)) << "a [ in a run";
  EXPECT_TRUE(nas::conf::has_section(swallowed, "u", Case::kSensitive)) << "a [ after a comment";
  EXPECT_EQ(nas::conf::section_names(swallowed, Case::kSensitive), (std::vector<std::string>{"a", "u"}));
  // A blank line before a "[" continues a run whose text still ends in the
  // mark; an empty line after text with no mark changes nothing.
  const std::string blanks = "[a]\nk = x\\\\\n\n[t]\nm = 1\n\n\n[u]\nk = y\\\\\n\n\n[v]\n\\\n  [w]\n[a\\\nb]\n";
  // Traced: the two marks after x use up the empty line and then [t]. The two after y use up both
  // empty lines, so [v] is a header. The line of nothing but the mark takes in "  [w]" with its
  // blanks, which is no header there, and "[a\" joins with "b]" to make ab.
  EXPECT_EQ(nas::conf::section_names(blanks, Case::kSensitive), (std::vector<std::string>{"a", "u", "v", "ab"}));
  EXPECT_FALSE(nas::conf::has_section(blanks, "t", Case::kSensitive)) << "a [ after a blank line in a run";
  EXPECT_TRUE(nas::conf::has_section(blanks, "v", Case::kSensitive)) << "a [ after a run closed by blank lines";
  std::vector<std::string> seen;
  nas::conf::visit("[s]\nv = a,\\\n b\nw = 1\n", [&](const nas::conf::Entry &e) {
    if (!e.is_header) seen.push_back(std::string(e.key) + "=" + std::string(e.value));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"v=a, b", "w=1"}));
  // A continued "[" line without "]" is no header and leaves the joined
  // name of the section before it as it was.
  seen.clear();
  // The joined line is "[xy", so k still belongs to ab, the last real header.
  nas::conf::visit("[a\\\nb]\n[x\\\ny\nk = 1\n", [&](const nas::conf::Entry &e) {
    if (!e.is_header) seen.push_back(std::string(e.section) + ":" + std::string(e.key));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"ab:k"}));
}

// Turns either outcome into text, so one comparison serves for both: a refused edit shows up as
// "error" and its code. The edit must be applied to the same text it was made from.
std::string edited(std::string_view text, const nas::Result<nas::conf::Edit> &edit) {
  return edit ? nas::conf::apply(text, *edit) : "error " + std::to_string(edit.code());
}

// Each row compares the complete text, so a change to an untouched line fails as surely as a wrong
// value. A replacement keeps the line up to and including the "=", then puts one blank and the
// value: "k=old" becomes "k= v", and an empty value leaves "n = " with the blank at its end.
TEST(IniEdit, SetKeepsEveryOtherLineAndPlacesNewLines) {
  struct Row {
    const char *name;
    const char *before;
    const char *section;
    const char *key;
    const char *value;
    Case mode;
    const char *after;
  } rows[] = {
      {"replace keeps indentation and key spelling", "[g]\n\tKey  =  old value\nx = 1\n", "g", "key", "new",
       Case::kInsensitive, "[g]\n\tKey  = new\nx = 1\n"},
      {"replace without blanks", "[g]\nk=old\n", "g", "k", "v", Case::kSensitive, "[g]\nk= v\n"},
      {"replace keeps CRLF", "[g]\r\nk = old\r\nz = 1\r\n", "g", "k", "v", Case::kSensitive,
       "[g]\r\nk = v\r\nz = 1\r\n"},
      {"replace keeps a missing final LF", "[g]\nk = old", "g", "k", "v", Case::kSensitive, "[g]\nk = v"},
      {"the last of repeated lines is replaced", "[g]\nk = 1\n[h]\n[g]\nk = 2\n", "g", "k", "3", Case::kSensitive,
       "[g]\nk = 1\n[h]\n[g]\nk = 3\n"},
      {"new key after the last field, before blanks and comments", "[a]\nx = 1\n\n; about b\n[b]\ny = 2\n", "a",
       "n", "v", Case::kSensitive, "[a]\nx = 1\nn = v\n\n; about b\n[b]\ny = 2\n"},
      {"new key in an empty section goes after the header", "[a]\n\n[b]\n", "a", "n", "v", Case::kSensitive,
       "[a]\nn = v\n\n[b]\n"},
      {"new key goes to the last block of the section", "[a]\nx = 1\n[b]\n[a]\ny = 2\n[c]\n", "a", "n", "v",
       Case::kSensitive, "[a]\nx = 1\n[b]\n[a]\ny = 2\nn = v\n[c]\n"},
      {"new key after a last line without LF", "[a]\nx = 1", "a", "n", "v", Case::kSensitive,
       "[a]\nx = 1\nn = v\n"},
      {"new section at the end", "[a]\nx = 1\n", "b", "n", "v", Case::kSensitive, "[a]\nx = 1\n[b]\nn = v\n"},
      {"new section after a last line without LF", "[a]\nx = 1", "b", "n", "v", Case::kSensitive,
       "[a]\nx = 1\n[b]\nn = v\n"},
      {"new section in an empty file", "", "b", "n", "v", Case::kSensitive, "[b]\nn = v\n"},
      {"section case differs: a new section", "[A]\n", "a", "n", "v", Case::kSensitive, "[A]\n[a]\nn = v\n"},
      {"section case ignored", "[A]\n", "a", "n", "v", Case::kInsensitive, "[A]\nn = v\n"},
      {"unnamed section: new key at the top", "; c\n[a]\n", "", "n", "v", Case::kSensitive, "n = v\n; c\n[a]\n"},
      {"unnamed section: after its last key", "k = 1\n\n[a]\n", "", "n", "v", Case::kSensitive,
       "k = 1\nn = v\n\n[a]\n"},
      {"names and value are trimmed", "[a]\n", " a ", " n ", "  v  ", Case::kSensitive, "[a]\nn = v\n"},
      {"empty value", "[a]\nn = v\n", "a", "n", "", Case::kSensitive, "[a]\nn = \n"},
      {"a value that only looks structural", "[a]\n", "a", "n", "[b] = ; x \\y", Case::kSensitive,
       "[a]\nn = [b] = ; x \\y\n"},
  };
  // The row's own mode is passed on, as some rows differ in nothing but the case rule.
  for (const Row &r : rows)
    EXPECT_EQ(edited(r.before, nas::conf::edit_set(r.before, r.section, r.key, r.value, r.mode)), r.after) << r.name;
}

// A new line never goes into a continued run: Samba would join it to the
// value before it.
TEST(IniEdit, SetPlacesNewLinesAfterContinuedRuns) {
  // An open run must be closed before a line can be added, and each empty line uses up one mark.
  // "k = x \" needs one, "k = x\\" needs two; empty lines already there count, so with one present
  // one more is added, and with two none. A final mark without LF is plain text until the added LF
  // makes it a continuation, so it needs the same care.
  struct Row {
    const char *name;
    const char *before;
    const char *section;
    const char *key;
    const char *after;
  } rows[] = {
      {"new key after a continued last field", "[docs]\npath = /d\nvalid users = alice, \\\n    bob\n[b]\n", "docs",
       "read only", "[docs]\npath = /d\nvalid users = alice, \\\n    bob\nread only = v\n[b]\n"},
      {"... at the end of the file", "[docs]\nvalid users = alice, \\\n    bob\n", "docs", "read only",
       "[docs]\nvalid users = alice, \\\n    bob\nread only = v\n"},
      {"... a run open at the end gets an empty line", "[a]\nk = x \\\n", "a", "n", "[a]\nk = x \\\n\nn = v\n"},
      {"... also without a final LF", "[a]\nk = x \\", "a", "n", "[a]\nk = x \\\n\nn = v\n"},
      {"... also CRLF", "[a]\r\nk = x\\\r\n", "a", "n", "[a]\r\nk = x\\\r\n\nn = v\n"},
      {"new key after a continued header", "[a] \\\nk = 1\n[b]\n", "a", "n", "[a] \\\nk = 1\nn = v\n[b]\n"},
      {"unnamed section", "k = a\\\n b\n[s]\n", "", "n", "k = a\\\n b\nn = v\n[s]\n"},
      {"a key inside a run is no key", "[a]\nk = x\\\nm = 1\n", "a", "m", "[a]\nk = x\\\nm = 1\nm = v\n"},
      {"new section after a closed run", "[a]\nk = x, \\\n  y\n", "b", "n", "[a]\nk = x, \\\n  y\n[b]\nn = v\n"},
      {"new section after an open run", "[a]\nk = x \\\n", "b", "n", "[a]\nk = x \\\n\n[b]\nn = v\n"},
      {"... without a final LF", "[a]\nk = x \\", "b", "n", "[a]\nk = x \\\n\n[b]\nn = v\n"},
      {"... begun after a comment", "[a]\n; c \\\nk = 1 \\\n", "b", "n", "[a]\n; c \\\nk = 1 \\\n\n[b]\nn = v\n"},
      {"a comment ending in the mark is not open", "[a]\n; note \\\n", "b", "n", "[a]\n; note \\\n[b]\nn = v\n"},
      {"... nor a chain of them", "[a]\n; x \\\n# y \\\n", "b", "n", "[a]\n; x \\\n# y \\\n[b]\nn = v\n"},
      {"replace: the whole run becomes one line", "[a]\nk = x, \\\n  y\nz = 1\n", "a", "k", "[a]\nk = v\nz = 1\n"},
      {"replace a run open at the end", "[a]\nk = x, \\\n", "a", "k", "[a]\nk = v\n"},
      {"replace keeps the CR of the last line", "[a]\r\nk = x\\\r\n y\r\nz = 1\r\n", "a", "k",
       "[a]\r\nk = v\r\nz = 1\r\n"},
      {"replace a run whose key is continued", "[a]\nk \\\n = x\n", "a", "k", "[a]\nk \\\n = v\n"},
      {"new section after two marks open", "[a]\nk = x\\\\\n", "b", "n", "[a]\nk = x\\\\\n\n\n[b]\nn = v\n"},
      {"... one empty line there already", "[a]\nk = x\\\\\n\n", "b", "n", "[a]\nk = x\\\\\n\n\n[b]\nn = v\n"},
      {"... two there already", "[a]\nk = x\\\\\n\n\n", "b", "n", "[a]\nk = x\\\\\n\n\n[b]\nn = v\n"},
      {"... without a final LF", "[a]\nk = x\\\\", "b", "n", "[a]\nk = x\\\\\n\n\n[b]\nn = v\n"},
      {"new key after two marks open", "[a]\nk = x\\\\\n", "a", "n", "[a]\nk = x\\\\\n\n\nn = v\n"},
  };
  // The value is "v" in each row; what varies is where the new line may go.
  for (const Row &r : rows)
    EXPECT_EQ(edited(r.before, nas::conf::edit_set(r.before, r.section, r.key, "v", Case::kSensitive)), r.after)
        << r.name;
  // Removal takes a continued field's whole run, and a section its runs.
  const char text[] = "[a]\nk = x, \\\n  y\nz = 1\n[b]\nq = 1\\\n[c]\n";
  // Both lines of k go. Leaving "  y" behind would make it a stray line of its own.
  EXPECT_EQ(edited(text, nas::conf::edit_remove_field(text, "a", "k", Case::kSensitive)), "[a]\nz = 1\n[b]\nq = 1\\\n[c]\n");
  // [c] goes with [b]: it follows "q = 1\" and so is part of that value, not a header that would
  // end the section.
  EXPECT_EQ(edited(text, nas::conf::edit_remove_section(text, "b", Case::kSensitive)), "[a]\nk = x, \\\n  y\nz = 1\n");
}

TEST(IniEdit, SetOfTheSameValueChangesNothing) {
  // The values are compared after trimming, so extra blanks around the old one do not cause a
  // rewrite. An empty edit tells the caller there is nothing to write.
  auto edit = nas::conf::edit_set("[a]\nn  =  v \n", "a", "n", "v", Case::kSensitive);
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->empty());
}

// Setting a field touches its last line, but removing it has to take them all: if just the last
// one went, an earlier one would come back into force. Lines of the same key in other sections
// stay.
TEST(IniEdit, RemoveFieldTakesEveryLineOfTheName) {
  struct Row {
    const char *name;
    const char *before;
    const char *section;
    const char *key;
    Case mode;
    const char *after;
  } rows[] = {
      {"one line", "[a]\nx = 1\ny = 2\n", "a", "x", Case::kSensitive, "[a]\ny = 2\n"},
      {"every block", "[a]\nx = 1\n[b]\nx = 0\n[a]\nx = 2\n", "a", "x", Case::kSensitive, "[a]\n[b]\nx = 0\n[a]\n"},
      {"last line without LF", "[a]\ny = 2\nx = 1", "a", "x", Case::kSensitive, "[a]\ny = 2\n"},
      {"absent: unchanged", "[a]\ny = 2\n", "a", "x", Case::kSensitive, "[a]\ny = 2\n"},
      {"case ignored", "[A]\nX = 1\n", "a", "x", Case::kInsensitive, "[A]\n"},
      {"case differs", "[A]\nX = 1\n", "a", "x", Case::kSensitive, "[A]\nX = 1\n"},
      {"unnamed section", "x = 1\n[a]\nx = 2\n", "", "x", Case::kSensitive, "[a]\nx = 2\n"},
  };
  for (const Row &r : rows)
    EXPECT_EQ(edited(r.before, nas::conf::edit_remove_field(r.before, r.section, r.key, r.mode)), r.after) << r.name;
}

// A block runs from its header to the next header and takes its blank lines, comments and lines
// without "=" along. For the unnamed section it starts at the top of the text, so the comment
// before k goes too.
TEST(IniEdit, RemoveSectionTakesEveryBlock) {
  struct Row {
    const char *name;
    const char *before;
    const char *section;
    Case mode;
    const char *after;
  } rows[] = {
      {"middle section", "[a]\nx = 1\n[b]\ny = 2\n\n[c]\n", "b", Case::kSensitive, "[a]\nx = 1\n[c]\n"},
      {"last section", "[a]\nx = 1\n[b]\ny = 2", "b", Case::kSensitive, "[a]\nx = 1\n"},
      {"every block", "[b]\n1\n[a]\n[b]\n2\n[c]\n", "b", Case::kSensitive, "[a]\n[c]\n"},
      {"adjacent blocks", "[b]\n[b]\n[c]\n", "b", Case::kSensitive, "[c]\n"},
      {"absent", "[a]\n", "b", Case::kSensitive, "[a]\n"},
      {"case ignored", "[a]\n[B]\nk = 1\n", "b", Case::kInsensitive, "[a]\n"},
      {"unnamed section", "; c\nk = 1\n[a]\n", "", Case::kSensitive, "[a]\n"},
  };
  for (const Row &r : rows)
    EXPECT_EQ(edited(r.before, nas::conf::edit_remove_section(r.before, r.section, r.mode)), r.after) << r.name;
}

TEST(IniEdit, StructuralTextIsRefused) {
  using std::string;
  // The fields are std::string because some rows hold a NUL. A "]" would end a section name early,
  // and a trailing backslash would join the next line to the value. CR and LF are refused even at
  // the very end of a name, where a blank or a tab would be trimmed.
  struct Row {
    const char *name;
    string section;
    string key;
    string value;
  } rows[] = {
      {"section with ]", "a]b", "k", "v"},
      {"section with CR", "a\rb", "k", "v"},
      {"section with LF", "a\nb", "k", "v"},
      {"section ending in LF", "a\n", "k", "v"},
      {"section with NUL", string("a\0b", 3), "k", "v"},
      {"key with =", "s", "k=x", "v"},
      {"key with CR", "s", "k\r", "v"},
      {"key with LF", "s", "k\nx", "v"},
      {"key with NUL", "s", string("k\0", 2), "v"},
      {"empty key", "s", "", "v"},
      {"blank key", "s", " \t", "v"},
      {"key opening a header", "s", "[x", "v"},
      {"key opening a header after blanks", "s", "\v [x", "v"},
      {"key opening a ; comment", "s", ";x", "v"},
      {"key opening a # comment", "s", " #x", "v"},
      {"value with CR", "s", "k", "a\rb"},
      {"value with LF", "s", "k", "a\n[evil]\nx = 1"},
      {"value with NUL", "s", "k", string("a\0b", 3)},
      {"value ending in a backslash", "s", "k", "a\\"},
      {"value ending in a backslash and blanks", "s", "k", "a\\ \t"},
  };
  const string text = "[s]\nk = old\n";
  for (const Row &r : rows)
    EXPECT_EQ(nas::conf::edit_set(text, r.section, r.key, r.value, Case::kSensitive).code(), NAS_ERR_BAD_ARG)
        << r.name;
  // Removal checks its names by the same rules, instead of reporting an impossible name as merely
  // absent.
  EXPECT_EQ(nas::conf::edit_remove_field(text, "s", "k=", Case::kSensitive).code(), NAS_ERR_BAD_ARG);
  EXPECT_EQ(nas::conf::edit_remove_section(text, "s]", Case::kSensitive).code(), NAS_ERR_BAD_ARG);
}

}  // namespace

namespace {

// Random texts and edits: every (section, key) not edited keeps its value,
// the edited one reads back as set or absent, continued lines among them.
TEST(IniEdit, RandomEditsKeepOtherValues) {
  // The pieces are joined at random, so a mark at the end of one can swallow a header, field or
  // comment that follows. Some differ in case or blanks alone, which makes the case mode and
  // trimming matter.
  const std::vector<std::string> pieces = {"[s]", "[t]", " [s] ", "[S]", "[]", "[ ]", "a=1", "a = 2", "b=", " b = x y ",
                                           ";a=9", "#b=8", "[x", "=v", "", "\t", "c\\", "[s] junk", "A=3", "a=[q]",
                                           "  [t]\t", "x [s]", "k = v\\", "[t]a=5", "; c \\", "\\ ", "[s] \\"};
  // The sets are kept small so that an edit often meets a name that is really in the text, while
  // other picks are absent.
  const std::vector<std::string> secs = {"", "s", "t", "S", "x"};
  const std::vector<std::string> keys = {"a", "b", "A", "c", "k", "x"};
  std::mt19937 rng(12345);
  // Gives 0 to n - 1. n must not be 0, as n - 1 would then wrap round to the largest size.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    // From 0 to 7 lines, so the empty text is tried as well.
    const std::size_t lines = pick(8);
    for (std::size_t i = 0; i < lines; ++i) {
      text += pieces[pick(pieces.size())];
      // 1 gives CRLF and the rest LF, except that 0 on the last line leaves it without an ending.
      // About a quarter of the texts thus stop in the middle of a line.
      const std::size_t end = pick(4);
      if (i + 1 < lines || end != 0) text += end == 1 ? "\r\n" : "\n";
    }
    const Case mode = pick(2) ? Case::kSensitive : Case::kInsensitive;
    const std::string sec = secs[pick(secs.size())];
    const std::string key = keys[pick(keys.size())];
    const std::size_t op = pick(3);
    const auto edit = op == 0   ? nas::conf::edit_set(text, sec, key, "NEW", mode)
                      : op == 1 ? nas::conf::edit_remove_field(text, sec, key, mode)
                                : nas::conf::edit_remove_section(text, sec, mode);
    // The names and the value "NEW" all follow the rules, so a refusal is an error here whatever
    // the text looks like.
    ASSERT_TRUE(edit.is_ok());
    const std::string out = nas::conf::apply(text, *edit);
    // A line added after a last line without LF gives it one: a "\\" that
    // ended it then continues it (on the empty line put before the new one).
    const bool appended = !text.empty() && text.back() != '\n' && out.size() > text.size() && out.starts_with(text);
    // Without the added LF, a last line "k = v\" would read as "v\" before the edit and as "v"
    // after it, and the probe would report a change that belongs to the new line end.
    const std::string baseline = appended ? text + "\n" : text;
    // All 30 pairs of section and key are probed after each edit, including those absent from the
    // text.
    for (const auto &s : secs)
      for (const auto &k : keys) {
        // Uses the same mode as the edit: with case ignored, a probe of [S] counts as the edited
        // [s] and must show the change.
        const bool same_sec = nas::conf::names_equal(s, sec, mode);
        const bool same = same_sec && nas::conf::names_equal(k, key, mode);
        const auto before = nas::conf::find_value(baseline, s, k, mode);
        const auto after = nas::conf::find_value(out, s, k, mode);
        const std::string row = "op " + std::to_string(op) + " [" + sec + "] " + key + " probe [" + s + "] " + k +
                                "\nTEXT<<" + text + ">>\nOUT<<" + out + ">>";
        if (op == 0 && same) {
          ASSERT_EQ(after.value_or("(absent)"), "NEW") << row;
        } else if ((op == 1 && same) || (op == 2 && same_sec)) {
          // Removing a field clears one key in the section; removing the section clears each key
          // probed in it.
          ASSERT_FALSE(after.has_value()) << row;
        } else {
          // Compares the optionals themselves, so a field that appears or vanishes fails just like
          // one whose value changed.
          ASSERT_EQ(before, after) << row;
        }
      }
  }
}

}  // namespace
