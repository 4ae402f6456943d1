// The in-memory form of the volume service's files (see kelvix/volume.h for
// their formats) and the rules that turn their text into records.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nas::frame {

struct Volume {
  int number = 0;
  int drive_no = 0;
  int fs_type = 0;
  std::string mapping_name;
  std::string vol_name;
  std::string status;

  // "/share/<mapping name>" (logical).
  std::string mount_point() const;
};

struct RemoteDevice {
  int index = 0;
  std::string name;
  std::string mount_path;
};

// Key names of the files.
inline constexpr char kVolumeSectionPrefix[] = "VOL_";
inline constexpr char kRemoteSectionPrefix[] = "REMOTE_";
inline constexpr char kKeyVolName[] = "volName";
inline constexpr char kKeyMappingName[] = "mappingName";
inline constexpr char kKeyDriveNo[] = "driveNo";
inline constexpr char kKeyFsType[] = "fsType";
inline constexpr char kKeyStatus[] = "status";
inline constexpr char kKeyDeviceName[] = "deviceName";
inline constexpr char kKeyMountPath[] = "mountPath";
inline constexpr char kSystemSection[] = "System";
inline constexpr char kKeyDefaultVolume[] = "Default Volume";
inline constexpr char kKeySharePath[] = "path";

// The longest mapping name a mount point is made of.
inline constexpr std::size_t kMaxMappingName = 127;

// n for "<prefix><n>" with n canonical decimal (no sign, no leading zero)
// of at least `min`; nothing otherwise.
std::optional<int> numbered_section(std::string_view section, std::string_view prefix, int min);

// True for a name that can stand as one path component: not empty, not "."
// or "..", no "/".
bool is_plain_name(std::string_view name);

// `path` with empty and "." components dropped and ".." applied lexically
// ("/share//A/./b/../c/" -> "/share/A/c"); a relative path stays relative.
std::string normalize_path(std::string_view path);

// True when the normalized `path` is `dir` or lies below it.
bool path_within(std::string_view path, std::string_view dir);

}  // namespace nas::frame
