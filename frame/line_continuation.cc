#include "frame/line_continuation.h"

#include <cstring>

namespace nas::frame {

namespace {

constexpr bool is_line_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool is_blank_line(std::string_view line) {
  for (char c : line)
    if (!is_line_blank(c)) return false;
  return true;
}

// The offset of the line feed that ends the line at `begin`, or the
// text's end.
std::size_t line_end(std::string_view text, std::size_t begin) {
  const void *lf = std::memchr(text.data() + begin, '\n', text.size() - begin);
  return lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - text.data()) : text.size();
}

bool is_comment_line(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_line_blank(line[i])) ++i;
  return i < line.size() && (line[i] == ';' || line[i] == '#');
}

// The state of a run as its lines come: how many marks its joined text
// ends in (blanks between them skipped). Only the tail of the joined text
// matters, and a line with anything but blanks and marks replaces it.
class RunTail {
 public:
  // Takes in the next line of the run (the first one included) and says
  // whether the line feed after it continues the run.
  bool continues_after(std::string_view line) {
    std::size_t i = line.size();
    std::size_t marks = 0;
    for (;;) {
      while (i > 0 && is_line_blank(line[i - 1])) --i;
      if (i == 0 || line[i - 1] != '\\') break;
      ++marks;
      --i;
    }
    marks_ = i == 0 ? marks_ + marks : marks;
    if (marks_ == 0) return false;
    --marks_;  // the continuation takes the last one away
    return true;
  }
  // After continues_after() said yes: the marks still left in the text.
  std::size_t marks_left() const { return marks_; }

 private:
  std::size_t marks_ = 0;
};

}  // namespace

std::size_t continuation_mark(std::string_view line) {
  std::size_t i = line.size();
  while (i > 0 && is_line_blank(line[i - 1])) --i;
  return i > 0 && line[i - 1] == '\\' ? i - 1 : std::string_view::npos;
}

std::size_t continued_run_end(std::string_view text, std::size_t begin) {
  RunTail tail;
  for (;;) {
    const std::size_t end = line_end(text, begin);
    if (end == text.size()) return end;
    if (!tail.continues_after(text.substr(begin, end - begin))) return end;
    begin = end + 1;
  }
}

LogicalLine logical_line(std::string_view text, std::size_t begin) {
  const std::size_t eol = line_end(text, begin);
  if (eol == text.size()) return {eol, eol};
  // Most lines end in some other byte: one look at the end settles them.
  const std::string_view line = text.substr(begin, eol - begin);
  if (!continues_on_next_line(line) || is_comment_line(line)) return {eol, eol};
  return {eol, continued_run_end(text, begin)};
}

std::size_t run_first(std::string_view text, std::size_t begin, std::size_t end) {
  // While the text joined so far is nothing but marks, the byte it begins
  // with is still open: each line feed takes one away, and when none is
  // left the joined text begins with the next line, blanks and all.
  std::size_t origin = begin;
  while (origin < end && is_line_blank(text[origin])) ++origin;
  std::size_t marks = 0;
  for (std::size_t line = origin;;) {
    const std::size_t eol = line_end(text.substr(0, end), line);
    std::size_t i = line;
    while (i < eol && text[i] == '\\') ++i;
    marks += i - line;
    while (i < eol && is_line_blank(text[i])) ++i;
    if (i < eol || eol == end || marks == 0) return origin;
    if (--marks == 0) origin = eol + 1;
    line = eol + 1;
  }
}

void append_joined(std::string_view run, std::string &out) {
  const std::size_t base = out.size();
  for (;;) {
    const std::size_t lf = run.find('\n');
    if (lf == std::string_view::npos) {
      out.append(run);
      return;
    }
    out.append(run.substr(0, lf));
    // The mark is the last of the text joined so far, which may be one
    // left by an earlier line when this one is blank.
    const std::size_t mark = continuation_mark(std::string_view(out).substr(base));
    if (mark != std::string_view::npos) out.resize(base + mark);
    run.remove_prefix(lf + 1);
  }
}

std::size_t empty_lines_to_close(std::string_view text) {
  // A line with text and no mark ends whatever run it is in, and a comment
  // line that follows it begins none: the walk starts after the last such.
  std::size_t end = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
  std::size_t begin = 0;
  for (;;) {
    const std::size_t lf = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
    const std::size_t line_begin = lf == std::string_view::npos ? 0 : lf + 1;
    const std::string_view line = text.substr(line_begin, end - line_begin);
    if (!is_blank_line(line) && !continues_on_next_line(line)) {
      begin = end + 1;
      break;
    }
    if (lf == std::string_view::npos) break;
    end = lf;
  }
  bool open = false;
  RunTail tail;
  while (begin < text.size()) {
    const std::size_t eol = line_end(text, begin);
    const std::string_view line = text.substr(begin, eol - begin);
    if (open || !is_comment_line(line)) open = tail.continues_after(line);
    begin = eol + 1;
  }
  return open ? tail.marks_left() + 1 : 0;
}

std::string separation_at_end(std::string_view text) {
  std::string sep;
  if (!text.empty() && text.back() != '\n') sep.push_back('\n');
  sep.append(empty_lines_to_close(text), '\n');
  return sep;
}

}  // namespace nas::frame
