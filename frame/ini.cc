#include "frame/ini.h"

#include <cstring>
#include <unordered_set>

#include "frame/line_continuation.h"
#include "frame/text_compare.h"

namespace nas::conf {

namespace {

constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}


// One line of the text as Samba reads it: a run of physical lines when
// they are continued. [begin, end) is its content, `next` the start of the
// following line (end + 1, or end for a last line without LF).
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
  std::size_t first = 0;   // first non-blank byte, or end
  bool continued = false;  // spans more than one physical line
};

class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  bool next(Line &line) {
    if (pos_ >= text_.size()) return false;
    line.begin = pos_;
    const frame::LogicalLine logical = frame::logical_line(text_, pos_);
    line.end = logical.end;
    line.continued = logical.continued();
    line.first = line.continued ? frame::run_first(text_, pos_, line.end) : first_non_blank(pos_, line.end);
    line.next = line.end < text_.size() ? line.end + 1 : line.end;
    pos_ = line.next;
    return true;
  }

  // Like next(), but moves first to the next line whose first non-blank
  // byte is "[" (the only lines that can be headers): a walk that is
  // outside its section finds the next header with one search instead of
  // splitting every line on the way.
  bool next_bracketed(Line &line) {
    const char *base = text_.data();
    for (std::size_t from = pos_; from < text_.size();) {
      const void *hit = std::memchr(base + from, '[', text_.size() - from);
      if (hit == nullptr) break;
      const std::size_t bracket = static_cast<std::size_t>(static_cast<const char *>(hit) - base);
      // pos_ is a line start, so a line break is found before it, if any.
      std::size_t start = bracket;
      while (start > pos_ && base[start - 1] != '\n' && is_blank(base[start - 1])) --start;
      if (start == pos_ || base[start - 1] == '\n') {
        if (start == pos_ || begins_a_line(start)) {
          pos_ = start;
          return next(line);
        }
        // The last line with text before it ends in the mark, unless it
        // is a comment: only the lines from here on tell whether the "["
        // begins a line.
        while (pos_ < start) {
          if (!next(line)) return false;
          if (line.first < line.end && base[line.first] == '[') return true;
        }
        from = pos_;
        continue;
      }
      from = bracket + 1;  // a "[" inside a line
    }
    pos_ = text_.size();
    return false;
  }

  // The trimmed name of a header line, or nothing for any other line. A
  // continued name is joined (valid until the next header).
  std::optional<std::string_view> header(const Line &line) const {
    auto written = written_header(line);
    if (!written) return std::nullopt;
    return trim(*written);
  }

  // The name of a header line as written, untrimmed.
  std::optional<std::string_view> written_header(const Line &line) const {
    if (line.first == line.end || text_[line.first] != '[') return std::nullopt;
    std::string_view rest = text_.substr(line.first + 1, line.end - line.first - 1);
    // Joining drops only marks, blanks and line feeds: a run without "]"
    // is no header, and is not joined over the last header's name.
    if (rest.find(']') == std::string_view::npos) return std::nullopt;
    if (line.continued && rest.find('\n') != std::string_view::npos) {
      joined_name_.clear();
      frame::append_joined(rest, joined_name_);
      rest = joined_name_;
    }
    return rest.substr(0, rest.find(']'));
  }

  // The offset of the "=" of a field line, or npos for any other line
  // (headers included: callers test header() first).
  std::size_t equals(const Line &line) const {
    if (line.first == line.end) return std::string_view::npos;
    const char c = text_[line.first];
    if (c == ';' || c == '#' || c == '[') return std::string_view::npos;
    const std::size_t eq = text_.substr(line.first, line.end - line.first).find('=');
    return eq == std::string_view::npos ? eq : line.first + eq;
  }
  // Key and value are valid until the next call of the same: continued
  // text is joined into a buffer.
  std::string_view key(const Line &line, std::size_t eq) const {
    return joined(text_.substr(line.first, eq - line.first), line, joined_key_);
  }
  std::string_view value(const Line &line, std::size_t eq) const {
    return joined(text_.substr(eq + 1, line.end - eq - 1), line, joined_value_);
  }

 private:
  // Whether the line at `start` (after a line feed, past pos_) begins a
  // line of its own: the last line with text before it ends in no mark.
  // Blank lines between them only continue a run that mark left open.
  bool begins_a_line(std::size_t start) const {
    const char *base = text_.data();
    std::size_t i = start - 1;  // the line feed that ends the line before
    while (i > pos_ && is_blank(base[i - 1])) --i;
    return i == pos_ || base[i - 1] != '\\';
  }
  std::size_t first_non_blank(std::size_t begin, std::size_t end) const {
    while (begin < end && is_blank(text_[begin])) ++begin;
    return begin;
  }

  static std::string_view joined(std::string_view raw, const Line &line, std::string &buffer) {
    if (!line.continued || raw.find('\n') == std::string_view::npos) return trim(raw);
    buffer.clear();
    frame::append_joined(raw, buffer);
    return trim(buffer);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  mutable std::string joined_name_;
  mutable std::string joined_key_;
  mutable std::string joined_value_;
};

bool has_any(std::string_view s, std::string_view bytes) {
  return s.find_first_of(bytes) != std::string_view::npos;
}

constexpr std::string_view kLineBreaksAndNul{"\r\n\0", 3};
constexpr std::string_view kSectionForbidden{"]\r\n\0", 4};
constexpr std::string_view kKeyForbidden{"=\r\n\0", 4};

std::string field_line(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + value.size() + 4);
  line.append(key).append(" = ").append(value).push_back('\n');
  return line;
}

// Calls `each(lines, line, eq)` for every field line whose section name
// `is_section` accepts ("" before the first header) and whose key `is_key`
// accepts, in file order. The sections it refuses are skipped from header
// to header.
template <class IsSection, class IsKey, class Each>
void for_each_field_line(std::string_view text, IsSection &&is_section, IsKey &&is_key, Each &&each) {
  Lines lines(text);
  bool in_section = is_section(std::string_view());
  for (Line line; in_section ? lines.next(line) : lines.next_bracketed(line);) {
    if (line.first == line.end) continue;
    if (auto name = lines.header(line)) {
      in_section = is_section(*name);
      continue;
    }
    if (!in_section) continue;
    const std::size_t eq = lines.equals(line);
    if (eq != std::string_view::npos && is_key(lines.key(line, eq))) each(lines, line, eq);
  }
}

// The value of the last line for_each_field_line gives.
template <class IsSection, class IsKey>
std::optional<std::string> last_value(std::string_view text, IsSection &&is_section, IsKey &&is_key) {
  bool found = false;
  Line last;
  std::size_t last_eq = 0;
  for_each_field_line(text, is_section, is_key, [&](const Lines &, const Line &line, std::size_t eq) {
    found = true;
    last = line;
    last_eq = eq;
  });
  if (!found) return std::nullopt;
  return std::string(Lines(text).value(last, last_eq));
}

}  // namespace

std::string_view trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool names_equal(std::string_view a, std::string_view b, Case mode) {
  if (a.size() != b.size()) return false;
  return mode == Case::kSensitive ? a == b : frame::compare_ignoring_case(a, b) == 0;
}

void visit(std::string_view text, const std::function<void(const Entry &)> &each) {
  Lines lines(text);
  std::string_view section;
  for (Line line; lines.next(line);) {
    if (auto written = lines.written_header(line)) {
      section = trim(*written);
      each(Entry{section, {}, {}, true, *written});
      continue;
    }
    const std::size_t eq = lines.equals(line);
    if (eq != std::string_view::npos) each(Entry{section, lines.key(line, eq), lines.value(line, eq), false, {}});
  }
}

std::optional<std::string> find_value(std::string_view text, std::string_view section, std::string_view key,
                                      Case mode) {
  section = trim(section);
  key = trim(key);
  return last_value(
      text, [&](std::string_view name) { return names_equal(name, section, mode); },
      [&](std::string_view name) { return names_equal(name, key, mode); });
}

std::optional<std::string> find_last_value(std::string_view text, const NamePredicate &is_section,
                                           const NamePredicate &is_key) {
  return last_value(text, is_section, is_key);
}

bool has_section(std::string_view text, std::string_view section, Case mode) {
  section = trim(section);
  return has_section_where(text, [&](std::string_view name) { return names_equal(name, section, mode); });
}

bool has_section_where(std::string_view text, const NamePredicate &is_section) {
  Lines lines(text);
  for (Line line; lines.next_bracketed(line);) {
    auto name = lines.header(line);
    if (name && is_section(*name)) return true;
  }
  return false;
}

std::vector<std::string> section_names(std::string_view text, Case mode) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  Lines lines(text);
  for (Line line; lines.next_bracketed(line);) {
    auto name = lines.header(line);
    if (!name || name->empty()) continue;
    std::string folded = mode == Case::kInsensitive ? frame::ascii_lower(*name) : std::string(*name);
    if (seen.insert(std::move(folded)).second) names.emplace_back(*name);
  }
  return names;
}

Status check_section(std::string_view section) {
  return has_any(section, kSectionForbidden) ? Status(NAS_ERR_BAD_ARG) : Status::ok();
}

Status check_key(std::string_view key) {
  if (has_any(key, kKeyForbidden)) return Status(NAS_ERR_BAD_ARG);
  const std::string_view name = trim(key);
  if (name.empty() || name.front() == '[' || name.front() == ';' || name.front() == '#')
    return Status(NAS_ERR_BAD_ARG);
  return Status::ok();
}

Status check_value(std::string_view value) {
  if (has_any(value, kLineBreaksAndNul)) return Status(NAS_ERR_BAD_ARG);
  const std::string_view v = trim(value);
  if (!v.empty() && v.back() == '\\') return Status(NAS_ERR_BAD_ARG);
  return Status::ok();
}

Result<Edit> edit_set(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value, Case mode) {
  NAS_RETURN_IF_ERROR(check_section(section));
  NAS_RETURN_IF_ERROR(check_key(key));
  NAS_RETURN_IF_ERROR(check_value(value));
  section = trim(section);
  key = trim(key);
  value = trim(value);

  Lines lines(text);
  bool in_section = section.empty();
  bool section_found = in_section;
  // Where a new field goes: the unnamed section starts at the top.
  std::size_t anchor = 0;
  std::optional<Line> match;
  std::size_t match_eq = 0;
  for (Line line; in_section ? lines.next(line) : lines.next_bracketed(line);) {
    if (line.first == line.end) continue;
    if (auto name = lines.header(line)) {
      in_section = names_equal(*name, section, mode);
      if (in_section) {
        section_found = true;
        anchor = line.next;
      }
      continue;
    }
    if (!in_section) continue;
    const std::size_t eq = lines.equals(line);
    if (eq == std::string_view::npos) continue;
    anchor = line.next;
    if (names_equal(lines.key(line, eq), key, mode)) {
      match = line;
      match_eq = eq;
    }
  }

  Edit edit;
  if (match) {
    if (lines.value(*match, match_eq) == value) return edit;
    std::string replaced(text.substr(match->begin, match_eq + 1 - match->begin));
    replaced.append(" ").append(value);
    // A CRLF line keeps its CR; a continued one becomes this one line,
    // with the line feed of a run that the text ends in.
    const bool cr = match->end > match->begin && text[match->end - 1] == '\r';
    if (match->continued && match->end == text.size() && text.back() == '\n') replaced.push_back('\n');
    edit.push_back(Splice{match->begin, match->end - (cr ? 1 : 0), std::move(replaced)});
  } else if (section_found) {
    // Before any other line the one before has ended; at the end of the
    // text it may not have.
    std::string added = anchor == text.size() ? frame::separation_at_end(text) : "";
    added.append(field_line(key, value));
    edit.push_back(Splice{anchor, anchor, std::move(added)});
  } else {
    std::string added = frame::separation_at_end(text);
    added.append("[").append(section).append("]\n").append(field_line(key, value));
    edit.push_back(Splice{text.size(), text.size(), std::move(added)});
  }
  return edit;
}

Result<Edit> edit_remove_field(std::string_view text, std::string_view section, std::string_view key,
                               Case mode) {
  NAS_RETURN_IF_ERROR(check_section(section));
  NAS_RETURN_IF_ERROR(check_key(key));
  section = trim(section);
  key = trim(key);
  Edit edit;
  for_each_field_line(
      text, [&](std::string_view name) { return names_equal(name, section, mode); },
      [&](std::string_view name) { return names_equal(name, key, mode); },
      [&](const Lines &, const Line &line, std::size_t) { edit.push_back(Splice{line.begin, line.next, {}}); });
  return edit;
}

Result<Edit> edit_remove_section(std::string_view text, std::string_view section, Case mode) {
  NAS_RETURN_IF_ERROR(check_section(section));
  section = trim(section);
  return edit_remove_sections_where(text, [&](std::string_view name) { return names_equal(name, section, mode); });
}

Edit edit_remove_sections_where(std::string_view text, const NamePredicate &is_section) {
  Lines lines(text);
  bool in_section = is_section("");
  std::size_t block_begin = 0;
  Edit edit;
  for (Line line; lines.next_bracketed(line);) {
    auto name = lines.header(line);
    if (!name) continue;
    const bool target = is_section(*name);
    if (in_section && !target && line.begin > block_begin) edit.push_back(Splice{block_begin, line.begin, {}});
    if (target && !in_section) block_begin = line.begin;
    in_section = target;
  }
  if (in_section && text.size() > block_begin) edit.push_back(Splice{block_begin, text.size(), {}});
  return edit;
}

std::string apply(std::string_view text, const Edit &edit) {
  std::string out;
  std::size_t pos = 0;
  for (const Splice &s : edit) {
    out.append(text.substr(pos, s.begin - pos)).append(s.text);
    pos = s.end;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace nas::conf
