// A complete appliance root in a folder of its own, so that the library can
// be tried and tested without touching the machine's files.
//
// Layout (all paths below the root):
//   etc/passwd, etc/group, etc/shadow        a few users and groups
//   etc/config/smb.conf                      [global] only
//   etc/smb.conf -> config/smb.conf          relative link
//   etc/config/Kelvix.conf                   system settings; default volume 1
//   etc/volume.conf                          volume 1 (formats in kelvix/volume.h)
//   share/CACHEDEV1_DATA/                    volume 1's mount point
//   proc/mounts                              lists volume 1 as mounted
//   tmp/ (1777), var/log/kelvix_nas/
//   harmless tools as links to the machine's own (sh, mv, ln, rm, df, ...)
//   recording stand-ins for tools that would change the machine: each
//   appends one line to var/log/kelvix_nas/tools.log, its logical path and
//   its arguments separated by tabs, and exits 0.
//   usr/bin/wbinfo: records its call like them and prints the names of
//   domain_users() for -u and of domain_groups() for -g, one a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/status.h"

namespace nas::sandbox {

// The log the recording stand-ins append to (logical path).
inline constexpr char kToolLog[] = "/var/log/kelvix_nas/tools.log";

// The names the sandbox domain's wbinfo prints.
const std::vector<std::string> &domain_users();
const std::vector<std::string> &domain_groups();

// Lays out the appliance root in `dir`, which must be absent, or an empty
// folder of this user that nobody else may write in. NAS_ERR_EXISTS when
// it holds anything or is not such a folder, NAS_ERR_FAIL when a file
// cannot be written.
Status lay_out(const std::string &dir);

// Writes `content` to the file at `logical` under `root`, creating folders.
Status write_file(const std::string &root, std::string_view logical, std::string_view content,
                  unsigned mode = 0644);

// Installs a recording stand-in at `logical` under `root`.
Status install_recorder(const std::string &root, std::string_view logical);

// The logical paths of the tools linked to the machine's own and of the
// recording stand-ins that lay_out installs.
const std::vector<std::string> &linked_tools();
const std::vector<std::string> &recorded_tools();

}  // namespace nas::sandbox
