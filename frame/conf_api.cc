// C interface of the configuration-file service.
#include <kelvix/conf.h>

#include <climits>
#include <string>

#include "frame/appliance_root.h"
#include "frame/buffer.h"
#include "frame/c_api.h"
#include "frame/conf_file.h"
#include "frame/held_lock.h"

using nas::guarded;

namespace {

bool present(const char *s) { return s != nullptr && *s != '\0'; }

// Lengths as the int results of the interface.
int as_result(std::size_t n) { return n > INT_MAX - 1 ? INT_MAX - 1 : static_cast<int>(n); }

// The result is the value's full length plus found_bias, even when buf took only part of it: with
// bias 0, a 10-byte value read with size 4 stores 3 bytes and a terminator and gives 10. A null
// buf with size 0 asks for the length alone.
int get_into(const char *file, const char *section, const char *field, char *buf, int size, bool lock,
             int found_bias) {
  if (!present(file) || section == nullptr || field == nullptr || size < 0 || (buf == nullptr && size > 0))
    return NAS_ERR_BAD_ARG;
  return guarded([&] {
    nas::conf::Options opt;
    opt.lock = lock;
    auto value = nas::conf::get_field(file, section, field, opt);
    if (!value) return value.code();
    nas::frame::copy_to_buffer(*value, buf, size);
    // as_result stops at INT_MAX - 1, so adding a bias of 1 cannot overflow.
    return as_result(value->size()) + found_bias;
  });
}

// The walk lives on between calls of Conf_Enum_Section, one for each thread: threads can enumerate
// different files at once, but a new start on the same thread drops its earlier walk.
thread_local nas::conf::SectionWalk t_walk;

}  // namespace

extern "C" {

int Conf_Get_Field(const char *file, const char *section, const char *field, char *buf, int size) {
  return get_into(file, section, field, buf, size, true, 0);
}

int Conf_Get_Field_NoLock(const char *file, const char *section, const char *field, char *buf, int size) {
  return get_into(file, section, field, buf, size, false, 0);
}

// The bias of 1 makes a field that is present but empty return 1 rather than 0.
int Ini_Conf_Get_Field(const char *file, const char *section, const char *field, char *buf, int size) {
  return get_into(file, section, field, buf, size, true, 1);
}

int Conf_Set_Field(const char *file, const char *section, const char *field, const char *value) {
  if (!present(file) || section == nullptr || field == nullptr || value == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] { return nas::conf::set_field(file, section, field, value).code(); });
}

int Ini_Conf_Set_Field(const char *file, const char *section, const char *field, const char *value) {
  return Conf_Set_Field(file, section, field, value);
}

int Conf_Remove_Field(const char *file, const char *section, const char *field) {
  if (!present(file) || section == nullptr || field == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] { return nas::conf::remove_field(file, section, field).code(); });
}

int Ini_Conf_Remove_Field(const char *file, const char *section, const char *field) {
  return Conf_Remove_Field(file, section, field);
}

int Conf_Remove_Section(const char *file, const char *section) {
  if (!present(file) || section == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] { return nas::conf::remove_section(file, section).code(); });
}

int Ini_Conf_Remove_Section(const char *file, const char *section) { return Conf_Remove_Section(file, section); }

// A non-null file starts a walk and gives its first name; null continues this thread's walk, which
// is why an empty path is refused rather than taken as null. The names are read once at the start,
// so later edits to the file do not show. The end returns 1 and clears the walk, and a failed
// start leaves it empty, so null calls after either give 1 again.
int Conf_Enum_Section(const char *file, char *buf, int size) {
  if (buf == nullptr || size < 1 || (file != nullptr && *file == '\0')) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    if (file != nullptr) {
      const nas::Status st = t_walk.start(file);
      if (!st) return st.code();
    }
    auto name = t_walk.next();
    if (!name) return 1;
    nas::frame::copy_to_buffer(*name, buf, size);
    return NAS_OK;
  });
}

// The mode is shared by the whole process and read when a call builds its Options, so a call
// already running keeps the mode it began with.
int Conf_Case_Sensitive(int sensitive) {
  const auto previous =
      nas::conf::set_name_case(sensitive != 0 ? nas::conf::Case::kSensitive : nas::conf::Case::kInsensitive);
  return previous == nas::conf::Case::kSensitive ? 1 : 0;
}

// A successful result is the handle to pass to Ini_Conf_Unlock_File; otherwise it is the error
// code.
int Ini_Conf_Read_Lock_File(const char *file) {
  if (!present(file)) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto handle = nas::frame::hold_lock_handle(nas::frame::host_path(file), nas::frame::LockMode::kShared);
    return handle ? *handle : handle.code();
  });
}

int Ini_Conf_Write_Lock_File(const char *file) {
  if (!present(file)) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto handle = nas::frame::hold_lock_handle(nas::frame::host_path(file), nas::frame::LockMode::kExclusive);
    return handle ? *handle : handle.code();
  });
}

int Ini_Conf_Unlock_File(int handle) {
  return guarded([&] { return nas::frame::drop_lock_handle(handle).code(); });
}

}  // extern "C"
