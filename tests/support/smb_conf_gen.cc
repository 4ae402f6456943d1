/*
 * Builds smb.conf text purely from the shape and the indexes, with no randomness, so equal shapes
 * give identical text. Each share section takes its three name lists from list_value, which picks
 * the names through list_name and joins them in the style chosen for that share.
 */
#include "tests/support/smb_conf_gen.h"

#include <cstdio>

namespace nas::testing {

namespace {

std::string numbered(const char *format, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, n);
  return buf;
}

// Positions 4, 9, 14 and so on are groups.
bool is_group(int k) { return k % 5 == 4; }

// Name k of one of the share's lists; `spaced` gives names with blanks.
std::string list_name(int share, int list, int k, bool spaced) {
  // Share 2, list 1, position 4 gives 14 + 13 + 4 = 31, hence "@group00031". The modulo keeps the
  // number within five digits, and names within one list stay distinct up to 100000 entries.
  const int n = (share * 7 + list * 13 + k) % 100000;
  if (spaced) return numbered(is_group(k) ? "@Domain Group %d" : "Domain User %d", n);
  return numbered(is_group(k) ? "@group%05d" : "user%05d", n);
}

std::string list_value(int share, int list, int names, int style) {
  std::string v;
  for (int k = 0; k < names; ++k) {
    const std::string name = list_name(share, list, k, style == 3);
    switch (style) {
      case 1:  // unquoted, ", "
        if (k > 0) v += ", ";
        v += name;
        break;
      case 2:  // unquoted, blanks and semicolons
        // A semicolon precedes names 3, 6, 9 and so on; a blank and a tab precede the others.
        if (k > 0) v += (k % 3 == 0) ? ";" : " \t";
        v += name;
        break;
      default:  // the writer's own grammar (style 3: names with blanks)
        if (k > 0) v += ',';
        // The @ stays outside the quotes: "@group00004" becomes @"group00004".
        if (name.front() == '@') {
          v += "@\"" + name.substr(1) + "\"";
        } else {
          v += "\"" + name + "\"";
        }
        break;
    }
  }
  return v;
}

}  // namespace

std::string generated_share_name(int index) { return numbered("share%05d", index); }

std::string generate_smb_conf(const SmbConfShape &shape) {
  std::string out =
      "[global]\n"
      "workgroup = WORKGROUP\n"
      "server string = Kelvix NAS\n"
      "security = user\n"
      "map to guest = Bad User\n\n";
  if (shape.varied) out += "[printers]\ncomment = All Printers\npath = /tmp\nprintable = yes\nread list = \"alice\"\n\n";
  for (int i = 0; i < shape.shares; ++i) {
    const std::string name = generated_share_name(i);
    const std::string path = "/share/CACHEDEV1_DATA/" + name;
    // Varied files cycle through styles 0 to 3 by share index, so at least four shares are needed
    // to see every spelling; otherwise each share uses style 0.
    const int style = shape.varied ? i % 4 : 0;
    out += "[" + name + "]\n";
    // In a varied file, shares 24, 49, 74 and so on get no comment line.
    if (!shape.varied || i % 25 != 24) out += "comment = Share " + std::to_string(i) + "\n";
    out += "path = " + path + "\n";
    out +=
        "browsable = yes\n"
        "oplocks = yes\n"
        "ftp write only = no\n"
        "recycle bin = yes\n"
        "recycle bin administrators only = no\n"
        "vbox = no\n"
        "public = yes\n";
    // The key is written for every share, with an empty value unless the file is varied and the
    // index is a multiple of 3.
    out += "invalid users = " + std::string(shape.varied && i % 3 == 0 ? "\"intruder\"" : "") + "\n";
    out += "read list = " + list_value(i, 0, shape.names_per_list, style) + "\n";
    out += "write list = " + list_value(i, 1, shape.names_per_list, style) + "\n";
    out += "valid users = " + list_value(i, 2, shape.names_per_list, style) + "\n";
    if (shape.varied) out += "admin users = admin\n";
    out += "inherit permissions = yes\n";
    out += "shadow:snapdir = /share/CACHEDEV1_DATA/_.share/" + name + "/.snapshot\n";
    out += "shadow:basedir = " + path + "\n";
    out +=
        "shadow:sort = desc\n"
        "shadow:format = @GMT-%Y.%m.%d-%H:%M:%S\n"
        "strict allocate = yes\n"
        "streams_depot:check_valid = yes\n"
        "mangled names = yes\n\n";
  }
  return out;
}

}  // namespace nas::testing
