// The share reader: smb.conf as a chain of share records.
#pragma once

#include <kelvix/share_record.h>

#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::shares {

// The records of smb.conf text, in file order, carved from one arena; null
// when the text holds no listed section or memory runs out before the
// first record.
SMB_SHARE_RECORD *parse_share_chain(std::string_view text);

// The records of the file at `host_path`; null also when it cannot be read.
SMB_SHARE_RECORD *read_share_chain(const std::string &host_path);

// The whole content of the file at `host_path`. NAS_ERR_OPEN when it cannot
// be opened, NAS_ERR_READ when reading fails.
Result<std::string> read_whole_file(const std::string &host_path);

}  // namespace nas::shares
