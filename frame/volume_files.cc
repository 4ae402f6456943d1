#include "frame/volume_files.h"

#include <algorithm>
#include <map>

#include "frame/conf_file.h"
#include "frame/ini.h"
#include "frame/paths.h"
#include "frame/profile.h"
#include "frame/samba_names.h"
#include "frame/text_compare.h"

namespace nas::frame {

namespace {

using conf::Case;
using conf::Entry;

// A stored number, 0 when it is missing, not a number or negative: a
// negative type would read as an error code to the callers.
int number_or_zero(std::string_view text) { return std::max(0, conf::parse_integer(text).value_or(0)); }

bool usable_mapping(std::string_view name) { return is_plain_name(name) && name.size() <= kMaxMappingName; }

// Whether smb.conf's section `name` holds Samba's global settings, no
// share: [global], [globals], and the lines before the first header
// (section "").
bool names_global_lines(std::string_view name) { return conf::trim(name).empty() || is_global_section(name); }

// The sections "<prefix><n>" of `text` with their fields, by n; a section in
// several blocks is one, and a field named twice has its last value (as
// the configuration service reads it).
template <class Record, class Fill>
std::map<int, Record> numbered_records(std::string_view text, std::string_view prefix, int min, Fill fill) {
  std::map<int, Record> records;
  conf::visit(text, [&](const Entry &e) {
    const auto n = numbered_section(e.section, prefix, min);
    if (!n) return;
    Record &r = records[*n];
    if (!e.is_header) fill(r, e.key, e.value);
  });
  return records;
}

}  // namespace

Result<std::vector<Volume>> read_volumes() {
  auto text = conf::read_text_if_present(paths::kVolumeConf);
  if (!text) return text.status();
  std::vector<Volume> volumes;
  if (!text->has_value()) return volumes;
  auto records = numbered_records<Volume>(**text, kVolumeSectionPrefix, 1,
                                          [](Volume &v, std::string_view key, std::string_view value) {
                                            if (key == kKeyMappingName) v.mapping_name = value;
                                            else if (key == kKeyVolName) v.vol_name = value;
                                            else if (key == kKeyStatus) v.status = value;
                                            else if (key == kKeyDriveNo) v.drive_no = number_or_zero(value);
                                            else if (key == kKeyFsType) v.fs_type = number_or_zero(value);
                                          });
  for (auto &[number, v] : records) {
    if (!usable_mapping(v.mapping_name)) continue;  // its mount point would lie outside /share
    v.number = number;
    volumes.push_back(std::move(v));
  }
  return volumes;
}

Result<std::optional<int>> read_default_volume() {
  auto text = conf::read_text_if_present(paths::kSystemConf);
  if (!text) return text.status();
  if (!text->has_value()) return std::optional<int>();
  const auto value = conf::find_value(**text, kSystemSection, kKeyDefaultVolume, Case::kSensitive);
  if (!value) return std::optional<int>();
  return conf::parse_integer(*value);
}

Result<std::vector<RemoteDevice>> read_remote_devices() {
  auto text = conf::read_text_if_present(paths::kRemoteDeviceConf);
  if (!text) return text.status();
  std::vector<RemoteDevice> devices;
  if (!text->has_value()) return devices;
  auto records = numbered_records<RemoteDevice>(
      **text, kRemoteSectionPrefix, 0, [](RemoteDevice &d, std::string_view key, std::string_view value) {
        if (key == kKeyDeviceName) d.name = value;
        else if (key == kKeyMountPath) d.mount_path = value;
      });
  for (auto &[index, d] : records) {
    d.index = index;
    devices.push_back(std::move(d));
  }
  return devices;
}

Result<std::optional<std::string>> read_share_path(std::string_view share) {
  if (names_global_lines(share)) return std::optional<std::string>();
  auto text = conf::read_text_if_present(paths::kSmbConf);
  if (!text) return text.status();
  if (!text->has_value()) return std::optional<std::string>();
  // Every section Samba reads as the share counts, its last path line
  // wins ("[team docs]" and "[Team  Docs]" are one share).
  const std::string_view wanted = conf::trim(share);
  const auto value = conf::find_last_value(
      **text, [&](std::string_view section) { return same_share_section(section, wanted); },
      [](std::string_view key) { return conf::names_equal(key, kKeySharePath, Case::kInsensitive); });
  if (!value || value->empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(*value));
}

Result<std::vector<std::string>> read_share_paths() {
  auto text = conf::read_text_if_present(paths::kSmbConf);
  if (!text) return text.status();
  std::vector<std::string> out;
  if (!text->has_value()) return out;
  // Share names match as Samba matches them (case and runs of blanks
  // aside), so [Docs] and [docs] are one share whose last "path" line
  // counts.
  std::map<std::string, std::string> by_share;
  conf::visit(**text, [&](const Entry &e) {
    if (e.is_header || names_global_lines(e.section) ||
        !conf::names_equal(e.key, kKeySharePath, Case::kInsensitive))
      return;
    by_share[share_section_key(e.section)] = e.value;
  });
  for (auto &[share, path] : by_share)
    if (!path.empty()) out.push_back(std::move(path));
  return out;
}

}  // namespace nas::frame
