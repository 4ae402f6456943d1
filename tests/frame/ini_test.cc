#include "frame/ini.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using nas::conf::Case;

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
      EXPECT_FALSE(v.has_value()) << r.name << ": " << *v;
    } else {
      ASSERT_TRUE(v.has_value()) << r.name;
      EXPECT_EQ(*v, r.expected) << r.name;
    }
  }
}

// Lookups outside their section jump from one "[" to the next: a "[" inside
// a line must not pass for a header, and an indented header must be found.
TEST(IniRead, HeadersAreTheLinesThatBeginWithABracket) {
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
  const std::string commented = "[a]\nk = 1\n; [commented]\nk = under a comment\n";
  EXPECT_FALSE(nas::conf::find_value(commented, "commented", "k", Case::kSensitive).has_value())
      << "a comment with [ is no header";
  EXPECT_FALSE(nas::conf::has_section(commented, "commented", Case::kSensitive)) << "a comment with [ is no header";
  EXPECT_FALSE(nas::conf::has_section(text, "%Y", Case::kSensitive)) << "a [ inside a value";
  EXPECT_EQ(nas::conf::section_names(text, Case::kSensitive),
            (std::vector<std::string>{"first", "other", "target", "after"}));
}

TEST(IniRead, OddLinesAreIgnoredNotFatal) {
  const std::string text = "[a\nk = v\nno equals here\n[b]\n\xff\x01 = \x02\n[c]\nx = 1";
  EXPECT_EQ(nas::conf::find_value(text, "", "k", Case::kSensitive).value_or("?"), "v")
      << "a [ without ] is no header";
  EXPECT_EQ(nas::conf::find_value(text, "b", "\xff\x01", Case::kSensitive).value_or("?"), "\x02");
  EXPECT_EQ(nas::conf::find_value(text, "c", "x", Case::kSensitive).value_or("?"), "1") << "no final LF";
  const std::string nul = std::string("[s]\nk\0y = v\0w\n", 14);
  EXPECT_EQ(nas::conf::find_value(nul, "s", std::string("k\0y", 3), Case::kSensitive).value_or("?"),
            std::string("v\0w", 3));
  const std::string long_value(300000, 'x');
  EXPECT_EQ(nas::conf::find_value("[s]\nk = " + long_value + "\n", "s", "k", Case::kSensitive).value_or(""),
            long_value);
}

TEST(IniRead, SectionNamesInOrderEachOnce) {
  EXPECT_EQ(nas::conf::section_names(kShares, Case::kSensitive),
            (std::vector<std::string>{"global", "Public", "docs"}));
  EXPECT_EQ(nas::conf::section_names("[A]\n[a]\n[]\n[b]\n[B]\n", Case::kSensitive),
            (std::vector<std::string>{"A", "a", "b", "B"}));
  EXPECT_EQ(nas::conf::section_names("[A]\n[a]\n[]\n[b]\n[B]\n", Case::kInsensitive),
            (std::vector<std::string>{"A", "b"}));
  EXPECT_TRUE(nas::conf::section_names("k = v\n", Case::kSensitive).empty());
}

TEST(IniRead, VisitSeesEveryHeaderAndField) {
  std::vector<std::string> seen;
  nas::conf::visit(kShares, [&](const nas::conf::Entry &e) {
    seen.push_back(std::string(e.section) + (e.is_header ? "" : "." + std::string(e.key) + "=" + std::string(e.value)));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{".top=level", "global", "global.workgroup=WORKGROUP",
                                            "global.server string=Kelvix NAS", "Public", "Public.comment=open to all",
                                            "Public.path=/share/Public", "docs", "docs.path=/share/docs",
                                            "docs.read list=", "Public", "Public.path=/share/Public2"}));
}

std::string edited(std::string_view text, const nas::Result<nas::conf::Edit> &edit) {
  return edit ? nas::conf::apply(text, *edit) : "error " + std::to_string(edit.code());
}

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
  for (const Row &r : rows)
    EXPECT_EQ(edited(r.before, nas::conf::edit_set(r.before, r.section, r.key, r.value, r.mode)), r.after) << r.name;
}

TEST(IniEdit, SetOfTheSameValueChangesNothing) {
  auto edit = nas::conf::edit_set("[a]\nn  =  v \n", "a", "n", "v", Case::kSensitive);
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->empty());
}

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
  EXPECT_EQ(nas::conf::edit_remove_field(text, "s", "k=", Case::kSensitive).code(), NAS_ERR_BAD_ARG);
  EXPECT_EQ(nas::conf::edit_remove_section(text, "s]", Case::kSensitive).code(), NAS_ERR_BAD_ARG);
}

}  // namespace
