// Edits of the share chain that the exported share-record calls make:
// batched editing through a handle, and the whole-file user removals.
#pragma once

#include <kelvix/share_record.h>

#include <string_view>

#include "frame/status.h"
#include "shares/share_memory.h"

namespace nas::shares {

// The chain of /etc/config/smb.conf (null: no record); `complete` as
// read_share_chain says.
UniqueChain load_share_chain(bool *complete = nullptr);

// 0 with the chain in the empty slot; -1 when the slot is in use;
// NAS_ERR_NO_MEMORY, the slot left empty, when the file could not be read
// or parsed whole for lack of memory.
int open_smb(SMB_SHARE_RECORD *&slot);

// Writes the slot's chain, refreshes the services, frees the chain; -1 for
// an empty slot, the writer's code when the file was not replaced, else 0.
int close_and_sync_smb(SMB_SHARE_RECORD *&slot, bool refresh_ftp);

// Removes every exact `name` from invalid users, read list, write list and
// valid users of every record.
void remove_user_from_section(SMB_SHARE_RECORD *chain, std::string_view name);

// Reads, removes `name` as above, writes. 0 or the writer's code.
int remove_user_from_section_ex(std::string_view name);

// Removes the first `name` (quotes ignored, case ignored) from write list,
// read list, valid users and invalid users of every record.
void remove_user_group(SMB_SHARE_RECORD *chain, std::string_view name);

// Keeps only the "guest", "everyone" and "admin" entries of invalid users,
// read list and write list, and writes when there is a record.
int reset_user_group();

}  // namespace nas::shares
