// C interface of the string fields, the field lookup in text files, the
// named file locks and the string comparisons.
#include <kelvix/string_field.h>

#include <climits>
#include <cstring>
#include <string>

#include "frame/appliance_root.h"
#include "frame/buffer.h"
#include "frame/c_api.h"
#include "frame/held_lock.h"
#include "frame/line_lookup.h"
#include "frame/string_field.h"
#include "frame/text_compare.h"

using nas::guarded;

namespace {

// The in-place editors' common frame: checks the text and its capacity,
// edits a copy and writes it back only when it fits.
template <class Edit>
int edit_in_place(char *text, int field_no, char sep, int size, Edit edit) {
  if (text == nullptr || field_no < 1 || sep == '\0' || size < 1) return NAS_ERR_BAD_ARG;
  const std::size_t len = nas::frame::bounded_length(text, static_cast<std::size_t>(size));
  if (len == static_cast<std::size_t>(size)) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    std::string edited(text, len);
    const nas::Status st = edit(edited, static_cast<std::size_t>(field_no));
    if (!st) return st.code();
    if (edited.size() >= static_cast<std::size_t>(size)) return NAS_ERR_BUFFER_TOO_SMALL;
    std::memcpy(text, edited.c_str(), edited.size() + 1);
    return NAS_OK;
  });
}

}  // namespace

extern "C" {

int Get_String_Field(const char *text, int field_no, char sep, char *buf, int size) {
  if (text == nullptr || field_no < 1 || sep == '\0') return NAS_ERR_BAD_ARG;
  const auto field = nas::frame::field_at(text, static_cast<std::size_t>(field_no), sep);
  if (!field) return NAS_ERR_FAIL;
  nas::frame::copy_to_buffer(*field, buf, size);
  return NAS_OK;
}

int Set_String_Field(char *text, int field_no, char sep, const char *value, int size) {
  if (value == nullptr) return NAS_ERR_BAD_ARG;
  return edit_in_place(text, field_no, sep, size, [&](std::string &t, std::size_t n) {
    return nas::frame::set_field(t, n, sep, value);
  });
}

int Insert_String_Field(char *text, int field_no, char sep, const char *value, int size) {
  if (value == nullptr) return NAS_ERR_BAD_ARG;
  return edit_in_place(text, field_no, sep, size, [&](std::string &t, std::size_t n) {
    return nas::frame::insert_field(t, n, sep, value);
  });
}

int Remove_String_Field(char *text, int field_no, char sep) {
  if (text == nullptr) return NAS_ERR_BAD_ARG;
  // Removing never lengthens the text, so its own length bounds the result.
  const std::size_t len = std::strlen(text);
  if (len >= static_cast<std::size_t>(INT_MAX)) return NAS_ERR_BAD_ARG;
  return edit_in_place(text, field_no, sep, static_cast<int>(len + 1), [&](std::string &t, std::size_t n) {
    return nas::frame::remove_field(t, n, sep);
  });
}

int SYS_Get_One_String(const char *file, int field_no, char sep, const char *key, char *buf, int size) {
  if (file == nullptr || file[0] == '\0' || key == nullptr || field_no < 1 || sep == '\0')
    return NAS_ERR_BAD_ARG;
  return guarded([&] {
    auto line = nas::frame::find_line_by_field(nas::frame::host_path(file), static_cast<std::size_t>(field_no),
                                               sep, key);
    if (!line) return line.code();
    if (!line->has_value()) return 0;
    const std::string &text = **line;
    if (text.size() >= static_cast<std::size_t>(INT_MAX)) return NAS_ERR_FAIL;
    nas::frame::copy_to_buffer(text, buf, size);
    return static_cast<int>(text.size() + 1);
  });
}

int NAS_File_Lock(const char *path, int mode) {
  if (path == nullptr || path[0] == '\0') return 0;
  if (mode != NAS_FILE_LOCK_SHARED && mode != NAS_FILE_LOCK_EXCLUSIVE) return 0;
  const nas::frame::LockMode lock_mode =
      mode == NAS_FILE_LOCK_EXCLUSIVE ? nas::frame::LockMode::kExclusive : nas::frame::LockMode::kShared;
  // Any failure, an exception included, reads as "not held".
  return guarded([&] { return nas::frame::hold_lock(nas::frame::host_path(path), lock_mode).is_ok() ? 1 : 0; }, 0);
}

int NAS_File_Unlock(const char *path) {
  if (path == nullptr || path[0] == '\0') return NAS_ERR_BAD_ARG;
  return guarded([&] { return nas::frame::drop_lock(nas::frame::host_path(path)).code(); });
}

int compare_string(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  return nas::frame::compare_bytes(a, b);
}

int compare_case_string(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  return nas::frame::compare_ignoring_case(a, b);
}

}  // extern "C"
