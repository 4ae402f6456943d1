// Ordering of byte strings, exact or ignoring the case of ASCII letters
// (never the locale's: names on disk must compare the same everywhere).
#pragma once

#include <string>
#include <string_view>

namespace nas::frame {

// Negative, 0 or positive as `a` sorts before, equal to or after `b`,
// bytes compared as unsigned values.
int compare_bytes(std::string_view a, std::string_view b);
int compare_ignoring_case(std::string_view a, std::string_view b);

// `text` with ASCII letters in lower case (a key for names that match
// regardless of case).
std::string ascii_lower(std::string_view text);
char ascii_lower(char c);

}  // namespace nas::frame
