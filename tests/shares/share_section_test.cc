/*
 * Checks how a NAS_SHARE_CREATE_INFO becomes the key lines of a share's section, without writing a
 * file. new_share_from_record() validates the record and tidies the name, giving either a share or
 * an error code. share_section_keys() then turns that share and a SectionFacts into an ordered
 * list of keys, where the facts decide on keys the record knows nothing of. snapshot_dir() is
 * tested by itself, as it decides whether a path can have a snapshot directory at all.
 */
#include "shares/share_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using nas::shares::NewShare;
using nas::shares::SectionFacts;
using nas::shares::ShareKey;

// Starts from a zeroed record, so flags and counts are 0, name pointers null and the other texts
// empty, and a test sets only what it is about. The strcpy calls check no length: pass texts that
// fit their fields.
NAS_SHARE_CREATE_INFO record(const char *name, const char *path) {
  NAS_SHARE_CREATE_INFO info{};
  std::strcpy(info.name, name);
  std::strcpy(info.path, path);
  std::strcpy(info.comment, "team files");
  return info;
}

// Keeps the order of the keys, so comparing the text checks their sequence as well as their
// values. An empty value still gives a line, such as "read list=", which tells it from a key that
// is absent.
std::string keys_text(const std::vector<ShareKey> &keys) {
  std::string out;
  for (const auto &[k, v] : keys) out += k + "=" + v + "\n";
  return out;
}

// Turns on every optional key. The name "  team   docs " is trimmed and its inner run folded to
// "team docs", and the snapshot directory uses that tidied name while path stays as given. The
// valid users are root, then the readers, then the writers.
TEST(ShareSection, KeysInFileOrder) {
  // The record only points at these rows, so they must outlive its conversion. Each row is a full
  // NAS_SHARE_USER_SIZE wide, as the record's pointer type expects.
  const char reads[][NAS_SHARE_USER_SIZE] = {"bob", "@staff"};
  const char writes[][NAS_SHARE_USER_SIZE] = {"alice"};
  NAS_SHARE_CREATE_INFO info = record("  team   docs ", "/share/VOL1/docs");
  info.read_count = 2;
  info.read_names = reads;
  info.write_count = 1;
  info.write_names = writes;
  info.oplocks = 1;
  info.recycle_bin = 1;
  info.vbox = 1;
  info.is_gx = 1;
  info.smb_encrypt_mode = NAS_SMB_ENCRYPT_MANDATORY;
  std::strcpy(info.encryption, "1");
  // A "0" is still a text and gets its line. Only an empty field leaves the key out, as the next
  // test shows.
  std::strcpy(info.savekey, "0");
  auto share = nas::shares::new_share_from_record(info);
  ASSERT_TRUE(share.is_ok()) << share.code();
  EXPECT_EQ(share->name, "team docs");
  SectionFacts facts;
  // These three facts give the last three lines of the expected text. The snapshot keys need no
  // setting here, since they are on by default.
  facts.check_valid = true;
  facts.strict_allocate = true;
  facts.mangled_names = "no";
  EXPECT_EQ(keys_text(nas::shares::share_section_keys(*share, facts)),
            "comment=team files\n"
            "path=/share/VOL1/docs\n"
            "browsable=yes\n"
            "oplocks=yes\n"
            "ftp write only=no\n"
            "recycle bin=yes\n"
            "recycle bin administrators only=no\n"
            "vbox=yes\n"
            "is_gx=yes\n"
            "public=yes\n"
            "invalid users=\n"
            "read list=\"bob\",\"@staff\"\n"
            "write list=\"alice\"\n"
            "valid users=root,\"bob\",\"@staff\",\"alice\"\n"
            "inherit permissions=yes\n"
            "shadow:snapdir=/share/VOL1/_.share/team docs/.snapshot\n"
            "shadow:basedir=/share/VOL1/docs\n"
            "shadow:sort=desc\n"
            "shadow:format=@GMT-%Y.%m.%d-%H:%M:%S\n"
            "smb encrypt=mandatory\n"
            "encryption=1\n"
            "savekey=0\n"
            "streams_depot:check_valid=yes\n"
            "strict allocate=yes\n"
            "mangled names=no\n");
}

// With everything off, oplocks, vbox and the recycle bin keys are still written as "no", but
// is_gx, encryption and savekey disappear. The empty lists keep their lines, and valid users still
// names root.
TEST(ShareSection, NoNamesHiddenNoSnapshotNoOptionalKeys) {
  NAS_SHARE_CREATE_INFO info = record("docs", "/share/VOL1/docs");
  info.hidden = 1;
  info.smb_encrypt_mode = 7;  // neither mode: no key
  auto share = nas::shares::new_share_from_record(info);
  ASSERT_TRUE(share.is_ok());
  SectionFacts facts;
  // This path would have a snapshot directory, so the missing shadow keys come from this switch
  // and not from the path.
  facts.snapshot_keys = false;
  EXPECT_EQ(keys_text(nas::shares::share_section_keys(*share, facts)),
            "comment=team files\npath=/share/VOL1/docs\nbrowsable=no\noplocks=no\nftp write only=no\n"
            "recycle bin=no\nrecycle bin administrators only=no\nvbox=no\npublic=yes\ninvalid users=\n"
            "read list=\nwrite list=\nvalid users=root\ninherit permissions=yes\n");
  // Disabled encryption is a key of its own; 0 is the zeroed record's mode.
  info.smb_encrypt_mode = NAS_SMB_ENCRYPT_DISABLED;
  // The earlier share was made from the record before its mode changed, so it has to be converted
  // again.
  share = nas::shares::new_share_from_record(info);
  ASSERT_TRUE(share.is_ok());
  // The line feeds on both sides make the search match a whole line and not part of a longer key
  // or value.
  EXPECT_NE(keys_text(nas::shares::share_section_keys(*share, facts)).find("\nsmb encrypt=disabled\n"),
            std::string::npos);
}

// The directory hangs off the volume, the first component below /share, however deep the path
// goes: a/b on CACHEDEV1_DATA gives _.share/b. A slash after the volume is required, so
// "/share/VOL1/" has a directory and "/share/VOL1" has none.
TEST(ShareSection, SnapshotDirectory) {
  struct Row {
    const char *path;
    const char *name;
    const char *expected;  // null: no snapshot keys
  };
  const Row rows[] = {
      {"/share/VOL1/docs", "docs", "/share/VOL1/_.share/docs/.snapshot"},
      {"/share/CACHEDEV1_DATA/a/b", "b", "/share/CACHEDEV1_DATA/_.share/b/.snapshot"},
      {"/share/VOL1/", "x", "/share/VOL1/_.share/x/.snapshot"},
      {"/share/VOL1", "x", nullptr},
      {"/docs", "x", nullptr},
  };
  for (const Row &row : rows) {
    const auto dir = nas::shares::snapshot_dir(row.path, row.name);
    EXPECT_EQ(dir.has_value(), row.expected != nullptr) << row.path;
    // The check above has already reported a mismatch in presence. This only avoids reading an
    // empty result or comparing with null.
    if (dir && row.expected) {
      EXPECT_EQ(*dir, row.expected) << row.path;
    }
  }
}

// Each row spoils one thing in a good record, so the code can come from that change alone. An
// unterminated share name is an illegal name, but an unterminated user name is a bad argument.
// Names are tidied before they are judged, so "   " counts as empty and " .. " as "..".
TEST(ShareSection, BadRecords) {
  struct Row {
    const char *what;
    // A plain function pointer, so the lambdas may capture nothing. That is why the name arrays
    // below are static.
    void (*change)(NAS_SHARE_CREATE_INFO &);
    int expected;
  };
  static const char bad_quote[][NAS_SHARE_USER_SIZE] = {"al\"ice"};
  static const char bad_comma[][NAS_SHARE_USER_SIZE] = {"alice,@administrators"};
  // Written out as it stands, the part after the line feed would become an "admin users" line of
  // its own.
  static const char bad_newline[][NAS_SHARE_USER_SIZE] = {"alice\nadmin users = x"};
  static char unterminated[1][NAS_SHARE_USER_SIZE];
  // Fills the row to its last byte, so no NUL marks where the name ends.
  std::memset(unterminated, 'u', sizeof unterminated);
  const Row rows[] = {
      {"65-character name", [](NAS_SHARE_CREATE_INFO &i) { std::memset(i.name, 'a', sizeof i.name); },
       NAS_ERR_ILLEGAL_NAME},
      {"blank name", [](NAS_SHARE_CREATE_INFO &i) { std::strcpy(i.name, "   "); }, NAS_ERR_ILLEGAL_NAME},
      {"dot dot", [](NAS_SHARE_CREATE_INFO &i) { std::strcpy(i.name, " .. "); }, NAS_ERR_ILLEGAL_NAME},
      {"slash", [](NAS_SHARE_CREATE_INFO &i) { std::strcpy(i.name, "a/b"); }, NAS_ERR_ILLEGAL_NAME},
      {"name with LF", [](NAS_SHARE_CREATE_INFO &i) { std::strcpy(i.name, "a\nb"); }, NAS_ERR_ILLEGAL_NAME},
      {"comment with LF",
       [](NAS_SHARE_CREATE_INFO &i) { std::strcpy(i.comment, "x\npublic = yes"); }, NAS_ERR_BAD_ARG},
      {"comment with CR", [](NAS_SHARE_CREATE_INFO &i) { std::strcpy(i.comment, "x\ry"); }, NAS_ERR_BAD_ARG},
      {"path with LF", [](NAS_SHARE_CREATE_INFO &i) { std::strcpy(i.path, "/share/a\n[x]"); }, NAS_ERR_BAD_ARG},
      {"path with CR", [](NAS_SHARE_CREATE_INFO &i) { std::strcpy(i.path, "/share/a\r"); }, NAS_ERR_BAD_ARG},
      {"relative path", [](NAS_SHARE_CREATE_INFO &i) { std::strcpy(i.path, "share/a"); }, NAS_ERR_BAD_ARG},
      {"empty path", [](NAS_SHARE_CREATE_INFO &i) { i.path[0] = '\0'; }, NAS_ERR_BAD_ARG},
      {"unterminated comment",
       [](NAS_SHARE_CREATE_INFO &i) { std::memset(i.comment, 'c', sizeof i.comment); }, NAS_ERR_BAD_ARG},
      {"unterminated path", [](NAS_SHARE_CREATE_INFO &i) { std::memset(i.path, '/', sizeof i.path); },
       NAS_ERR_BAD_ARG},
      {"savekey with LF", [](NAS_SHARE_CREATE_INFO &i) { std::strcpy(i.savekey, "1\nx"); }, NAS_ERR_BAD_ARG},
      {"unterminated savekey",
       [](NAS_SHARE_CREATE_INFO &i) { std::memset(i.savekey, '1', sizeof i.savekey); }, NAS_ERR_BAD_ARG},
      {"negative read count", [](NAS_SHARE_CREATE_INFO &i) { i.read_count = -1; }, NAS_ERR_BAD_ARG},
      {"write count without names", [](NAS_SHARE_CREATE_INFO &i) { i.write_count = 1; }, NAS_ERR_BAD_ARG},
      {"quote in a name",
       [](NAS_SHARE_CREATE_INFO &i) {
         i.read_count = 1;
         i.read_names = bad_quote;
       },
       NAS_ERR_ILLEGAL_NAME},
      {"comma in a name",
       [](NAS_SHARE_CREATE_INFO &i) {
         i.write_count = 1;
         i.write_names = bad_comma;
       },
       NAS_ERR_ILLEGAL_NAME},
      {"LF in a name",
       [](NAS_SHARE_CREATE_INFO &i) {
         i.read_count = 1;
         i.read_names = bad_newline;
       },
       NAS_ERR_ILLEGAL_NAME},
      {"unterminated name",
       [](NAS_SHARE_CREATE_INFO &i) {
         i.read_count = 1;
         i.read_names = unterminated;
       },
       NAS_ERR_BAD_ARG},
  };
  for (const Row &row : rows) {
    // A new record for each row, so that no earlier change is still in it.
    NAS_SHARE_CREATE_INFO info = record("docs", "/share/VOL1/docs");
    row.change(info);
    EXPECT_EQ(nas::shares::new_share_from_record(info).code(), row.expected) << row.what;
  }
}

}  // namespace
