#include "userdb/gecos.h"

namespace nas::userdb {

std::string gecos_item(std::string_view comment, GecosItem item) {
  if (item != GecosItem::kFullName) return {};
  const std::string_view name = comment.substr(0, comment.find(','));
  if (name == "pdc" || name == "both") return {};
  return std::string(name);
}

}  // namespace nas::userdb
