#include "frame/quoting.h"

#include <cstring>
#include <vector>

namespace nas::frame {

int escape_for_double_quotes(std::string_view src, char *dst) {
  int n = 0;
  for (char c : src) {
    if (c == '\\' || c == '`' || c == '"' || c == '$') dst[n++] = '\\';
    dst[n++] = c;
  }
  dst[n] = '\0';
  return n;
}

int single_quote_word(std::string_view src, char *dst, int size) {
  auto empty_result = [&](int code) {
    if (size > 0) dst[0] = '\0';
    return code;
  };
  int pos = 0;
  bool open = false;
  for (char c : src) {
    if (c != '\'') {
      if (!open) {
        if (!(pos + 3 < size)) break;
        dst[pos++] = '\'';
        open = true;
      } else if (!(pos + 2 < size)) {
        break;
      }
      dst[pos++] = c;
      continue;
    }
    if (open) {
      if (!(pos + 1 < size)) break;
      dst[pos++] = '\'';
      open = false;
    }
    if (!(pos + 3 < size)) break;
    std::memcpy(dst + pos, "\"'\"", 3);
    pos += 3;
  }
  if (open) {
    if (!(pos + 1 < size)) return empty_result(-1);
    dst[pos++] = '\'';
  }
  if (pos == 0) {
    if (!(pos + 2 < size)) return empty_result(-3);
    dst[pos++] = '"';
    dst[pos++] = '"';
  }
  if (!(pos < size)) return empty_result(-2);
  dst[pos] = '\0';
  return pos + 1;
}

std::string single_quoted(std::string_view src) {
  // Each character takes at most three bytes, plus the enclosing quotes and
  // the terminator.
  std::vector<char> buf(src.size() * 3 + 4);
  const int n = single_quote_word(src, buf.data(), static_cast<int>(buf.size()));
  return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n - 1)) : std::string();
}

}  // namespace nas::frame
