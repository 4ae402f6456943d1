// The appliance root: the one seam between the library and the machine.
//
// Every absolute path the library knows is a logical appliance path (see
// paths.h). The host path is the root followed by the logical path. The root
// comes from KELVIX_NAS_ROOT (read with secure_getenv, so set-id programs
// ignore it); unset, empty or "/" means the machine itself. It is read on
// every call, so a process may change it between calls.
#pragma once

#include <string>
#include <string_view>

namespace nas::frame {

// The root without a trailing slash; "" for the machine's own root.
std::string appliance_root();

// True when the root is the machine's own "/" (system databases apply).
bool root_is_system();

// root + logical for an absolute path; a relative path is returned as given.
std::string host_path(std::string_view logical);

// The logical path of a host path under the root; a path outside the root
// is returned unchanged.
std::string logical_path(std::string_view host);

}  // namespace nas::frame
