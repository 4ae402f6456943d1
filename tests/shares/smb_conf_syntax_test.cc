// classify_line: which lines are headers, the "comment" line, and which
// record field a key line sets (the first matching prefix in table order).
#include "shares/smb_conf_syntax.h"

#include <gtest/gtest.h>

#include <string_view>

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

}  // namespace
