// Generated smb.conf files of a given shape, for the share tests and the
// benchmarks: `shares` share sections as share creation writes them, each
// with `names_per_list` names in its read list, write list and valid users
// (every fifth name a group).
#pragma once

#include <string>

namespace nas::testing {

struct SmbConfShape {
  int shares = 0;
  int names_per_list = 0;
  // Also the other list spellings Samba reads (unquoted, ", " and blank
  // or ";" separators, quoted names with blanks), an "admin users" and an
  // "invalid users" entry, a [printers] section and a share section
  // without "comment" every 25th share.
  bool varied = false;
};

// "share00042".
std::string generated_share_name(int index);

std::string generate_smb_conf(const SmbConfShape &shape);

}  // namespace nas::testing
