#include <kelvix_platform/share_services.h>

#include <cstring>

#include "frame/appliance_root.h"
#include "frame/c_api.h"
#include "frame/ini.h"
#include "frame/paths.h"
#include "frame/samba_names.h"
#include "frame/setting_value.h"
#include "frame/storage_trace.h"
#include "frame/whole_file.h"

namespace {

bool is_control(unsigned char c) { return (c >= 1 && c <= 31) || c == 127; }

}  // namespace

extern "C" {

int Is_Legal_String(const char *str) {
  if (str == nullptr || *str == '\0') return 0;
  for (const char *p = str; *p != '\0'; ++p) {
    if (is_control(static_cast<unsigned char>(*p))) return 0;
    if (std::strchr(KELVIX_ILLEGAL_SHARE_CHARS, *p) != nullptr) return 0;
  }
  return 1;
}

int Set_Recycle_Conf(void) {
  nas::frame::storage_trace(8, "Set_Recycle_Conf:");
  return 0;
}

int Renew_Vbox_Syncing_Folder_Config(int renew) {
  nas::frame::storage_trace(8, "Renew_Vbox_Syncing_Folder_Config: %d", renew);
  return 0;
}

int Enable_DeskhubStation_by_ShareFolder(int enable, const char *share) {
  if (share == nullptr) return -1;
  nas::frame::storage_trace(8, "Enable_DeskhubStation_by_ShareFolder: %d %s", enable, share);
  return 0;
}

int Get_Samba_global_mangled_names(void) {
  return nas::guarded(
      [] {
        // Read as smbd reads its global section: the lines before the first
        // header and every [global] or [globals] block, the parameter name
        // without case or blanks ("manglednames"), the last line winning, and
        // the value in any of the spellings smbd takes for "yes".
        auto text = nas::frame::read_whole_file(nas::frame::host_path(nas::paths::kSmbConf));
        if (!text || !*text) return 0;
        // The shares' sections are passed over from header to header: a box
        // of a thousand shares asks this on every creation.
        const auto value = nas::conf::find_last_value(
            **text, [](std::string_view section) { return section.empty() || nas::frame::is_global_section(section); },
            [](std::string_view key) { return nas::frame::same_samba_name(key, "mangled names"); });
        if (!value) return 0;
        for (const char *yes : {"yes", "true", "1"})
          if (nas::conf::names_equal(*value, yes, nas::conf::Case::kInsensitive)) return 1;
        return 0;
      },
      0);
}

int Set_Share_Privilege_Dav(const char *share, char *const entries[], int count, int clear) {
  if (share == nullptr || (entries == nullptr && count > 0)) return -1;
  nas::frame::storage_trace(8, "Set_Share_Privilege_Dav: %s %d %d", share, count, clear);
  return 0;
}

}  // extern "C"
