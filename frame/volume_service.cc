/*
 * Answers lookups by reading the configuration or the mount table anew on each call; nothing is
 * kept between calls. Most lookups pick a volume from read_volumes, then return one of its fields
 * or match its mount point against the mount table. A reader's error status is passed on as it is,
 * while a search that finds nothing gives NAS_ERR_NOT_EXIST. The two sources are read one after
 * the other, so a volume mounted or removed in between can show in the answer.
 */
#include "frame/volume_service.h"

#include <kelvix/volume.h>

#include <algorithm>
#include <utility>

#include "frame/mount_table.h"
#include "frame/paths.h"
#include "frame/volume_files.h"

namespace nas::frame {

namespace {

// The result points into `volumes`, so it is good only while that vector lives and is not changed;
// null when no number matches.
const Volume *find_number(const std::vector<Volume> &volumes, int number) {
  for (const Volume &v : volumes)
    if (v.number == number) return &v;
  return nullptr;
}


// The volume whose mount point is `path` or a folder above it. Mount points
// of different volumes never nest (each is one component below /share).
const Volume *find_covering(const std::vector<Volume> &volumes, std::string_view path) {
  // Without this, "/share/A/../B/x" would match the volume at "/share/A" instead of the one at
  // "/share/B".
  const std::string normal = normalize_path(path);
  for (const Volume &v : volumes)
    if (path_within(normal, v.mount_point())) return &v;
  return nullptr;
}

// Turns a null search result into a status, so callers test it the same way as a failed read. The
// pointer stays borrowed from the caller's list.
Result<const Volume *> required(const Volume *v) {
  if (v == nullptr) return Status(NAS_ERR_NOT_EXIST);
  return v;
}

// The volume covering `path`, from one read of the volume list.
Result<Volume> volume_covering(std::string_view path) {
  // Mount points are absolute, so a relative path is refused before anything is read.
  if (path.empty() || path.front() != '/') return Status(NAS_ERR_BAD_ARG);
  auto volumes = read_volumes();
  if (!volumes) return volumes.status();
  auto v = required(find_covering(*volumes, path));
  if (!v) return v.status();
  // One star opens the Result, the other follows the pointer. The volume must be copied out,
  // because the list it points into ends with this function.
  return **v;
}

// The volume on drive `drive_no`, the lowest-numbered one when several are
// (volumes come sorted by number).
Result<Volume> find_drive_volume(int drive_no) {
  // Zero is also what Volume::drive_no holds by default, so letting it through could match a
  // volume whose drive was never filled in.
  if (drive_no < 1) return Status(NAS_ERR_BAD_ARG);
  auto volumes = read_volumes();
  if (!volumes) return volumes.status();
  for (Volume &v : *volumes)
    if (v.drive_no == drive_no) return std::move(v);
  return Status(NAS_ERR_NOT_EXIST);
}

// The mount path of `v` when the mount table lists it.
Result<std::string> mounted_path_of(const Volume &v) {
  auto table = read_mount_table();
  if (!table) return table.status();
  std::string mount_point = v.mount_point();
  // The volume is known here and only its mount is absent, hence NAS_ERR_FAIL; callers can tell
  // this from a volume that does not exist.
  if (mounted_at(*table, mount_point) == nullptr) return Status(NAS_ERR_FAIL);
  return mount_point;
}

// Takes a table already read, so that all_volume_states can judge every volume against the same
// one. An unmounted volume is no error here: it keeps mounted false and an empty device.
VolumeState state_of(const Volume &v, const std::vector<MountEntry> &table) {
  VolumeState state{v, false, {}};
  if (const MountEntry *m = mounted_at(table, v.mount_point())) {
    state.mounted = true;
    state.device = m->device;
  }
  return state;
}

// The raw-disk type numbers by file-system name (see kelvix/volume.h).
int raw_type_of(std::string_view fs) {
  struct Known {
    const char *name;
    int type;
  };
  // "ntfs" and "ntfs3" share one number. Names are compared whole and with case, and one not
  // listed gives NAS_RAW_FS_UNKNOWN rather than an error.
  static constexpr Known kKnown[] = {
      {"vfat", NAS_RAW_FS_VFAT},   {"ntfs", NAS_RAW_FS_NTFS},       {"ntfs3", NAS_RAW_FS_NTFS},
      {"exfat", NAS_RAW_FS_EXFAT}, {"hfsplus", NAS_RAW_FS_HFSPLUS}, {"xfs", NAS_RAW_FS_XFS},
      {"ext2", NAS_RAW_FS_EXT2},   {"ext3", NAS_RAW_FS_EXT3},       {"ext4", NAS_RAW_FS_EXT4},
      {"btrfs", NAS_RAW_FS_BTRFS}};
  for (const Known &k : kKnown)
    if (fs == k.name) return k.type;
  return NAS_RAW_FS_UNKNOWN;
}

// "/dev/<name>" for a plain device name, the name itself otherwise.
std::string device_path(std::string_view device) {
  // "sda1" becomes "/dev/sda1", while "/dev/sda1" already holds a slash and is returned unchanged.
  if (device.find('/') != std::string_view::npos) return std::string(device);
  return std::string(paths::kDevDir) + "/" + std::string(device);
}

}  // namespace

Result<std::vector<Volume>> all_volumes() { return read_volumes(); }

Result<Volume> volume_conf(int number) {
  auto volumes = read_volumes();
  if (!volumes) return volumes.status();
  auto v = required(find_number(*volumes, number));
  if (!v) return v.status();
  return **v;
}

Result<VolumeState> volume_state(int number) {
  auto v = volume_conf(number);
  if (!v) return v.status();
  auto table = read_mount_table();
  if (!table) return table.status();
  return state_of(*v, *table);
}

Result<std::vector<VolumeState>> all_volume_states() {
  auto volumes = read_volumes();
  if (!volumes) return volumes.status();
  // Read once, before the loop, rather than per volume as calling volume_state for each number
  // would do.
  auto table = read_mount_table();
  if (!table) return table.status();
  std::vector<VolumeState> states;
  states.reserve(volumes->size());
  for (const Volume &v : *volumes) states.push_back(state_of(v, *table));
  return states;
}

Result<std::string> volume_mount_path(int number) {
  auto v = volume_conf(number);
  if (!v) return v.status();
  return mounted_path_of(*v);
}

Result<std::pair<int, std::string>> default_volume_path() {
  auto number = read_default_volume();
  if (!number) return number.status();
  // An absent setting and a number below 1 both count as having no default volume, and the volume
  // list is then not read.
  if (!number->has_value() || **number < 1) return Status(NAS_ERR_NOT_EXIST);
  // The setting may name a volume that is gone (NAS_ERR_NOT_EXIST) or not mounted (NAS_ERR_FAIL);
  // both come back from this call.
  auto path = volume_mount_path(**number);
  if (!path) return path.status();
  return std::pair<int, std::string>(**number, std::move(*path));
}

Result<int> volume_of_share(std::string_view share, bool must_be_mounted) {
  auto path = read_share_path(share);
  if (!path) return path.status();
  if (!path->has_value()) return Status(NAS_ERR_NOT_EXIST);
  auto volumes = read_volumes();
  if (!volumes) return volumes.status();
  // A relative share path is not refused as in volume_covering; it matches no mount point and so
  // ends as NAS_ERR_NOT_EXIST.
  auto v = required(find_covering(*volumes, **path));
  if (!v) return v.status();
  if (must_be_mounted) {
    // Only success matters here; the path itself is dropped.
    auto mounted = mounted_path_of(**v);
    if (!mounted) return mounted.status();
  }
  return (*v)->number;
}

Result<int> volume_covering_path(std::string_view path) {
  auto v = volume_covering(path);
  if (!v) return v.status();
  return v->number;
}

Result<int> fs_type_covering_path(std::string_view path) {
  auto v = volume_covering(path);
  if (!v) return v.status();
  return v->fs_type;
}

Result<int> volume_on_drive(int drive_no) {
  auto v = find_drive_volume(drive_no);
  if (!v) return v.status();
  return v->number;
}

Result<std::vector<int>> volumes_of_shares() {
  auto paths = read_share_paths();
  if (!paths) return paths.status();
  auto volumes = read_volumes();
  if (!volumes) return volumes.status();
  std::vector<int> numbers;
  // A share whose path lies on no volume is passed over and does not fail the call.
  for (const std::string &path : *paths)
    if (const Volume *v = find_covering(*volumes, path)) numbers.push_back(v->number);
  // std::unique drops only neighbouring repeats, so the sort must come first: 3, 1, 3 becomes 1,
  // 3, 3 and then 1, 3.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

Result<std::string> drive_mount_path(int drive_no) {
  auto v = find_drive_volume(drive_no);
  if (!v) return v.status();
  return mounted_path_of(*v);
}

Result<std::string> drive_mapping_name(int drive_no) {
  auto v = find_drive_volume(drive_no);
  if (!v) return v.status();
  // The mount table is not consulted, so this answers for an unmounted volume too, unlike
  // drive_mount_path.
  return std::move(v->mapping_name);
}

Result<std::string> mapping_mount_point(std::string_view mapping_name) {
  auto volumes = read_volumes();
  if (!volumes) return volumes.status();
  // The first volume of that name decides: if it is not mounted the result is NAS_ERR_FAIL, and no
  // later one is tried.
  for (const Volume &v : *volumes)
    if (v.mapping_name == mapping_name) return mounted_path_of(v);
  return Status(NAS_ERR_NOT_EXIST);
}

Result<std::string> device_mounted_at(std::string_view mount_path) {
  // After this check, the loop trims trailing slashes, so "/share/A//" is looked up as "/share/A";
  // its size test keeps "/" from becoming empty.
  if (mount_path.empty()) return Status(NAS_ERR_BAD_ARG);
  while (mount_path.size() > 1 && mount_path.back() == '/') mount_path.remove_suffix(1);
  auto table = read_mount_table();
  if (!table) return table.status();
  const MountEntry *m = mounted_at(*table, mount_path);
  if (m == nullptr) return Status(NAS_ERR_NOT_EXIST);
  return m->device;
}

Result<std::string> external_mount_point(std::string_view device) {
  const std::string dev_prefix = std::string(paths::kDevDir) + "/";
  // "/dev/sdb1" is cut to "sdb1", but "/dev/disk/x" still holds a slash and is refused below. The
  // answer is built from the name alone, whether or not anything is mounted there.
  if (device.starts_with(dev_prefix)) device.remove_prefix(dev_prefix.size());
  if (!is_plain_name(device)) return Status(NAS_ERR_BAD_ARG);
  return std::string(paths::kExternalShareRoot) + "/" + std::string(device);
}

Result<int> volume_fs_type(int number) {
  auto v = volume_conf(number);
  if (!v) return v.status();
  return v->fs_type;
}

Result<int> raw_disk_fs_type(std::string_view device) {
  if (device.empty()) return Status(NAS_ERR_BAD_ARG);
  auto table = read_mount_table();
  if (!table) return table.status();
  // Searches by device instead of mount point, so the volume list plays no part.
  const MountEntry *m = mount_of_device(*table, device_path(device));
  if (m == nullptr) return Status(NAS_ERR_NOT_EXIST);
  return raw_type_of(m->fs_type);
}

Result<std::string> volume_status(int number) {
  auto v = volume_conf(number);
  if (!v) return v.status();
  return v->status;
}

Result<std::string> remote_device_mount_path(std::string_view name) {
  auto devices = read_remote_devices();
  if (!devices) return devices.status();
  for (const RemoteDevice &d : *devices) {
    if (d.name != name) continue;
    // The first device of that name settles the search; without a mount path it counts as not
    // found, even if a later one shares the name.
    if (d.mount_path.empty()) break;
    return d.mount_path;
  }
  return Status(NAS_ERR_NOT_EXIST);
}

Result<std::string> remote_device_name(int index) {
  // Index 0 is valid here, whereas drive numbers start at 1.
  if (index < 0) return Status(NAS_ERR_BAD_ARG);
  auto devices = read_remote_devices();
  if (!devices) return devices.status();
  for (const RemoteDevice &d : *devices)
    if (d.index == index) return d.name;
  return Status(NAS_ERR_NOT_EXIST);
}

}  // namespace nas::frame
