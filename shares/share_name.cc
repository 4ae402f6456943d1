#include "shares/share_name.h"

#include <kelvix_platform/share_services.h>

#include "frame/samba_names.h"
#include "frame/text_compare.h"

namespace nas::shares {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool iequals(std::string_view a, std::string_view b) { return frame::compare_ignoring_case(a, b) == 0; }

bool istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

std::string trim_share_name(std::string_view name) {
  name = trim_blanks(name);
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (is_blank(c) && !out.empty() && is_blank(out.back())) continue;
    out.push_back(c);
  }
  return out;
}

Status check_share_name_legal(std::string_view name) {
  if (name.empty() || name.size() > kMaxShareName) return Status(NAS_ERR_ILLEGAL_NAME);
  if (name == "." || name == "..") return Status(NAS_ERR_ILLEGAL_NAME);
  // The platform test reads up to the terminator: an embedded NUL would hide
  // the rest of the name from it.
  if (name.find('\0') != std::string_view::npos) return Status(NAS_ERR_ILLEGAL_NAME);
  const std::string copy(name);
  if (Is_Legal_String(copy.c_str()) != 1) return Status(NAS_ERR_ILLEGAL_NAME);
  return Status::ok();
}

bool same_share_name(std::string_view a, std::string_view b) {
  return frame::same_share_section(trim_blanks(a), trim_blanks(b));
}

bool is_reserved_share(std::string_view name) {
  if (istarts_with(name, "Network Recycle Bin ")) return true;
  while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
  return istarts_with(name, "USBDisk") || istarts_with(name, "eSATADisk");
}

bool is_refused_share_name(std::string_view name) {
  // [global] holds the server's own settings: share keys written there would
  // become every share's defaults.
  return frame::is_global_section(name) || frame::is_printers_section(name) || iequals(name, "print$") ||
         iequals(name, "printer$");
}

}  // namespace nas::shares
