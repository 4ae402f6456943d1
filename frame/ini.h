// The INI text engine: reads and edits the text of an INI-style file in
// memory. No I/O here (conf_file.h adds files, locks and durability).
//
// Grammar, one line at a time (a line ends at LF; a CR before the LF, and
// all leading and trailing blanks of names and values, are not part of
// them; a "blank" is any of space, tab, CR, LF, VT, FF). A line that is no
// comment and ends in a "\" is continued on the next as Samba continues it
// (frame/line_continuation.h): the run is one line, its value joined.
// - blank or empty: ignored;
// - first non-blank ";" or "#": a comment, ignored;
// - first non-blank "[" with a "]" later on the line: a section header; the
//   name is the text between "[" and the first "]", trimmed; the rest of
//   the line is ignored;
// - otherwise a line holding "=": a field; the name is the text before the
//   first "=", the value the text after it, both trimmed;
// - anything else (a "[" without "]", text without "="): ignored, kept.
// Fields before the first header belong to the unnamed section "", which
// is how callers reach them.
//
// A section may appear in several blocks (several headers of one name):
// they form one section, and a field named more than once has the value of
// its last line, as Samba reads such files. Set replaces that last line,
// remove takes every line of the name.
//
// Edits are splices of the original text: every line an edit does not
// change stays byte for byte, a new field goes after the last field line of
// the section's last block (after the header when it has none; at the top
// of the file for the unnamed section) and a new section at the end of the
// file. Set replaces a continued field's whole run with its one line; a
// new line never goes into a run: at the end of a file whose last line is
// continued, an empty line ends the run first. Every operation is one
// linear pass over the text.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.h"

namespace nas::conf {

// How section and field names are compared: exactly, or with ASCII letters
// matched regardless of case.
enum class Case { kSensitive, kInsensitive };

bool names_equal(std::string_view a, std::string_view b, Case mode);

// Every section and field line in file order: `section` is the name of the
// section the line is in ("" before the first header); for a header line
// `key` is empty and `is_header` is set. The key and value of a continued
// line are joined into a buffer that the next entry reuses: they are valid
// during the call only.
struct Entry {
  std::string_view section;
  std::string_view key;
  std::string_view value;
  bool is_header = false;
  // For a header line: the name as written between "[" and the first "]",
  // its outer blanks kept (Samba keeps them: "[ docs ]" is no [docs]).
  std::string_view written_section;
};
void visit(std::string_view text, const std::function<void(const Entry &)> &each);

// The value of `key` in `section`, or nothing when the field is absent.
std::optional<std::string> find_value(std::string_view text, std::string_view section, std::string_view key,
                                      Case mode);

// The value of the last field whose section name `is_section` accepts (""
// for the lines before the first header; a section may have several
// blocks) and whose key `is_key` accepts; nothing when there is none. For
// names compared otherwise than find_value compares them. Other sections
// are passed over from header to header.
using NamePredicate = std::function<bool(std::string_view)>;
std::optional<std::string> find_last_value(std::string_view text, const NamePredicate &is_section,
                                           const NamePredicate &is_key);

// The names of the section headers in file order, each name once (the
// first spelling seen when names are compared without case). The unnamed
// section is not listed.
std::vector<std::string> section_names(std::string_view text, Case mode);

// Whether a header names `section`; no allocation, stops at the first.
bool has_section(std::string_view text, std::string_view section, Case mode);
// Whether `is_section` accepts the name of a header; stops at the first.
bool has_section_where(std::string_view text, const NamePredicate &is_section);

// Argument checks of the writers: NAS_ERR_BAD_ARG for a text that would
// change the file's structure.
// - section: "]", CR, LF or NUL ("" is the unnamed section);
// - key: empty after trimming, "=", CR, LF or NUL, or a first non-blank
//   character "[", ";" or "#" (the line would read as a header or comment);
// - value: CR, LF or NUL, or a last non-blank character "\" (Samba joins
//   the next line to such a line).
Status check_section(std::string_view section);
Status check_key(std::string_view key);
Status check_value(std::string_view value);

// One replacement of the original text: bytes [begin, end) become `text`.
struct Splice {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
};
// An edit: splices in ascending, non-overlapping order. Empty when the
// operation changes nothing.
using Edit = std::vector<Splice>;

// The edits of the writers. Names are trimmed as the reader trims them;
// arguments are checked as above (NAS_ERR_BAD_ARG).
Result<Edit> edit_set(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value, Case mode);
Result<Edit> edit_remove_field(std::string_view text, std::string_view section, std::string_view key,
                               Case mode);
Result<Edit> edit_remove_section(std::string_view text, std::string_view section, Case mode);
// Removes every section whose name `is_section` accepts, each of its
// headers with the lines up to the next header (for names compared
// otherwise than the writers compare them).
Edit edit_remove_sections_where(std::string_view text, const NamePredicate &is_section);

// The text with `edit` applied (the file writer streams the same pieces).
std::string apply(std::string_view text, const Edit &edit);

// Trims the reader's blanks from both ends.
std::string_view trim(std::string_view s);

}  // namespace nas::conf
