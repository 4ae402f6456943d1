/*
 * Copies text into fixed caller-owned buffers and, for text shown to people, moves the cut so that
 * UTF-8 characters stay whole. copy_text_to_buffer shortens the source with cut_at_character,
 * which asks utf8_sequence_length how long the character at the cut is, then leaves bytes and
 * terminator to copy_to_buffer. The functions share no state and allocate nothing.
 */
#include "frame/buffer.h"

#include <cstring>

namespace nas::frame {

bool copy_to_buffer(std::string_view src, char *buf, std::ptrdiff_t size) {
  if (buf == nullptr || size <= 0) return false;
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  const std::size_t n = src.size() < room ? src.size() : room;
  // memmove: the text may lie in the buffer itself (a field cut out of
  // its own text in place).
  if (n > 0) std::memmove(buf, src.data(), n);
  buf[n] = '\0';
  return n == src.size();
}

std::size_t utf8_sequence_length(std::string_view s) {
  if (s.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    n = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    n = 3;
    // The limits that depend on the lead fall on the second byte alone: e0 80 80 is overlong and
    // gives 0, since after 0xe0 that byte starts at 0xa0.
    if (lead == 0xe0) lo = 0xa0;
    if (lead == 0xed) hi = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    n = 4;
    if (lead == 0xf0) lo = 0x90;
    if (lead == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  if (s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  return n;
}

std::string_view cut_at_character(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  // A character is at most 4 bytes: its start lies at most 3 before the cut.
  for (std::size_t back = 1; back <= 3 && back <= max; ++back) {
    const std::size_t start = max - back;
    const auto c = static_cast<unsigned char>(text[start]);
    if (c < 0x80 || c > 0xbf) {
      const std::size_t n = utf8_sequence_length(text.substr(start));
      // For "abc" followed by c3 a9 and max 4, back is 1, start 3 and n 2, so the cut moves to 3;
      // a malformed sequence gives n 0 and keeps max.
      return text.substr(0, n > back ? start : max);
    }
  }
  return text.substr(0, max);
}

bool copy_text_to_buffer(std::string_view src, char *buf, std::ptrdiff_t size) {
  if (buf == nullptr || size <= 0) return false;
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  copy_to_buffer(cut_at_character(src, room), buf, size);
  // Judged on src, since copy_to_buffer sees only the shortened piece and would report that it
  // fitted.
  return src.size() <= room;
}

std::size_t bounded_length(const char *s, std::size_t max) {
  const void *end = std::memchr(s, '\0', max);
  return end ? static_cast<std::size_t>(static_cast<const char *>(end) - s) : max;
}

}  // namespace nas::frame
