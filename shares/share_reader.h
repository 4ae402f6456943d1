// The share reader: smb.conf as a chain of share records.
#pragma once

#include <kelvix/share_record.h>

#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::shares {

// The records of smb.conf text, in file order, carved from one arena; null
// when the text holds no listed section or memory runs out before the
// first record. Memory running out later ends the chain, or a list, at
// what was read; `complete` (when given) then says false, so that a caller
// that writes the chain back can refuse to write a cut one.
SMB_SHARE_RECORD *parse_share_chain(std::string_view text, bool *complete = nullptr);

// The records of the file at `host_path`; null also when it cannot be read.
// `complete` (when given) says false when the file could not be read, or
// its chain was cut, for lack of memory.
SMB_SHARE_RECORD *read_share_chain(const std::string &host_path, bool *complete = nullptr);

}  // namespace nas::shares
