// C interface of the volume service.
#include <kelvix/volume.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "frame/buffer.h"
#include "frame/c_api.h"
#include "frame/volume_service.h"

using nas::guarded;
using nas::Result;

namespace {

bool bad_buffer(const char *buf, int size) { return buf == nullptr || size < 1; }

// Copies a text result into the caller's buffer, or passes its code on.
int copy_result(const Result<std::string> &text, char *buf, int size) {
  if (!text) return text.code();
  nas::frame::copy_to_buffer(*text, buf, size);
  return NAS_OK;
}

// Passes a number result on (a positive number, or the code).
int number_result(const Result<int> &n) { return n ? *n : n.code(); }

// A text of the record, cut to its fixed capacity before a character that
// would not fit whole: the names are shown to people, and half a
// character shows as a broken one.
template <std::size_t N>
void copy_text(std::string_view text, char (&field)[N]) {
  nas::frame::copy_to_buffer(nas::frame::cut_at_character(text, N - 1), field, N);
}

void fill_conf(const nas::frame::Volume &v, NAS_VOLUME_CONF &out) {
  out = NAS_VOLUME_CONF{};
  out.vol_no = v.number;
  out.drive_no = v.drive_no;
  out.fs_type = v.fs_type;
  copy_text(v.mapping_name, out.mapping_name);
  copy_text(v.vol_name, out.vol_name);
  copy_text(v.status, out.status);
}

// The mount point is built (and may run out of memory) before `out` is
// touched, so that a failed fill leaves the caller's record as it was.
void fill_conf_ex(const nas::frame::VolumeState &s, NAS_VOLUME_CONF_EX &out) {
  const std::string mount_point = s.volume.mount_point();
  out = NAS_VOLUME_CONF_EX{};
  fill_conf(s.volume, out.conf);
  out.mounted = s.mounted ? 1 : 0;
  copy_text(mount_point, out.mount_path);
  copy_text(s.device, out.device);
}

// The common shape of the caller-array lists: count only, too small, or
// filled.
bool array_args_ok(const void *array, int max) { return max >= 0 && (array != nullptr || max == 0); }

}  // namespace

extern "C" {

int Volume_Get_Mount_Path(int vol_no, char *buf, int size) {
  if (vol_no < 1 || bad_buffer(buf, size)) return NAS_ERR_BAD_ARG;
  return guarded([&] { return copy_result(nas::frame::volume_mount_path(vol_no), buf, size); });
}

int Get_Default_Volume_Path(int *vol_no, char *buf, int size) {
  if (vol_no == nullptr || bad_buffer(buf, size)) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto found = nas::frame::default_volume_path();
    if (!found) return found.code();
    *vol_no = found->first;
    nas::frame::copy_to_buffer(found->second, buf, size);
    return NAS_OK;
  });
}

int Volume_Get_Vol_ID_For_Share(const char *share, int *vol_no) {
  if (share == nullptr || share[0] == '\0' || vol_no == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto n = nas::frame::volume_of_share(share, true);
    if (!n) return n.code();
    *vol_no = *n;
    return NAS_OK;
  });
}

int Volume_Get_Vol_ID_By_Mount_Path(const char *path, int *vol_no) {
  if (path == nullptr || vol_no == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto n = nas::frame::volume_covering_path(path);
    if (!n) return n.code();
    *vol_no = *n;
    return NAS_OK;
  });
}

int Get_Volume_No_For_Drive(int drive_no) {
  return guarded([&] { return number_result(nas::frame::volume_on_drive(drive_no)); });
}

int Get_Configured_Vol_No_For_Share(const char *share) {
  if (share == nullptr || share[0] == '\0') return NAS_ERR_BAD_ARG;
  return guarded([&] { return number_result(nas::frame::volume_of_share(share, false)); });
}

int Get_All_Configured_Vol_For_Share_Ex(int *vol_nos, int max) {
  if (!array_args_ok(vol_nos, max)) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto numbers = nas::frame::volumes_of_shares();
    if (!numbers) return numbers.code();
    const int count = static_cast<int>(numbers->size());
    if (vol_nos == nullptr) return count;
    if (count > max) return NAS_ERR_BUFFER_TOO_SMALL;
    std::copy(numbers->begin(), numbers->end(), vol_nos);
    return count;
  });
}

int Get_One_Volume_Conf(int vol_no, NAS_VOLUME_CONF *conf) {
  if (vol_no < 1 || conf == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto v = nas::frame::volume_conf(vol_no);
    if (!v) return v.code();
    fill_conf(*v, *conf);
    return NAS_OK;
  });
}

int Get_One_Volume_Conf_Ex(int vol_no, NAS_VOLUME_CONF_EX *conf) {
  if (vol_no < 1 || conf == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto s = nas::frame::volume_state(vol_no);
    if (!s) return s.code();
    fill_conf_ex(*s, *conf);
    return NAS_OK;
  });
}

int Get_All_Volumes_Conf_Ex_2(NAS_VOLUME_CONF_EX **list) {
  if (list == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto states = nas::frame::all_volume_states();
    if (!states) return states.code();
    if (states->empty()) {
      *list = nullptr;
      return 0;
    }
    // Owned here until it is handed out: a fill that runs out of memory
    // must not leak the array.
    std::unique_ptr<NAS_VOLUME_CONF_EX, void (*)(void *)> out(
        static_cast<NAS_VOLUME_CONF_EX *>(std::calloc(states->size(), sizeof(NAS_VOLUME_CONF_EX))), std::free);
    if (out == nullptr) return NAS_ERR_NO_MEMORY;
    for (std::size_t i = 0; i < states->size(); ++i) fill_conf_ex((*states)[i], out.get()[i]);
    *list = out.release();
    return static_cast<int>(states->size());
  });
}

void Free_Volume_Conf_List(NAS_VOLUME_CONF_EX *list) { std::free(list); }

int Volume_Enumerate(NAS_VOLUME_CONF *list, int max) {
  if (!array_args_ok(list, max)) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto volumes = nas::frame::all_volumes();
    if (!volumes) return volumes.code();
    const int count = static_cast<int>(volumes->size());
    if (list == nullptr) return count;
    if (count > max) return NAS_ERR_BUFFER_TOO_SMALL;
    for (int i = 0; i < count; ++i) fill_conf((*volumes)[static_cast<std::size_t>(i)], list[i]);
    return count;
  });
}

int Get_MP_String(int drive_no, char *buf, int size) {
  if (bad_buffer(buf, size)) return NAS_ERR_BAD_ARG;
  return guarded([&] { return copy_result(nas::frame::drive_mount_path(drive_no), buf, size); });
}

int Get_MP_Name(int drive_no, char *buf, int size) {
  if (bad_buffer(buf, size)) return NAS_ERR_BAD_ARG;
  return guarded([&] { return copy_result(nas::frame::drive_mapping_name(drive_no), buf, size); });
}

int Get_Mount_Point(const char *mapping_name, char *buf, int size) {
  if (mapping_name == nullptr || mapping_name[0] == '\0' || bad_buffer(buf, size)) return NAS_ERR_BAD_ARG;
  return guarded([&] { return copy_result(nas::frame::mapping_mount_point(mapping_name), buf, size); });
}

int Get_Mount_DevName(const char *mount_path, char *buf, int size) {
  if (mount_path == nullptr || bad_buffer(buf, size)) return NAS_ERR_BAD_ARG;
  return guarded([&] { return copy_result(nas::frame::device_mounted_at(mount_path), buf, size); });
}

int Blk_Dev_Generate_Mount_Point(const char *device, char *buf, int size) {
  if (device == nullptr || bad_buffer(buf, size)) return NAS_ERR_BAD_ARG;
  return guarded([&] { return copy_result(nas::frame::external_mount_point(device), buf, size); });
}

int Volume_Get_FS_Type(int vol_no) {
  if (vol_no < 1) return NAS_ERR_BAD_ARG;
  return guarded([&] { return number_result(nas::frame::volume_fs_type(vol_no)); });
}

int GetRawDiskFSType(const char *device) {
  if (device == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] { return number_result(nas::frame::raw_disk_fs_type(device)); });
}

int Get_Volume_Message_Ex2(int vol_no, char *buf, int size) {
  if (vol_no < 1 || bad_buffer(buf, size)) return NAS_ERR_BAD_ARG;
  return guarded([&] { return copy_result(nas::frame::volume_status(vol_no), buf, size); });
}

int FindRemoteDeviceLunMountPath(const char *device, char *buf, int size) {
  if (device == nullptr || device[0] == '\0' || bad_buffer(buf, size)) return NAS_ERR_BAD_ARG;
  return guarded([&] { return copy_result(nas::frame::remote_device_mount_path(device), buf, size); });
}

int IndexToRemoteDevice(int index, char *buf, int size) {
  if (bad_buffer(buf, size)) return NAS_ERR_BAD_ARG;
  return guarded([&] { return copy_result(nas::frame::remote_device_name(index), buf, size); });
}

}  // extern "C"
