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

std::size_t bounded_length(const char *s, std::size_t max) {
  const void *end = std::memchr(s, '\0', max);
  return end ? static_cast<std::size_t>(static_cast<const char *>(end) - s) : max;
}

}  // namespace nas::frame
