// How the share reader and the share writer see the lines of smb.conf.
// Both take the lines with the same function (a continued line and its
// continuation lines as one) and classify them with the same function, so
// the writer replaces exactly the lines whose content the reader put into
// a record.
#pragma once

#include <kelvix/share_record.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nas::shares {

// The record fields that a key line sets, in the order their keys are
// tested (the first key that begins the line wins).
enum class Field : std::uint8_t {
  kPath,
  kInvalidUsers,
  kReadList,
  kWriteList,
  kValidUsers,
  kBrowsable,
  kOplocks,
  kFtpWriteOnly,
  kRecycleBinAdminOnly,
  kRecycleBin,
  kVbox,
  kIsGx,
  kAdminUsers,
  kAdminOnly,
  kEncryption,
  kEncryptionStatus,
  kSavekey,
  kEncryptionTimestamp,
  kSnapsyncEnc,
  kSnapsyncAlais,
};

struct Line {
  enum Kind : std::uint8_t { kOther, kHeader, kComment, kKey } kind = kOther;
  Field field = Field::kPath;  // for kKey
  std::string_view text;       // the section name (kHeader) or the trimmed line
};

// The next line of `text` from `pos` (a line start) as Samba reads it:
// `text` is the line without its line feed or, for a line continued on
// the next (frame/line_continuation.h), the run joined into `joined`;
// `next` is the start of the line after it (the run).
// `may_be_header` is false for a continued line whose first byte is no "[",
// as when it begins with the blanks of a later line: Samba reads a header
// only where "[" comes first.
struct TextLine {
  std::string_view text;
  std::size_t next = 0;
  bool may_be_header = true;
};
TextLine next_text_line(std::string_view text, std::size_t pos, std::string &joined);

// Lines shorter than this after trimming carry nothing.
inline constexpr std::size_t kShortestLine = 3;

// Removes leading and trailing white space: space, tab, CR, LF, VT, FF.
std::string_view trim_blanks(std::string_view s);

// Classifies one line (with or without its line end); with may_be_header
// false (TextLine) it is never a header.
Line classify_line(std::string_view raw, bool may_be_header = true);

// Whether `trimmed_line` sets the parameter `name`: its text before "=" is
// that name as Samba compares parameter names ("Include", "co py").
bool sets_parameter(std::string_view trimmed_line, std::string_view name);

// Whether a key named `name` (its text before "=", trimmed) is the comment
// key that makes a section a share: one that begins with "comment", as a
// record's first line, or one that Samba takes for it ("Comment",
// "COM MENT").
bool is_comment_key(std::string_view name);

// False for a line that classify_line() cannot make a header, the comment
// line or a line of one of the six lists: the writer leaves such lines as
// they are without classifying them. Decided by the first non-blank byte.
bool may_be_header_comment_or_list(std::string_view raw);

// True for a section whose lines are never read: "printers" and "global"
// (also "globals"), in any case and with any blanks, as Samba names them.
bool is_skipped_section(std::string_view name);

// The names of the sections that take a record, in file order: every
// section but [global] and [printers] that has a "comment" line, named as
// the reader names its records (a section listed twice is named twice).
std::vector<std::string> listed_sections(std::string_view text);

// The value of a key line: after the first "=", up to the next tab or the
// end, trimmed. Empty when the line has no "=".
std::string_view field_value(std::string_view trimmed_line);

// The value of a list line: after the first "=" up to the end (a tab there
// separates entries) or a NUL, without the white space around it (VT and
// FF too, as Samba drops them).
std::string_view list_value(std::string_view trimmed_line);

// `value` up to its first NUL. Samba reads a line as a C string: a NUL ends
// it, and what follows on the line is not read.
std::string_view value_before_nul(std::string_view value);

// The six user lists of a record, in the order the writer tests their keys.
inline constexpr std::size_t kListCount = 6;
struct ListKey {
  Field field;
  std::string_view key;
  SMB_USER_NODE *SMB_SHARE_RECORD::*member;
};
extern const ListKey kListKeys[kListCount];

// The list key for a field, or null when the field is not a list.
const ListKey *list_key(Field field);

// Splits a list value the way Samba does: entries are separated by ",",
// ";", blanks, CR or LF outside double quotes, every double quote is
// removed, and a run of white space (VT and FF too), inside quotes or not,
// is read as its first byte: "a<VT> b" is one entry, "a <VT>b" two. Writes the next entry into `out` (capacity `cap`, cut to
// cap - 1, terminated) and returns its length, or -1 when no entry is left.
// An entry may come out empty (a pair of quotes); callers drop it.
std::ptrdiff_t next_list_entry(std::string_view &rest, char *out, std::size_t cap);

}  // namespace nas::shares
