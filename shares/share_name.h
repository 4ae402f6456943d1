// Share names: trimming, the legality rules and the names kept back.
#pragma once

#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::shares {

inline constexpr std::size_t kMaxShareName = 64;

// Leading and trailing blanks (space, tab) removed, each run of blanks
// inside reduced to its first character.
std::string trim_share_name(std::string_view name);

// Whether the section `a` is the share a caller names `b`: both without
// their leading and trailing blanks, then compared as Samba compares
// section names (frame::same_share_section: "[my  docs]" is the share
// "my docs").
bool same_share_name(std::string_view a, std::string_view b);

// NAS_ERR_ILLEGAL_NAME unless `name` is 1 to kMaxShareName characters, not
// "." or "..", and passes the platform's legal-string test.
Status check_share_name_legal(std::string_view name);

// USBDisk*, eSATADisk* (after leading blanks), "Network Recycle Bin *".
bool is_reserved_share(std::string_view name);

// Names that are not free for a new share whatever smb.conf holds: the
// printer services and the names Samba reads as the global section.
bool is_refused_share_name(std::string_view name);

// Comparison without regard to case (ASCII letters).
bool iequals(std::string_view a, std::string_view b);
bool istarts_with(std::string_view text, std::string_view prefix);

}  // namespace nas::shares
