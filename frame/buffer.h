// The one copy into caller-owned buffers.
#pragma once

#include <cstddef>
#include <string_view>

namespace nas::frame {

// Copies `src` into `buf` of capacity `size` bytes: at most size - 1 bytes
// and always a terminator. Nothing is written when `buf` is null or `size`
// is not positive. `src` may overlap `buf`. Returns true when the whole
// text fitted.
bool copy_to_buffer(std::string_view src, char *buf, std::ptrdiff_t size);

// The length of `s` but at most `max` bytes (for fixed arrays that may
// lack a terminator).
std::size_t bounded_length(const char *s, std::size_t max);

}  // namespace nas::frame
