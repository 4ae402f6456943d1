#include "shares/share_storage.h"

#include <sys/stat.h>

#include "frame/appliance_root.h"
#include "frame/paths.h"
#include "frame/real_path.h"
#include "frame/volume_service.h"
#include "shares/share_name.h"

namespace nas::shares {

namespace {

bool exists(const char *logical) {
  struct stat st {};
  return ::stat(frame::host_path(logical).c_str(), &st) == 0;
}

bool under(std::string_view path, std::string_view prefix) {
  return path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// The third component of "/share/external/sdwX/...": "sdwX".
std::string third_component(const std::string &path) {
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    start = path.find('/', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return path.substr(start, path.find('/', start) - start);
}

struct Types {
  std::optional<int> raw;     // under /share/external/sdw
  std::optional<int> volume;  // elsewhere
};

}  // namespace

StorageKeys storage_keys(std::string_view name, const std::string &path, const StorageLookup &lookup) {
  StorageKeys keys;
  for (std::string_view special : {"printers", "homes", "home", "Vsync"})
    if (name == special) return keys;
  const bool ignore_check_valid = exists(paths::kIgnoreCheckValid);
  const bool ignore_strict_allocate = exists(paths::kIgnoreStrictAllocate);
  if (ignore_check_valid && ignore_strict_allocate) return keys;

  Types types;
  if (under(path, paths::kExternalDiskPrefix)) {
    types.raw = lookup.raw_fs_type(std::string(paths::kDevDir) + "/" + third_component(path));
  } else {
    const std::string mount_dir = under(path, paths::kExternalShareRoot) ? path : frame::dir_name(path);
    types.volume = lookup.volume_fs_type(mount_dir);
  }
  if (!ignore_check_valid)
    keys.check_valid = types.raw ? (*types.raw == 7 || *types.raw == 8)
                                 : (types.volume && (*types.volume == 8 || *types.volume == 9));
  if (!ignore_strict_allocate)
    keys.strict_allocate = types.raw ? *types.raw == 8 : (types.volume && *types.volume == 9);
  return keys;
}

StorageKeys storage_keys(std::string_view name, const std::string &path) {
  StorageLookup lookup;
  lookup.raw_fs_type = [](const std::string &device) {
    auto type = frame::raw_disk_fs_type(device);
    return type ? *type : -1;
  };
  lookup.volume_fs_type = [](const std::string &mount_dir) -> std::optional<int> {
    auto type = frame::fs_type_covering_path(mount_dir);
    if (!type) return std::nullopt;
    return *type;
  };
  return storage_keys(name, path, lookup);
}

}  // namespace nas::shares
