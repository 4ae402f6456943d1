// The share writer: the user lists of a chain put back into smb.conf.
#pragma once

#include <kelvix/share_record.h>

#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::shares {

// Appends to `out` the smb.conf text `text` with the list lines of every
// listed section replaced by the lists of its record; all other lines are
// copied byte for byte. NAS_ERR_INVALID (and `out` is unusable) when an
// entry cannot be written in the list grammar.
Status render_share_lists(std::string_view text, const SMB_SHARE_RECORD *chain, std::string &out);

// Rewrites smb.conf under its lock with the lists of `chain`, atomically
// and durably, then runs the flash-save command. The wait status of that
// command when the file was replaced (256 when it could not be started),
// else the code of the failed step.
Result<int> write_share_chain(const SMB_SHARE_RECORD *chain);

}  // namespace nas::shares
