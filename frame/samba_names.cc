#include "frame/samba_names.h"

#include "frame/text_compare.h"

namespace nas::frame {

bool same_samba_name(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && is_samba_space(a[i])) ++i;
    while (j < b.size() && is_samba_space(b[j])) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (ascii_lower(a[i++]) != ascii_lower(b[j++])) return false;
  }
}

bool same_share_section(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (ascii_lower(a[i]) != ascii_lower(b[j])) return false;
    const bool run = is_samba_space(a[i]);
    ++i;
    ++j;
    if (run) {
      while (i < a.size() && is_samba_space(a[i])) ++i;
      while (j < b.size() && is_samba_space(b[j])) ++j;
    }
  }
  return i == a.size() && j == b.size();
}

std::string share_section_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (char c : name) {
    if (is_samba_space(c) && !key.empty() && is_samba_space(key.back())) continue;
    key.push_back(ascii_lower(c));
  }
  return key;
}

bool is_global_section(std::string_view name) {
  return same_samba_name(name, "global") || same_samba_name(name, "globals");
}

bool is_printers_section(std::string_view name) { return same_samba_name(name, "printers"); }

}  // namespace nas::frame
