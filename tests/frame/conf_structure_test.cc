// No text a writer accepts can add a section or a field: hostile and random
// names and values are written into smb.conf, and the file is read back by
// our reader and by Samba's testparm, which must both see exactly the
// sections and fields that were written.
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/conf_file.h"
#include "frame/runner.h"
#include "tests/support/sandbox_test.h"

namespace {

using Fields = std::map<std::string, std::string>;
using Layout = std::map<std::string, Fields>;

// This is a path inside the sandbox. set_field() and the fixture's read() take it as it stands,
// while testparm, an outside program, is handed host(kFile).
constexpr char kFile[] = "/etc/config/smb.conf";
constexpr char kTestparm[] = "/usr/bin/testparm";

// Random text over the bytes that matter to the grammar, and a few others.
// Keys stay ASCII: Samba refuses a whole file whose "a:b" (parametric)
// field name is not valid UTF-8, and smb.conf keys are the library's own.
std::string random_text(std::mt19937 &rng, std::size_t max_len, bool ascii_only) {
  // NUL sits in the middle, so the length comes from sizeof and not from a search for the end.
  // Taking off 1 drops the literal's own terminator; taking off 3 also drops the last two bytes,
  // \xa0 and \xff. Those two must stay last, or ascii_only would let a non-ASCII byte into a key.
  static const char kChars[] = "[]=;#\\ \t\v\f\r\n\0aZ1%\"':,.@$\x01\x7f\xa0\xff";
  const std::string alphabet(kChars, sizeof kChars - (ascii_only ? 3 : 1));
  // Both ends of the range are included, so an empty text can come out as well.
  std::uniform_int_distribution<std::size_t> len(0, max_len);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string s(len(rng), ' ');
  for (char &c : s) c = alphabet[pick(rng)];
  return s;
}

// Folds A to Z without asking the locale and leaves other bytes alone. Both sides of a comparison
// go through it, so case does not count.
std::string lowered(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Samba keeps the first blank of each run of blanks inside names and values.
std::string samba_blanks(const std::string &s) {
  std::string out;
  // Updated for dropped blanks too, so a run of any length leaves one: "a \t b" becomes "a b",
  // while "a\t b" keeps the tab.
  bool blank_before = false;
  for (char c : s) {
    const bool blank = c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
    if (!(blank && blank_before)) out.push_back(c);
    blank_before = blank;
  }
  return out;
}

bool ascii(const std::string &s) {
  // The type matters: where plain char is signed, a byte such as \xff is negative and would never
  // reach 0x80.
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Keeps a model beside the file. set() writes a field and records it in expected_ when the write
// is accepted; ours() rebuilds the same shape from the file, so the two maps can be compared
// whole.
class ConfStructure : public nas::testing::SandboxTest {
 protected:
  // Sets one field; refused input must leave the file byte-identical.
  // Returns whether the write was accepted.
  bool set(const std::string &section, const std::string &key, const std::string &value, const std::string &row) {
    const std::string before = read(kFile);
    const nas::Status st = nas::conf::set_field(kFile, section, key, value);
    if (st.is_ok()) {
      // The writer trims names and values, so the model must as well. Two spellings that trim to
      // the same key share one entry, and the later value wins, as it does for the reader.
      expected_[std::string(nas::conf::trim(section))][std::string(nas::conf::trim(key))] =
          std::string(nas::conf::trim(value));
      return true;
    }
    // A refusal has to be about the argument; another error code, such as one for a failed write,
    // fails the row.
    EXPECT_EQ(st.code(), NAS_ERR_BAD_ARG) << row;
    EXPECT_EQ(read(kFile), before) << row;
    return false;
  }

  Layout ours() {
    Layout seen;
    const std::string text = read(kFile);
    nas::conf::visit(text, [&](const nas::conf::Entry &e) {
      // Indexing creates the section, so a header with no field under it still shows up in the
      // comparison.
      Fields &fields = seen[std::string(e.section)];
      if (!e.is_header) fields[std::string(e.key)] = std::string(e.value);
    });
    return seen;
  }

  // Starts with what the sandbox's smb.conf already holds; without these entries ours() could
  // never equal expected_.
  Layout expected_ = {
      {"global",
       {{"workgroup", "WORKGROUP"}, {"server string", "Kelvix NAS"}, {"security", "user"},
        {"map to guest", "Bad User"}}}};
};

// Works in three steps: write all rows through set(), compare our reader with the model, then run
// testparm on the same file and check its output and its error text against the model.
TEST_F(ConfStructure, NoAcceptedTextAddsASectionOrAField) {
  if (::access(kTestparm, X_OK) != 0) GTEST_SKIP() << "testparm is not installed";
  // A fixed seed gives the same rows on each run with the same library, so a failing row number
  // can be looked up again.
  std::mt19937 rng(20240611);
  // Fixed rows first: line breaks that would start a new line, a NUL (its length, 8, is given
  // because the literal would otherwise end there), trailing backslashes that would join the next
  // line, and text that only looks like a header, comment or field.
  std::vector<std::string> values = {"x\n[evil]\npath = /",
                                     "x\r[evil]",
                                     std::string("x\0[evil]", 8),
                                     "x\\",
                                     "x \\ \t",
                                     "[evil]",
                                     "] [evil] = 1",
                                     "; not a comment",
                                     "# not a comment",
                                     "a = b = c",
                                     "\\[evil\\]",
                                     "  padded  ",
                                     "\v\f[evil]\f",
                                     "\\n\\r"};
  std::vector<std::string> keys = {"[evil]", " [evil", ";x", "#x", "\v#x", "a=b", "a\nb", "a\\",
                                   "a ] b", "%S", "comment\\", "\\[x"};
  // These follow a prefix when written, so ";x", the fifth, becomes "n4_;x" and its first
  // character no longer begins the name.
  std::vector<std::string> names = {"evil]\n[x", "a]", "[x", "x [y", ";x", "#x", "a\\", " \vpadded \f",
                                    "a=b", "%S"};
  // With the fixed rows this makes 314 values, 162 keys and 160 section names.
  for (int i = 0; i < 300; ++i) values.push_back(random_text(rng, 14, false));
  for (int i = 0; i < 150; ++i) keys.push_back(random_text(rng, 10, true));
  for (int i = 0; i < 150; ++i) names.push_back(random_text(rng, 10, false));

  int accepted = 0;
  int refused = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // One section for each value keeps the rows apart. The "v" also picks out these sections when
    // testparm's output is read.
    const std::string section = "v" + std::to_string(i);
    // The section exists before the tested field is tried, so a refused value still leaves a valid
    // section that both readers must report.
    ASSERT_TRUE(set(section, "path", "/tmp", section));
    (set(section, "comment", values[i], "value row " + std::to_string(i)) ? accepted : refused) += 1;
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string section = "k" + std::to_string(i);
    ASSERT_TRUE(set(section, "path", "/tmp", section));
    (set(section, keys[i], "x", "key row " + std::to_string(i)) ? accepted : refused) += 1;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A unique prefix: Samba merges sections whose names differ in case only.
    (set("n" + std::to_string(i) + "_" + names[i], "path", "/tmp", "section row " + std::to_string(i)) ? accepted
                                                                                                        : refused) += 1;
  }
  // Guards against an empty success: a writer that refused nearly everything, or let nearly
  // everything through, would leave the comparisons below with little to prove.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);

  // Our reader sees exactly what was written.
  EXPECT_EQ(ours(), expected_);

  // Samba sees the same sections, no field but those written, and every
  // value as written (as Samba normalises blanks).
  ASSERT_EQ(::symlink(kTestparm, host(kTestparm).c_str()), 0);
  // Sandbox paths again, which is why read() can open them after the run.
  const std::string out = "/tmp/testparm.out";
  const std::string err = "/tmp/testparm.err";
  // Without -s testparm waits for the Enter key before it prints the sections.
  const int status = nas::frame::run_tool(kTestparm, {"-s", host(kFile)}, {.stdout_file = out, .stderr_file = err});
  const std::string errors = read(err);
  ASSERT_EQ(status, 0) << errors;
  ASSERT_EQ(errors.find("Error loading services"), std::string::npos) << errors;

  // Names that may appear whether or not a row wrote them: "available" and the idmap line are not
  // in expected_.
  std::set<std::string> known_fields = {"comment", "path", "available", "workgroup", "server string", "security",
                                        "map to guest", "idmap config * : backend"};
  // Both sets hold names in the form Samba is compared in, with blank runs shortened and letters
  // lowered. Keys are pooled from all sections.
  std::set<std::string> written_keys;
  std::set<std::string> written_sections;
  for (const auto &[section, fields] : expected_) {
    written_sections.insert(lowered(samba_blanks(section)));
    for (const auto &kv : fields) written_keys.insert(lowered(samba_blanks(kv.first)));
  }

  std::istringstream lines(read(out));
  std::set<std::string> samba_sections;
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      // Kept as printed, because expected_ is searched by it below; the set gets the lowered form.
      section = line.substr(1, line.size() - 2);
      samba_sections.insert(lowered(section));
      continue;
    }
    // Field lines begin with a tab; the rest of the output is passed over.
    if (line.empty() || line.front() != '\t') continue;
    const auto eq = line.find(" = ");
    // The key starts after the tab: in "\tpath = /tmp" the mark is at 5, so 4 characters from 1
    // give "path". A line without " = " counts as a key as a whole.
    const std::string key = line.substr(1, eq == std::string::npos ? std::string::npos : eq - 1);
    // Samba prints the fields it knows, and parametric ones ("a:b") as read.
    EXPECT_TRUE(known_fields.count(key) || written_keys.count(lowered(key))) << "[" << section << "] " << line;
    if (key == "comment" && section.size() > 1 && section[0] == 'v') {
      const auto want = expected_.find(section);
      ASSERT_NE(want, expected_.end()) << section;
      // The first " = " ends the key, so a value such as "a = b = c" is compared whole. at()
      // throws if Samba shows a comment for a row whose value was refused, which fails the test
      // too.
      EXPECT_EQ(line.substr(eq + 3), samba_blanks(want->second.at("comment"))) << section;
    }
  }
  for (const std::string &name : samba_sections)
    EXPECT_TRUE(written_sections.count(name)) << "Samba saw a section we did not write: [" << name << "]";
  // Samba drops shares whose names are not valid in its character set.
  for (const std::string &name : written_sections)
    if (ascii(name)) {
      EXPECT_TRUE(samba_sections.count(name)) << "Samba missed a section we wrote: [" << name << "]";
    }

  // Fields Samba does not know are named on standard error; each must be
  // one we wrote.
  const std::string marker = "Unknown parameter encountered: \"";
  for (std::size_t pos = errors.find(marker); pos != std::string::npos; pos = errors.find(marker, pos + 1)) {
    const std::size_t start = pos + marker.size();
    // The name ends at a quote followed by LF, not at the first quote, since random keys may hold
    // quotes themselves. An accepted key holds no LF.
    const std::string name = errors.substr(start, errors.find("\"\n", start) - start);
    EXPECT_TRUE(written_keys.count(lowered(name))) << "Samba saw a field we did not write: [" << name << "]";
  }
}

// Files with continued lines, edited: Samba must read the path and comment
// of every section as our reader does (Samba's blanks aside).
TEST_F(ConfStructure, EditsAfterContinuedLinesMeanToSambaWhatWeRead) {
  if (::access(kTestparm, X_OK) != 0) GTEST_SKIP() << "testparm is not installed";
  ASSERT_EQ(::symlink(kTestparm, host(kTestparm).c_str()), 0);
  const std::string global = "[global]\nworkgroup = W\n";
  // before is the file's text after the [global] block; the other fields are the one edit made to
  // it.
  struct Row {
    const char *name;
    std::string before;
    const char *section;
    const char *key;
    const char *value;
  } rows[] = {
      {"new key after a continued last line", "[docs]\npath = /tmp\ncomment = alice, \\\n    bob\n[b]\npath = /b\n",
       "docs", "available", "no"},
      {"new key after a run open at the end", "[docs]\npath = /tmp\ncomment = x \\\n", "docs", "available", "no"},
      {"... without a final LF", "[docs]\npath = /tmp\ncomment = x \\", "docs", "available", "no"},
      {"new section after a continued last line", "[docs]\npath = /tmp\ncomment = alice, \\\n    bob\n", "new",
       "path", "/srv"},
      {"new section after a run open at the end", "[docs]\npath = /tmp\ncomment = x \\\n", "new", "path", "/srv"},
      {"... without a final LF", "[docs]\npath = /tmp\ncomment = x \\", "new", "path", "/srv"},
      {"new key after a continued header", "[docs] \\\ncomment = hidden\n", "docs", "path", "/tmp"},
      {"new key after a header swallowed by a run", "[docs]\npath = /tmp\ncomment = x \\\n[b]\npath = /b\n",
       "docs", "available", "no"},
      {"replaced continued value", "[docs]\npath = /tmp\ncomment = a, \\\n  b\n[b]\npath = /b\n", "docs",
       "comment", "c"},
      {"two marks take in an empty line", "[docs]\npath = /tmp\ncomment = x\\\\\n\npath = /srv\n", "docs",
       "available", "no"},
      {"new section after two marks open", "[docs]\npath = /tmp\ncomment = x\\\\\n", "new", "path", "/srv"},
      {"... one empty line there", "[docs]\npath = /tmp\ncomment = x\\\\\n\n", "new", "path", "/srv"},
      {"new key after two marks open", "[docs]\npath = /tmp\ncomment = x\\\\\n", "docs", "available", "no"},
      {"a header after a line of nothing but the mark keeps its blanks",
       "[docs]\npath = /tmp\n\\\n  [b]\npath = /srv\n", "docs", "available", "no"},
      {"a continued header name", "[do\\\ncs]\npath = /tmp\n", "docs", "comment", "c"},
  };
  const std::string out = "/tmp/testparm.out";
  const std::string err = "/tmp/testparm.err";
  for (const Row &r : rows) {
    write(kFile, global + r.before);
    ASSERT_TRUE(nas::conf::set_field(kFile, r.section, r.key, r.value).is_ok()) << r.name;
    // What our reader finds after the edit, cut down to three fields outside [global] and put in
    // Samba's form: "alice,     bob", joined from two lines, becomes "alice, bob".
    Layout want;
    for (const auto &[section, fields] : ours())
      for (const auto &[key, value] : fields)
        if (section != "global" && (key == "path" || key == "comment" || key == "available"))
          want[section][key] = samba_blanks(value);
    // The edited field is also checked by itself and unnormalised, so an edit lost to both readers
    // alike cannot pass.
    const auto got = nas::conf::get_field(kFile, r.section, r.key);
    ASSERT_TRUE(got.is_ok()) << r.name;
    EXPECT_EQ(*got, r.value) << r.name;

    write(out, "");  // the runner appends
    const int status = nas::frame::run_tool(kTestparm, {"-s", host(kFile)}, {.stdout_file = out, .stderr_file = err});
    ASSERT_EQ(status, 0) << r.name << "\n" << read(err);
    Layout samba;
    std::istringstream lines(read(out));
    std::string section;
    for (std::string line; std::getline(lines, line);) {
      if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
        section = line.substr(1, line.size() - 2);
        continue;
      }
      // Values are compared here, so a line without " = " is skipped, unlike in the test above.
      const auto eq = line.find(" = ");
      if (line.empty() || line.front() != '\t' || eq == std::string::npos || section == "global") continue;
      const std::string key = line.substr(1, eq - 1);
      std::string value = line.substr(eq + 3);
      if (key == "available") value = lowered(value);  // Samba prints "No"
      if (key == "path" || key == "comment" || key == "available") samba[section][key] = value;
    }
    // Whole maps are compared, so an extra section, a missing field and a wrong value all fail.
    // For "replaced continued value" both must hold docs with path /tmp and comment c, and b with
    // path /b.
    EXPECT_EQ(samba, want) << r.name << "\n" << read(kFile);
  }
}

}  // namespace
