#include <kelvix/result.h>

#include <iterator>
#include <string>

#include "tools/kelvix-nas/cli.h"

namespace nas::cli {

namespace {

struct Name {
  int code;
  const char *name;
};

#define KELVIX_NAME(c) {c, #c}
constexpr Name kNames[] = {
    KELVIX_NAME(NAS_OK),
    KELVIX_NAME(NAS_ERR_FAIL),
    KELVIX_NAME(NAS_ERR_BAD_ARG),
    KELVIX_NAME(NAS_ERR_OPEN),
    KELVIX_NAME(NAS_ERR_READ),
    KELVIX_NAME(NAS_ERR_NOT_EXIST),
    KELVIX_NAME(NAS_ERR_EXEC),
    KELVIX_NAME(NAS_ERR_EXISTS),
    KELVIX_NAME(NAS_ERR_BUFFER_TOO_SMALL),
    KELVIX_NAME(NAS_ERR_NO_MEMORY),
    KELVIX_NAME(NAS_ERR_INVALID),
    KELVIX_NAME(NAS_ERR_NO_USER),
    KELVIX_NAME(NAS_ERR_RESERVED_USER),
    KELVIX_NAME(NAS_ERR_RESERVED_GROUP),
    KELVIX_NAME(NAS_ERR_NO_ID),
    KELVIX_NAME(NAS_ERR_WRONG_PASSWORD),
    KELVIX_NAME(NAS_ERR_DB),
    KELVIX_NAME(NAS_ERR_NO_SHADOW),
    KELVIX_NAME(NAS_ERR_DB_INSERT),
    KELVIX_NAME(NAS_ERR_ILLEGAL_NAME),
    KELVIX_NAME(NAS_ERR_EMPTY_NAME),
    KELVIX_NAME(NAS_ERR_DOMAIN_ACCOUNT),
    KELVIX_NAME(NAS_ERR_DB_DELETE),
    KELVIX_NAME(NAS_ERR_DB_UPDATE),
    KELVIX_NAME(NAS_ERR_TOO_MANY_USERS),
    KELVIX_NAME(NAS_ERR_NOT_LOCAL_USER),
    KELVIX_NAME(NAS_ERR_NOT_LOCAL_GROUP),
    KELVIX_NAME(NAS_ERR_OUT_OF_RANGE),
    KELVIX_NAME(NAS_ERR_PASSWORD_EXPIRED),
    KELVIX_NAME(NAS_ERR_ACCOUNT_EXPIRED),
};
#undef KELVIX_NAME

}  // namespace

std::string result_name(int code, std::span<const CodeMeaning> meanings) {
  std::string text = "result (" + std::to_string(code) + ")";
  for (const Name &n : kNames)
    if (n.code == code) text = std::string(n.name) + " (" + std::to_string(code) + ")";
  for (const CodeMeaning &m : meanings)
    if (m.code == code) return text + ", here: " + m.meaning;
  return text;
}

}  // namespace nas::cli
