// SMB_Get_Share_Info: which sections become records and what they hold.
#include <kelvix/share_record.h>

#include <string>

#include "tests/shares/share_fixture.h"

namespace {

using nas::testing::describe;
using nas::testing::entries;

// Adds nothing to ShareFileTest, which supplies write_conf(), read_chain() and host(). The class
// exists so that the tests below run under a suite name of their own.
class ShareReader : public nas::testing::ShareFileTest {};

// One row of a reading test: a whole configuration file and the chain it must give. The expected
// text has one line per record, in chain order, with the fields in the order describe() prints
// them and not in that of the file. Fields that are off or empty are left out, so "browsable =
// Yes" shows only by its absence.
struct ReadCase {
  const char *name;
  std::string conf;
  std::string records;  // describe() of the chain
};

// Has no comment key, so it gives no record and the expected texts can name the shares alone. It
// also puts a section before the first share, as a real file has.
const std::string kGlobal = "[global]\nworkgroup = WORKGROUP\n";

// A section gives a record from its first comment line on, and keys above that line are dropped.
// With "read list = bob", "Comment = d" and "read list = alice" in [docs], the record holds alice
// only. After that a later line for the same field replaces the earlier one, and a second section
// of the same name starts a second record.
TEST_F(ShareReader, SectionsBecomeRecordsByTheReadingRules) {
  // Two rows are easy to misread. "pathology = x" sets path because that key is matched by its
  // beginning, while "encryptionx = no" leaves encryption as it was. In the capacity row 200 c's
  // come back as 128, the ten letters of encryption as seven and 40 a's as 31: an overlong text is
  // shortened, and its record is kept.
  const ReadCase cases[] = {
      {"a section without comment gives no record",
       kGlobal + "[docs]\npath = /share/docs\nread list = alice\n", ""},
      // Samba takes these for the comment: the share's grants must reach it.
      {"a comment key spelt otherwise starts the record",
       kGlobal + "[docs]\nread list = bob\nComment = d\nread list = alice\n[pub]\nCOM MENT = p\n[x]\ncomments = y\n",
       "docs comment=d read_list=[alice]\npub comment=p\nx comment=y\n"},
      {"printers is never listed",
       kGlobal + "[printers]\ncomment = p\npath = /p\nread list = alice\n[docs]\ncomment = d\n", "docs comment=d\n"},
      {"quoted user and group",
       kGlobal + "[docs]\ncomment = d\nread list = \"alice\",@\"staff\"\n", "docs comment=d read_list=[alice|@staff]\n"},
      {"only the exact yes is true",
       kGlobal + "[docs]\ncomment = d\nbrowsable = Yes\noplocks = yes\nvbox = YES\nrecycle bin = yes please\n",
       "docs comment=d oplocks=1\n"},
      {"lines before the comment line are not read",
       kGlobal + "[docs]\npath = /early\nread list = bob\ncomment = d\nwrite list = carol\n",
       "docs comment=d write_list=[carol]\n"},
      {"keys are prefixes tested in order",
       kGlobal +
           "[docs]\ncomment = d\nrecycle bin administrators only = yes\nftp write only = yes\nis_gx = yes\n"
           "encryption = on\nencryption_status = locked\nencryption_timestamp = 1700000000\nsavekey = 1\n"
           "snapsync_enc = e\nsnapsync_alais = alias\nadmin users = admin\nadmin only = root\n",
       "docs comment=d admin_users=[admin] admin_only=[root] ftp_write_only=1 recycle_bin_admin_only=1 is_gx=1 "
       "encryption=on snapsync_enc=e snapsync_alais=alias encryption_status=locked savekey=1 "
       "encryption_timestamp=1700000000\n"},
      {"encryption without blank before = and a longer key that only begins like it",
       kGlobal + "[docs]\ncomment = d\nencryption=yes\nencryptionx = no\npathology = x\n",
       "docs path=x comment=d encryption=yes\n"},
      {"a value ends at a tab and is trimmed",
       kGlobal + "[docs]\ncomment =   My docs \tsecond part\npath=/a/b   \nbrowsable =\tyes\n",
       "docs path=/a/b comment=My docs\n"},
      {"a key without value empties its field",
       kGlobal + "[docs]\ncomment = d\npath = /a\nbrowsable = yes\nread list = alice\npath\nbrowsable\nread list =\n",
       "docs comment=d\n"},
      {"texts are cut to their capacity",
       kGlobal + "[docs]\ncomment = " + std::string(200, 'c') + "\nencryption = abcdefghij\nsnapsync_alais = " +
           std::string(40, 'a') + "\n",
       "docs comment=" + std::string(128, 'c') + " encryption=abcdefg snapsync_alais=" + std::string(31, 'a') + "\n"},
      {"a long section name is cut to 64 characters",
       kGlobal + "[" + std::string(70, 'n') + "]\ncomment = d\n", std::string(64, 'n') + " comment=d\n"},
      {"CRLF lines and no final line end",
       kGlobal + "[docs]\r\ncomment = d\r\nread list = \"alice\"\r\nwrite list = bob", 
       "docs comment=d read_list=[alice] write_list=[bob]\n"},
      {"indented lines and blank lines",
       kGlobal + "\n  [docs]  \n\n\t comment = d\n   valid users = alice\n", "docs comment=d valid_users=[alice]\n"},
      {"a header ends at its first ]: a note after it opens the section all the same",
       kGlobal + "[a]\ncomment = A\nwrite list = alice\n[b] ; second share\ncomment = B\nwrite list = bob\n"
                 "[c]d]\ncomment = C\n",
       "a comment=A write_list=[alice]\nb comment=B write_list=[bob]\nc comment=C\n"},
      {"lines shorter than three characters are skipped",
       kGlobal + "[docs]\ncomment = d\n[]\nread list = x\n", "docs comment=d read_list=[x]\n"},
      {"lists split like Samba: commas, blanks, semicolons outside quotes",
       kGlobal + "[docs]\ncomment = d\nvalid users = alice bob;carol, \"Domain Users\",@\"staff\",,\"\", @\"Big Group\"\n",
       "docs comment=d valid_users=[alice|bob|carol|Domain Users|@staff|@Big Group]\n"},
      {"a run of white space inside quotes is read as its first byte, as Samba folds it",
       kGlobal + "[docs]\ncomment = d\nvalid users = \"Domain  Users\",@\"big \t team\",\"x\t\t\ty \", \"a \\\n  b\"\n",
       "docs comment=d valid_users=[Domain Users|@big team|x\ty |a b]\n"},
      {"VT and FF fold into the white space run they begin or end, outside quotes too, as Samba folds them",
       kGlobal + "[docs]\ncomment = d\nvalid users = \v\valice\v\vbob, carol\v dave \v eve\f\v\n"
                 "read list = \"x \v y\"\v\f\"z\"\n",
       "docs comment=d read_list=[x y\vz] valid_users=[alice\vbob|carol\vdave|eve]\n"},
      {"a tab separates list entries and does not end the value",
       kGlobal + "[docs]\ncomment = d\nread list = \"alice\",\t\"bob\"\n", "docs comment=d read_list=[alice|bob]\n"},
      {"every double quote is removed",
       kGlobal + "[docs]\ncomment = d\nread list = a\"l\"ice,\"unclosed, still one\n",
       "docs comment=d read_list=[alice|unclosed, still one]\n"},
      {"a repeated comment line changes the comment of the one record",
       kGlobal + "[docs]\ncomment = first\nread list = x\ncomment = second\nwrite list = y\n",
       "docs comment=second read_list=[x] write_list=[y]\n"},
      {"a repeated section gives a record each",
       kGlobal + "[docs]\ncomment = a\nread list = x\n[other]\ncomment = o\n[docs]\ncomment = b\nread list = y\n",
       "docs comment=a read_list=[x]\nother comment=o\ndocs comment=b read_list=[y]\n"},
      {"a later line of the same list key replaces the list",
       kGlobal + "[docs]\ncomment = d\nread list = a,b\nread list = c\n", "docs comment=d read_list=[c]\n"},
      {"a comment before any section is not read",
       "comment = stray\nread list = x\n" + kGlobal + "[docs]\ncomment = d\n", "docs comment=d\n"},
      {"printers in any case and with any blanks is Samba's printer service",
       kGlobal + "[Printers]\ncomment = p\n[ PRINTERS ]\ncomment = P\n[printers2]\ncomment = s\n",
       "printers2 comment=s\n"},
      {"a section of only printers and global gives nothing",
       kGlobal + "[printers]\ncomment = p\n", ""},
      {"[global] with a comment is no share, in every spelling Samba takes for it",
       "[global]\ncomment = NAS\ninvalid users = mallory\n[ Globals ]\ncomment = g\n[GLOBAL]\ncomment = G\n"
       "read list = x\n[docs]\ncomment = d\n[global share]\ncomment = s\n",
       "docs comment=d\nglobal share comment=s\n"},
  };
  // Each row replaces the file before reading it, so no row depends on the one before and rows can
  // be added anywhere. The checks are EXPECT so that one bad row does not hide the rest.
  for (const ReadCase &c : cases) {
    write_conf(c.conf);
    auto chain = read_chain();
    EXPECT_EQ(describe(chain.get()), c.records) << c.name;
    // The text alone cannot tell a null chain from a record that prints as nothing. Callers get
    // null when no section qualifies, so a row that expects "" must also give null, and any other
    // row must not.
    EXPECT_EQ(chain == nullptr, c.records.empty()) << c.name;
  }
}

// A list node keeps the first 263 bytes of an entry. Of the 300 u's here the last 37 are dropped,
// and they must not turn up as an entry of their own or spoil the one after them, which is why bob
// follows.
TEST_F(ShareReader, EntriesAreCutToTheNodeCapacity) {
  const std::string long_name(300, 'u');
  write_conf(kGlobal + "[docs]\ncomment = d\nread list = \"" + long_name + "\",bob\n");
  auto chain = read_chain();
  // Has to stop the test, since the next line reads through the pointer.
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(entries(chain->read_list), (std::vector<std::string>{std::string(263, 'u'), "bob"}));
}

// Null is the answer for a file that cannot be found and also for one without a listed share, so a
// caller cannot tell the two apart by the result. It may hand that null straight to
// SMB_Free_Share_Info.
TEST_F(ShareReader, MissingFileGivesNoChain) {
  // The unlink must succeed, or the read below would still find a file. This test writes none
  // itself and relies on the one the fixture lays down.
  ASSERT_EQ(::unlink(host(nas::testing::kConf).c_str()), 0);
  EXPECT_EQ(SMB_Get_Share_Info(), nullptr);
  SMB_Free_Share_Info(nullptr);  // a no-op
}

// Each share sets a field that the other lacks: a has browsable, b has a read list. A reader that
// filled one record and forgot to clear it for the next section would carry a value across.
TEST_F(ShareReader, ReadsThroughTheLinkedFileAndKeepsItsFieldsApart) {
  write_conf(kGlobal + "[a]\ncomment = A\npath = /share/a\nbrowsable = yes\n[b]\ncomment = B\nread list = x\n");
  auto chain = read_chain();
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(chain->next, nullptr);
  // Two shares and no third record: [global] stands in the file too but must not be linked in.
  EXPECT_EQ(chain->next->next, nullptr);
  EXPECT_STREQ(chain->name, "a");
  EXPECT_STREQ(chain->next->name, "b");
  // An empty list is a null pointer, not a node without text. The x belongs to b.
  EXPECT_EQ(chain->read_list, nullptr);
  // b has no browsable line, so the yes read for a must not show here.
  EXPECT_EQ(chain->next->browsable, 0);
}

// Samba joins a line ending in "\\" with the next before it reads it.
TEST_F(ShareReader, ContinuedLinesAreReadJoined) {
  // Joining comes before any key or header is recognised, so "path = /tmp/\" followed by "write
  // list = bob" is one path and gives no write list. With two marks after x, the first join takes
  // in the empty line and leaves "x\", which then takes in "[b]" and gives "x[b]". A second empty
  // line ends the run instead, and [b] is a header again. After a line of only the mark, an
  // indented "[b]" is no header, so its comment and list land in docs.
  const ReadCase cases[] = {
      {"a continued list",
       kGlobal + "[docs]\ncomment = d\nvalid users = \"alice\", \\\n  \"bob\"\n",
       "docs comment=d valid_users=[alice|bob]\n"},
      {"chained, CRLF, blanks after the mark",
       kGlobal + "[docs]\r\ncomment = d\r\nread list = a,\\ \r\n b,\\\r\n c\r\n",
       "docs comment=d read_list=[a|b|c]\n"},
      {"a list line inside a continued line is no key",
       kGlobal + "[docs]\ncomment = d\npath = /tmp/\\\nwrite list = bob\n",
       "docs path=/tmp/write list = bob comment=d\n"},
      {"a comment line is never continued",
       kGlobal + "[docs]\ncomment = d\n; note \\\nwrite list = bob\n", "docs comment=d write_list=[bob]\n"},
      {"a continued line takes in a header",
       kGlobal + "[docs]\ncomment = d \\\n[b]\ncomment = B\nwrite list = bob\n",
       "docs comment=B write_list=[bob]\n"},
      {"a continued header takes in the comment line",
       kGlobal + "[docs] \\\ncomment = hidden\nwrite list = bob\n", ""},
      {"a first line of nothing but the mark",
       kGlobal + "[docs]\ncomment = d\n  \\\nwrite list = bob\n", "docs comment=d write_list=[bob]\n"},
      {"a blank line ends the run",
       kGlobal + "[docs]\ncomment = d\nwrite list = bob \\\n\nread list = x\n",
       "docs comment=d read_list=[x] write_list=[bob]\n"},
      {"the mark of a last line without line feed is an entry",
       kGlobal + "[docs]\ncomment = d\nwrite list = bob \\", "docs comment=d write_list=[bob|\\]\n"},
      {"two marks take in an empty line and the header after it",
       kGlobal + "[docs]\ncomment = d\npath = x\\\\\n\n[b]\ncomment = B\nwrite list = bob\n",
       "docs path=x[b] comment=B write_list=[bob]\n"},
      {"two marks, two empty lines",
       kGlobal + "[docs]\ncomment = d\npath = x\\\\\n\n\n[b]\ncomment = B\n",
       "docs path=x comment=d\nb comment=B\n"},
      {"a header after a line of nothing but the mark keeps its blanks",
       kGlobal + "[docs]\ncomment = d\n\\\n  [b]\ncomment = B\nwrite list = bob\n",
       "docs comment=B write_list=[bob]\n"},
      {"... unindented it is one",
       kGlobal + "[docs]\ncomment = d\n\\\n[b]\ncomment = B\n", "docs comment=d\nb comment=B\n"},
      {"two marks of their own, then an empty line: a header",
       kGlobal + "[docs]\ncomment = d\n\\\\\n\n[b]\ncomment = B\n", "docs comment=d\nb comment=B\n"},
      {"a continued header name is joined",
       kGlobal + "[do\\\ncs]\ncomment = d\n", "docs comment=d\n"},
  };
  // The row whose header swallows its comment line expects the empty text, because the rest of
  // that section then has no comment key to start a record.
  for (const ReadCase &c : cases) {
    write_conf(c.conf);
    auto chain = read_chain();
    EXPECT_EQ(describe(chain.get()), c.records) << c.name;
  }
}

// Lines at and beyond the 204,800-byte line buffer of the appliance's own
// reader are read whole; the rest of a long line is never taken for a
// line of its own.
TEST_F(ShareReader, LongLinesAreReadWhole) {
  // A row gives only the length. The line itself is built in the loop, so that its size is exact
  // to the byte.
  struct LongCase {
    const char *name;
    std::size_t line_bytes;  // of the read list line, line feed included
  };
  // An fgets into 204,800 bytes takes at most 204,799 characters, so the first length just fits
  // and the second would leave its line feed behind. The last needs more than two such buffers,
  // which also covers a rest that is itself too long.
  const LongCase cases[] = {{"one byte under the limit", 204799},
                            {"at the limit", 204800},
                            {"one over the limit", 204801},
                            {"far over the limit", 500000}};
  for (const LongCase &c : cases) {
    // Entries "u0000001",... of 11 bytes with quotes and comma; the last one
    // fills the line to its exact length.
    std::string line = "read list = ";
    std::vector<std::string> expected;
    // Stops while at least 31 bytes are still free, so the closing entry has room and the
    // subtraction below cannot wrap. The first name has no comma and takes 10 bytes, the others
    // 11.
    for (int k = 0; line.size() + 11 + 30 < c.line_bytes; ++k) {
      char name[16];
      // The fixed width keeps the entries equally long. The longest line gets to k = 45449, well
      // within seven digits.
      std::snprintf(name, sizeof name, "u%07d", k);
      line += std::string(k > 0 ? "," : "") + "\"" + name + "\"";
      expected.push_back(name);
    }
    // Takes off one byte for the line feed and three for the comma and the two quotes. For 204799
    // the loop ends with 18,614 names and 204,765 bytes, which leaves 204799 - 1 - 204765 - 3 = 30
    // z's.
    const std::string last(c.line_bytes - 1 - line.size() - 3, 'z');
    line += ",\"" + last + "\"\n";
    // The last entry is 27 to 37 bytes long, so nothing is cut now. The substr keeps the
    // expectation right if the room left by the loop is ever raised above what a node holds.
    expected.push_back(last.substr(0, 263));
    // Checks the builder, not the reader: a line one byte off would miss the limit and the row
    // would prove nothing.
    ASSERT_EQ(line.size(), c.line_bytes) << c.name;
    // After the long line, a key that a split line would lose.
    write_conf(kGlobal + "[docs]\ncomment = d\n" + line + "write list = bob\n");
    auto chain = read_chain();
    ASSERT_NE(chain, nullptr) << c.name;
    // Compares number, order and text of the entries, so a name split or lost at a buffer's edge
    // shows.
    EXPECT_EQ(entries(chain->read_list), expected) << c.name;
    EXPECT_EQ(entries(chain->write_list), std::vector<std::string>{"bob"}) << c.name;
    // No piece of the long line may have opened a second record.
    EXPECT_EQ(chain->next, nullptr) << c.name;
  }
}

}  // namespace
