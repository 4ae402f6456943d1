#include "frame/samba_names.h"

namespace nas::frame {

namespace {

constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool same_samba_name(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && is_space(a[i])) ++i;
    while (j < b.size() && is_space(b[j])) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (lower(a[i++]) != lower(b[j++])) return false;
  }
}

bool is_global_section(std::string_view name) {
  return same_samba_name(name, "global") || same_samba_name(name, "globals");
}

bool is_printers_section(std::string_view name) { return same_samba_name(name, "printers"); }

}  // namespace nas::frame
