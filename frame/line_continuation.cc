#include "frame/line_continuation.h"

#include <cstring>

namespace nas::frame {

namespace {

constexpr bool is_line_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::size_t continuation_mark(std::string_view line) {
  std::size_t i = line.size();
  while (i > 0 && is_line_blank(line[i - 1])) --i;
  return i > 0 && line[i - 1] == '\\' ? i - 1 : std::string_view::npos;
}

std::size_t continued_run_end(std::string_view text, std::size_t begin) {
  for (;;) {
    const void *lf = std::memchr(text.data() + begin, '\n', text.size() - begin);
    if (lf == nullptr) return text.size();
    const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(lf) - text.data());
    if (!continues_on_next_line(text.substr(begin, end - begin))) return end;
    begin = end + 1;
  }
}

void append_joined(std::string_view run, std::string &out) {
  for (;;) {
    const std::size_t lf = run.find('\n');
    if (lf == std::string_view::npos) {
      out.append(run);
      return;
    }
    const std::string_view line = run.substr(0, lf);
    const std::size_t mark = continuation_mark(line);
    out.append(line.substr(0, mark));
    run.remove_prefix(lf + 1);
  }
}

}  // namespace nas::frame
