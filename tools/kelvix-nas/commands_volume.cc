// volume list, volume path ID.
#include <kelvix/result.h>
#include <kelvix/volume.h>

#include <charconv>
#include <memory>
#include <string>

#include "tools/kelvix-nas/cli.h"

namespace nas::cli {

namespace {

struct ListFree {
  void operator()(NAS_VOLUME_CONF_EX *list) const { Free_Volume_Conf_List(list); }
};

Json volume_json(const NAS_VOLUME_CONF_EX &v) {
  Json j = Json::object();
  j.set("volume", v.conf.vol_no);
  j.set("name", v.conf.vol_name);
  j.set("mapping_name", v.conf.mapping_name);
  j.set("drive", v.conf.drive_no);
  j.set("fs_type", v.conf.fs_type);
  j.set("status", v.conf.status);
  j.set("mounted", v.mounted != 0);
  j.set("mount_path", v.mount_path);
  j.set("device", v.device);
  return j;
}

int cmd_volume_list(const Invocation &, Json &reply) {
  NAS_VOLUME_CONF_EX *raw = nullptr;
  const int count = Get_All_Volumes_Conf_Ex_2(&raw);
  if (count < 0) return count;
  const std::unique_ptr<NAS_VOLUME_CONF_EX, ListFree> list(raw);
  int default_no = 0;
  char default_path[NAS_VOLUME_PATH_LEN];
  // null: no default volume, or it is not mounted; a settings file that
  // cannot be read fails the listing rather than pass for "no default".
  const int rc = Get_Default_Volume_Path(&default_no, default_path, sizeof default_path);
  if (rc == NAS_OK)
    reply.set("default_volume", default_no);
  else if (rc == NAS_ERR_NOT_EXIST || rc == NAS_ERR_FAIL)
    reply.set("default_volume", Json());
  else
    return rc;
  Json volumes = Json::array();
  for (int i = 0; i < count; ++i) volumes.push(volume_json(list.get()[i]));
  reply.set("volumes", std::move(volumes));
  return NAS_OK;
}

int cmd_volume_path(const Invocation &in, Json &reply) {
  const std::string &text = in.args[0];
  int vol_no = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), vol_no);
  if (ec != std::errc() || end != text.data() + text.size() || vol_no < 1) return NAS_ERR_BAD_ARG;
  char path[NAS_VOLUME_PATH_LEN];
  const int rc = Volume_Get_Mount_Path(vol_no, path, sizeof path);
  if (rc < 0) return rc;
  reply.set("volume", vol_no);
  reply.set("path", path);
  return NAS_OK;
}

constexpr Command kCommands[] = {
    {"volume list", "", cmd_volume_list, 0, 0},
    {"volume path", "ID", cmd_volume_path, 1, 1},
};

}  // namespace

std::span<const Command> volume_commands() { return kCommands; }

}  // namespace nas::cli
