// The per-share storage keys, decided by the file system under the share.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nas::shares {

struct StorageKeys {
  bool check_valid = false;      // "streams_depot:check_valid = yes"
  bool strict_allocate = false;  // "strict allocate = yes"
};

// What the storage service answers: the raw file-system type of a device,
// and the file-system type of the volume mounted at a folder (none when no
// volume is).
struct StorageLookup {
  std::function<int(const std::string &device)> raw_fs_type;
  std::function<std::optional<int>(const std::string &mount_dir)> volume_fs_type;
};

// The keys of a new share `name` at `path`. A key is not written while its
// ignore file exists, nor for the sections "printers", "homes", "home" and
// "Vsync"; otherwise, under /share/external/sdw the raw type of
// "/dev/<third path component>" decides (7 or 8: check_valid, 8: strict
// allocate), elsewhere the volume type of the mount folder (the path itself
// under /share/external, else its parent; 8 or 9: check_valid, 9: strict
// allocate).
StorageKeys storage_keys(std::string_view name, const std::string &path, const StorageLookup &lookup);
StorageKeys storage_keys(std::string_view name, const std::string &path);

}  // namespace nas::shares
