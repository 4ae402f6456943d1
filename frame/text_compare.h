// Ordering of byte strings, exact or ignoring the case of ASCII letters
// (never the locale's: names on disk must compare the same everywhere).
#pragma once

#include <string_view>

namespace nas::frame {

// Negative, 0 or positive as `a` sorts before, equal to or after `b`,
// bytes compared as unsigned values.
int compare_bytes(std::string_view a, std::string_view b);
int compare_ignoring_case(std::string_view a, std::string_view b);

// True when the texts are equal ignoring ASCII case.
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace nas::frame
