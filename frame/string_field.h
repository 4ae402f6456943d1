// Separator-delimited fields of one text ("alice,@staff,bob", "a:x:0:0").
//
// Fields are numbered from 1; a text with n separators has n + 1 fields,
// except the empty text, which has none (an empty list is the empty value).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::frame {

// The number of fields of `text`.
std::size_t field_count(std::string_view text, char sep);

// Field `n` of `text`, or nothing past the last field (and for n == 0).
std::optional<std::string_view> field_at(std::string_view text, std::size_t n, char sep);

// The editing operations change `text` only when they succeed. A value that
// holds `sep` is NAS_ERR_BAD_ARG; a missing field is NAS_ERR_FAIL.
// set_field replaces field n; insert_field makes `value` field n (n may be
// one past the last field); remove_field deletes field n and one separator
// next to it.
Status set_field(std::string &text, std::size_t n, char sep, std::string_view value);
Status insert_field(std::string &text, std::size_t n, char sep, std::string_view value);
Status remove_field(std::string &text, std::size_t n, char sep);

}  // namespace nas::frame
