// The root's mount table (<root>/proc/mounts): which device is mounted
// where, with which file system. Its paths are logical: on the machine's own
// root they are the kernel's, in a sandbox they are what the sandbox lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/status.h"

namespace nas::frame {

struct MountEntry {
  std::string device;
  std::string mount_point;
  std::string fs_type;
};

// The entries in file order, with the kernel's octal escapes ("\040" for a
// blank) decoded. A root without the table has nothing mounted; malformed
// lines are skipped. NAS_ERR_FAIL when the table cannot be read.
Result<std::vector<MountEntry>> read_mount_table();

// The entry mounted last (the visible one) at `mount_point`, or null.
const MountEntry *mounted_at(const std::vector<MountEntry> &table, std::string_view mount_point);

// The entry mounted last whose device is `device`, or null.
const MountEntry *mount_of_device(const std::vector<MountEntry> &table, std::string_view device);

}  // namespace nas::frame
