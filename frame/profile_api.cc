// C interface of the private-profile and profile calls.
#include <kelvix/conf.h>

#include <string>

#include "frame/buffer.h"
#include "frame/c_api.h"
#include "frame/paths.h"
#include "frame/profile.h"

using nas::guarded;

namespace {

bool usable(const char *section, const char *field, const char *file) {
  return section != nullptr && field != nullptr && file != nullptr && *file != '\0';
}

// The value or the default in `buf`; its copied length, or a code.
int copy_profile_string(const char *section, const char *field, const char *def, char *buf, int size,
                        const char *file) {
  if (!usable(section, field, file) || buf == nullptr || size < 1) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    const std::string value = nas::conf::profile_string(file, section, field, def != nullptr ? def : "");
    nas::frame::copy_to_buffer(value, buf, size);
    return static_cast<int>(value.size() < static_cast<std::size_t>(size) ? value.size()
                                                                          : static_cast<std::size_t>(size) - 1);
  });
}

}  // namespace

extern "C" {

int Get_Private_Profile_String(const char *section, const char *field, const char *def, char *buf, int size,
                               const char *file) {
  const int rc = copy_profile_string(section, field, def, buf, size, file);
  return rc < 0 ? rc : NAS_OK;
}

int GetPrivateProfileString(const char *section, const char *field, const char *def, char *buf, int size,
                            const char *file) {
  return copy_profile_string(section, field, def, buf, size, file);
}

int Set_Private_Profile_String(const char *section, const char *field, const char *value, const char *file) {
  return Conf_Set_Field(file, section, field, value);
}

int WritePrivateProfileString(const char *section, const char *field, const char *value, const char *file) {
  return Conf_Set_Field(file, section, field, value) == NAS_OK ? 1 : 0;
}

int Get_Private_Profile_Integer(const char *section, const char *field, int def, const char *file) {
  if (!usable(section, field, file)) return def;
  return guarded([&] { return nas::conf::profile_integer(file, section, field, def); }, def);
}

int Get_Private_Profile_Boolean(const char *section, const char *field, int def, const char *file) {
  if (!usable(section, field, file)) return def;
  return guarded([&] { return nas::conf::profile_switch(file, section, field, def); }, def);
}

int Set_Private_Profile_Integer(const char *section, const char *field, int value, const char *file) {
  return Conf_Set_Field(file, section, field, std::to_string(value).c_str());
}

int GetProfileString(const char *section, const char *field, const char *def, char *buf, int size) {
  return GetPrivateProfileString(section, field, def, buf, size, nas::paths::kSystemConf);
}

int WriteProfileString(const char *section, const char *field, const char *value) {
  return WritePrivateProfileString(section, field, value, nas::paths::kSystemConf);
}

int Get_Profile_Integer(const char *section, const char *field, int def) {
  return Get_Private_Profile_Integer(section, field, def, nas::paths::kSystemConf);
}

int Get_Profile_Boolean(const char *section, const char *field, int def) {
  return Get_Private_Profile_Boolean(section, field, def, nas::paths::kSystemConf);
}

}  // extern "C"
