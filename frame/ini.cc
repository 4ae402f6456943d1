#include "frame/ini.h"

#include <cstring>
#include <unordered_set>

#include "frame/text_compare.h"

namespace nas::conf {

namespace {

constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}


// One line of the text: [begin, end) is its content, `next` the start of
// the following line (end + 1, or end for a last line without LF).
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
  std::size_t first = 0;  // first non-blank byte, or end
  bool terminated() const { return next > end; }
};

class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  bool next(Line &line) {
    if (pos_ >= text_.size()) return false;
    line.begin = pos_;
    const void *lf = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
    line.end = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - text_.data()) : text_.size();
    line.next = lf ? line.end + 1 : line.end;
    std::size_t i = line.begin;
    while (i < line.end && is_blank(text_[i])) ++i;
    line.first = i;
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
        pos_ = start;
        return next(line);
      }
      from = bracket + 1;  // a "[" inside a line
    }
    pos_ = text_.size();
    return false;
  }

  // The trimmed name of a header line, or nothing for any other line.
  std::optional<std::string_view> header(const Line &line) const {
    if (line.first == line.end || text_[line.first] != '[') return std::nullopt;
    const std::string_view rest = text_.substr(line.first + 1, line.end - line.first - 1);
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(rest.substr(0, close));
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
  std::string_view key(const Line &line, std::size_t eq) const {
    return trim(text_.substr(line.first, eq - line.first));
  }
  std::string_view value(const Line &line, std::size_t eq) const {
    return trim(text_.substr(eq + 1, line.end - eq - 1));
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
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

// Calls `each(lines, line, eq)` for every line of the field `key` in
// `section` (both trimmed already), in file order.
template <class Each>
void for_each_field_line(std::string_view text, std::string_view section, std::string_view key, Case mode,
                         Each &&each) {
  Lines lines(text);
  bool in_section = section.empty();
  for (Line line; in_section ? lines.next(line) : lines.next_bracketed(line);) {
    if (line.first == line.end) continue;
    if (auto name = lines.header(line)) {
      in_section = names_equal(*name, section, mode);
      continue;
    }
    if (!in_section) continue;
    const std::size_t eq = lines.equals(line);
    if (eq != std::string_view::npos && names_equal(lines.key(line, eq), key, mode)) each(lines, line, eq);
  }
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
    if (auto name = lines.header(line)) {
      section = *name;
      each(Entry{section, {}, {}, true});
      continue;
    }
    const std::size_t eq = lines.equals(line);
    if (eq != std::string_view::npos) each(Entry{section, lines.key(line, eq), lines.value(line, eq), false});
  }
}

std::optional<std::string_view> find_value(std::string_view text, std::string_view section,
                                           std::string_view key, Case mode) {
  std::optional<std::string_view> found;
  for_each_field_line(text, trim(section), trim(key), mode,
                      [&](const Lines &lines, const Line &line, std::size_t eq) { found = lines.value(line, eq); });
  return found;
}

bool has_section(std::string_view text, std::string_view section, Case mode) {
  section = trim(section);
  Lines lines(text);
  for (Line line; lines.next_bracketed(line);) {
    auto name = lines.header(line);
    if (name && names_equal(*name, section, mode)) return true;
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
  bool anchor_terminated = true;
  std::optional<Line> match;
  std::size_t match_eq = 0;
  for (Line line; in_section ? lines.next(line) : lines.next_bracketed(line);) {
    if (line.first == line.end) continue;
    if (auto name = lines.header(line)) {
      in_section = names_equal(*name, section, mode);
      if (in_section) {
        section_found = true;
        anchor = line.next;
        anchor_terminated = line.terminated();
      }
      continue;
    }
    if (!in_section) continue;
    const std::size_t eq = lines.equals(line);
    if (eq == std::string_view::npos) continue;
    anchor = line.next;
    anchor_terminated = line.terminated();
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
    // A CRLF line keeps its CR.
    const bool cr = match->end > match->begin && text[match->end - 1] == '\r';
    edit.push_back(Splice{match->begin, match->end - (cr ? 1 : 0), std::move(replaced)});
  } else if (section_found) {
    std::string added = anchor_terminated ? "" : "\n";
    added.append(field_line(key, value));
    edit.push_back(Splice{anchor, anchor, std::move(added)});
  } else {
    std::string added = !text.empty() && text.back() != '\n' ? "\n" : "";
    added.append("[").append(section).append("]\n").append(field_line(key, value));
    edit.push_back(Splice{text.size(), text.size(), std::move(added)});
  }
  return edit;
}

Result<Edit> edit_remove_field(std::string_view text, std::string_view section, std::string_view key,
                               Case mode) {
  NAS_RETURN_IF_ERROR(check_section(section));
  NAS_RETURN_IF_ERROR(check_key(key));
  Edit edit;
  for_each_field_line(text, trim(section), trim(key), mode, [&](const Lines &, const Line &line, std::size_t) {
    edit.push_back(Splice{line.begin, line.next, {}});
  });
  return edit;
}

Result<Edit> edit_remove_section(std::string_view text, std::string_view section, Case mode) {
  NAS_RETURN_IF_ERROR(check_section(section));
  section = trim(section);
  Lines lines(text);
  bool in_section = section.empty();
  std::size_t block_begin = 0;
  Edit edit;
  for (Line line; lines.next_bracketed(line);) {
    auto name = lines.header(line);
    if (!name) continue;
    const bool target = names_equal(*name, section, mode);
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
