// The smb.conf section of a new share: the checked content of a creation
// record and the keys it gets, in the order they stand in the file.
#pragma once

#include <kelvix/share.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/status.h"

namespace nas::shares {

struct NewShare {
  std::string name;  // trimmed
  std::string comment;
  std::string path;
  std::vector<std::string> read_names;
  std::vector<std::string> write_names;
  bool hidden = false;
  bool oplocks = false;
  bool ftp_write_only = false;
  bool recycle_bin = false;
  bool recycle_bin_administrators_only = false;
  bool is_gx = false;
  bool vbox = false;
  std::string encryption;
  std::string snapsync_enc;
  std::string snapsync_alais;
  std::string encryption_status;
  std::string savekey;
  std::string encryption_timestamp;
  int smb_encrypt_mode = NAS_SMB_ENCRYPT_DISABLED;
  int mangled_names_mode = 0;
};

// Checks and copies a caller's record: the name trimmed and legal, every
// text terminated within its field, no value that could break a line or a
// list of smb.conf (the codes of Create_NAS_Share).
Result<NewShare> new_share_from_record(const NAS_SHARE_CREATE_INFO &info);

// What the machine decides about a new section beside the record.
struct SectionFacts {
  bool snapshot_keys = true;      // no pending Samba update package
  bool check_valid = false;       // "streams_depot:check_valid = yes"
  bool strict_allocate = false;   // "strict allocate = yes"
  // "mangled names": the value, or none when the web folder of the share
  // exists (the add-on steps are then skipped too).
  std::optional<std::string> mangled_names;
};

using ShareKey = std::pair<std::string, std::string>;

// Every key of the new section with its value, in file order.
std::vector<ShareKey> share_section_keys(const NewShare &share, const SectionFacts &facts);

// "shadow:snapdir" of a share: the path's first two levels, "/_.share/",
// the name, "/.snapshot"; none for a path with fewer than three "/".
std::optional<std::string> snapshot_dir(const std::string &path, const std::string &name);

}  // namespace nas::shares
