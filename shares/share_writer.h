// The share writer: the user lists of a chain put back into smb.conf.
#pragma once

#include <kelvix/share_record.h>

#include <functional>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::shares {

// Where the rewritten text goes, piece by piece.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual Status write(std::string_view piece) = 0;
};

// Writes the smb.conf text `text` to `out` with the list lines of every
// listed section replaced by the lists of its record; all other lines are
// copied byte for byte. NAS_ERR_INVALID, and the output is incomplete, when
// an entry cannot be written in the list grammar; a failure of `out` is
// passed on.
Status render_share_lists(std::string_view text, const SMB_SHARE_RECORD *chain, TextSink &out);

// Rewrites smb.conf under its lock with the lists of `chain`, atomically
// and durably. The code of the failed step, the file then untouched:
// NAS_ERR_OPEN also for a missing file, NAS_ERR_READ when it cannot be read;
// but NAS_ERR_FAIL with the new file in place when only the flush of its
// folder failed after the rename.
Status replace_share_lists(const SMB_SHARE_RECORD *chain);

// replace_share_lists, then the flash-save command. The wait status of that
// command when the file was replaced (256 when it could not be started),
// else the code of the failed step.
Result<int> write_share_chain(const SMB_SHARE_RECORD *chain);

// One read-modify-write of smb.conf, all under its lock so that no other
// writer's change made in between is lost: reads the file once, hands its
// chain to `edit` (null when the file holds no record, is missing or cannot
// be read) and, when `edit` returns true, writes the edited chain into that
// same text as replace_share_lists does; then, the lock released, runs the
// flash-save command, whose status is not reported. The code of the failed
// step (a missing or unreadable file's too, whether or not `edit` asked for
// a write), the file then untouched but as replace_share_lists says, and no
// flash save; NAS_ERR_NO_MEMORY, `edit` not called, when the file cannot be
// read or parsed whole for lack of memory.
Status edit_share_chain(const std::function<bool(SMB_SHARE_RECORD *chain)> &edit);

}  // namespace nas::shares
