// Turning text into shell words, for the few fixed command lines that must
// go through a shell.
#pragma once

#include <string>
#include <string_view>

namespace nas::frame {

// Backslash before each of \ ` " $; returns the characters written (no
// terminator counted). `dst` holds at least 2 * src.size() + 1 bytes.
int escape_for_double_quotes(std::string_view src, char *dst);

// One single-quoted shell word in `dst` of capacity `size`; the result
// codes of Get_Command_Line_Parameter_String.
int single_quote_word(std::string_view src, char *dst, int size);

// The whole of `src` as one single-quoted shell word.
std::string single_quoted(std::string_view src);

}  // namespace nas::frame
