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

// The length of the well-formed UTF-8 sequence at the start of `s` (no
// overlong form, no surrogate, nothing above U+10FFFF), or 0.
std::size_t utf8_sequence_length(std::string_view s);

// The longest prefix of `text` of at most `max` bytes that does not end in
// the first part of a UTF-8 character: a cut that would split one is made
// before it. Text that is not UTF-8 there is cut at `max` bytes.
std::string_view cut_at_character(std::string_view text, std::size_t max);

// As copy_to_buffer, for a text shown to people: a cut falls before the
// first UTF-8 character that does not fit whole (cut_at_character).
bool copy_text_to_buffer(std::string_view src, char *buf, std::ptrdiff_t size);

// The length of `s` but at most `max` bytes (for fixed arrays that may
// lack a terminator).
std::size_t bounded_length(const char *s, std::size_t max);

}  // namespace nas::frame
