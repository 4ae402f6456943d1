// Continued lines: Samba joins a line whose last non-blank character is a
// backslash with the line after it, so a file we edit must be read the
// same way before we decide where its lines begin and end.
//
// The rule, as Samba reads smb.conf:
// - a line continues when a line feed ends it and its last byte other than
//   space, tab, CR, VT or FF is "\"; a "\" in the last line of a file
//   without a line feed is kept as text;
// - the joined line is the text before that "\" (blanks before it kept,
//   those after it dropped) followed by the whole next line, its leading
//   blanks kept; that line may continue in turn;
// - whether a line feed continues the run is decided on the text joined so
//   far, so each continuation takes one mark away: a run whose joined text
//   still ends in "\" when an empty or blank line comes takes that line in
//   too, and "x\\" (two marks) needs two empty lines to end;
// - a comment line (first non-blank ";" or "#") never continues; a header
//   or field line does, and a line inside a run is part of it whatever it
//   begins with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nas::frame {

// The offset of the backslash that continues `line` (one line, without its
// line feed) on the next line, or npos.
std::size_t continuation_mark(std::string_view line);

inline bool continues_on_next_line(std::string_view line) {
  return continuation_mark(line) != std::string_view::npos;
}

// The end of the run of lines that starts at `begin` in `text`: the offset
// of the line feed (or of the text's end) that ends its last line. Call it
// only for a line that is no comment.
std::size_t continued_run_end(std::string_view text, std::size_t begin);

// The first byte of the run that begins at `begin` and ends at `end`
// (continued_run_end) as Samba reads it: past the blanks of its first line
// and past first lines holding nothing but the mark; a line after those
// keeps its leading blanks, so "\\\n  [b]" is no header.
std::size_t run_first(std::string_view text, std::size_t begin, std::size_t end);

// The line as Samba reads it that begins at `begin` (a line start): where
// its first line ends and where it ends, each at a line feed or the text's
// end. They differ only for a run, never for a comment.
struct LogicalLine {
  std::size_t first_end = 0;
  std::size_t end = 0;
  bool continued() const { return end != first_end; }
};
LogicalLine logical_line(std::string_view text, std::size_t begin);

// Appends `run` (lines separated by line feeds, each continued but the
// last) to `out` joined as Samba joins them.
void append_joined(std::string_view run, std::string &out);

// How many empty lines, after the line feed that ends the last line of
// `text` (a missing one counted as there), end a run still open there:
// 0 when none is, k for a run whose joined text ends in k marks.
std::size_t empty_lines_to_close(std::string_view text);

// What goes before a line added after `text` so that it begins a line of
// its own as Samba reads it: the line feed a last line lacks, and the
// empty lines that end a run still open there. (A last line that ends in
// the mark without a line feed keeps its "\" as text; once a line
// follows, that "\" joins the empty line and is dropped.)
std::string separation_at_end(std::string_view text);

}  // namespace nas::frame
