// The volume service's lookups: volumes, their mount state, the volumes of
// shares and drives, external and remote devices. Codes as documented in
// kelvix/volume.h (NAS_ERR_NOT_EXIST: no such thing; NAS_ERR_FAIL: not
// mounted or unreadable).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/status.h"
#include "frame/volume_record.h"

namespace nas::frame {

struct VolumeState {
  Volume volume;
  bool mounted = false;
  std::string device;  // empty when not mounted
};

Result<Volume> volume_conf(int number);
Result<VolumeState> volume_state(int number);
Result<std::vector<VolumeState>> all_volume_states();
Result<std::vector<Volume>> all_volumes();

Result<std::string> volume_mount_path(int number);
// The default volume's number and mount path.
Result<std::pair<int, std::string>> default_volume_path();

Result<int> volume_of_share(std::string_view share, bool must_be_mounted);
Result<int> volume_covering_path(std::string_view path);
// The file-system type of the volume covering `path`, from one read of
// the volume list (the same answer as volume_fs_type of
// volume_covering_path).
Result<int> fs_type_covering_path(std::string_view path);
Result<int> volume_on_drive(int drive_no);
// The distinct volumes that shares lie on, increasing.
Result<std::vector<int>> volumes_of_shares();

Result<std::string> drive_mount_path(int drive_no);
Result<std::string> drive_mapping_name(int drive_no);
Result<std::string> mapping_mount_point(std::string_view mapping_name);
Result<std::string> device_mounted_at(std::string_view mount_path);
// "/share/external/<name>" for "/dev/<name>" or "<name>"; NAS_ERR_BAD_ARG
// when the name is not a plain name.
Result<std::string> external_mount_point(std::string_view device);

Result<int> volume_fs_type(int number);
Result<int> raw_disk_fs_type(std::string_view device);
Result<std::string> volume_status(int number);

Result<std::string> remote_device_mount_path(std::string_view name);
Result<std::string> remote_device_name(int index);

}  // namespace nas::frame
