// Names in smb.conf as Samba compares them. Parameter names, and the names
// it tests to find its own special sections, are compared without regard
// to case or to any white space ("Write  List" is "writelist", "[Glo bal]"
// is [global]). Share names are compared otherwise (case only, runs of
// blanks as one); their callers do that themselves.
#pragma once

#include <string>
#include <string_view>

namespace nas::frame {

// The white space Samba sets aside in such names and folds in share names.
constexpr bool is_samba_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether Samba takes `a` and `b` for the same parameter or special name.
bool same_samba_name(std::string_view a, std::string_view b);

// Whether Samba takes sections named `a` and `b` for one share: letters
// without case, each run of white space read as its first character, the
// blanks just inside the brackets kept ("[team docs]" and "[Team  Docs]"
// are one share, "[ docs ]" is another than [docs]).
bool same_share_section(std::string_view a, std::string_view b);

// The name folded so that names of one share give one key (as
// same_share_section compares them).
std::string share_section_key(std::string_view name);

// Whether a section of this name is Samba's [global] ("global" or
// "globals"), which holds the server's settings and every share's defaults
// and is no share.
bool is_global_section(std::string_view name);

// Whether a section of this name is Samba's printer service [printers].
bool is_printers_section(std::string_view name);

}  // namespace nas::frame
