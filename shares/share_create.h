// Creating and removing shares.
#pragma once

#include <kelvix/share.h>

#include <string>
#include <string_view>
#include <vector>

#include "frame/status.h"
#include "shares/share_section.h"

namespace nas::shares {

// Create_NAS_Share: see include/kelvix/share.h.
Status create_share(const NAS_SHARE_CREATE_INFO &info);

// What the new section adds at the end of the text `smb_conf`: byte for
// byte what setting the keys one by one through the configuration-file
// service would leave there. NAS_ERR_BAD_ARG for a key or value the service
// refuses.
Result<std::string> appended_section(std::string_view smb_conf, const std::string &name,
                                     const std::vector<ShareKey> &keys);

// Remove_NAS_Share: see include/kelvix/share.h.
Status remove_share(std::string_view name);

// The share names of smb.conf in file order: the sections the share
// records list (a line that begins with "comment", after the first
// header), each name once, without "global" and "printers".
Result<std::vector<std::string>> share_names();
std::vector<std::string> share_names_in(std::string_view smb_conf);

// Whether a share of that name (no case) is listed; false also when
// smb.conf cannot be read.
bool is_share(std::string_view name);

}  // namespace nas::shares
