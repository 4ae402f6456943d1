#include "frame/appliance_root.h"

#include <cstdlib>

namespace nas::frame {

std::string appliance_root() {
  const char *env = ::secure_getenv("KELVIX_NAS_ROOT");
  std::string root = env ? env : "";
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

bool root_is_system() { return appliance_root().empty(); }

std::string host_path(std::string_view logical) {
  if (logical.empty() || logical.front() != '/') return std::string(logical);
  std::string out = appliance_root();
  out.append(logical);
  return out;
}

std::string logical_path(std::string_view host) {
  const std::string root = appliance_root();
  if (root.empty()) return std::string(host);
  if (host.size() >= root.size() && host.compare(0, root.size(), root) == 0 &&
      (host.size() == root.size() || host[root.size()] == '/')) {
    std::string_view rest = host.substr(root.size());
    return rest.empty() ? std::string("/") : std::string(rest);
  }
  return std::string(host);
}

}  // namespace nas::frame
