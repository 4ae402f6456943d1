// conf get|set|remove|sections: fields and sections of an INI file (an
// absolute logical path, resolved under the root) through the
// configuration-file service.
#include <kelvix/conf.h>
#include <kelvix/result.h>

#include <climits>
#include <cstddef>
#include <string>

#include "tools/kelvix-nas/cli.h"
#include "tools/kelvix-nas/fill_grown.h"

namespace nas::cli {

namespace {

// The library takes a relative file name from the working folder, outside
// the appliance root that --root names: the CLI takes logical paths only.
bool logical_file(const Invocation &in) { return !in.args[0].empty() && in.args[0].front() == '/'; }

// NAS_ERR_BUFFER_TOO_SMALL when another writer lengthens the value on
// every read.
int cmd_get(const Invocation &in, Json &reply) {
  if (!logical_file(in)) return NAS_ERR_BAD_ARG;
  const char *file = in.args[0].c_str();
  const char *section = in.args[1].c_str();
  const char *key = in.args[2].c_str();
  const int length = Conf_Get_Field(file, section, key, nullptr, 0);
  if (length < 0) return length;
  std::string value;
  int got = 0;
  const int rc = fill_grown(length + 1, [&](int size) {
    value.assign(static_cast<std::size_t>(size), '\0');
    got = Conf_Get_Field(file, section, key, value.data(), size);
    return got < 0 ? got : got + 1;
  });
  if (rc != NAS_OK) return rc;
  value.resize(static_cast<std::size_t>(got));
  reply.set("value", std::move(value));
  return NAS_OK;
}

int cmd_set(const Invocation &in, Json &) {
  if (!logical_file(in)) return NAS_ERR_BAD_ARG;
  return Conf_Set_Field(in.args[0].c_str(), in.args[1].c_str(), in.args[2].c_str(), in.args[3].c_str());
}

int cmd_remove(const Invocation &in, Json &) {
  if (!logical_file(in)) return NAS_ERR_BAD_ARG;
  if (in.args.size() == 3) return Conf_Remove_Field(in.args[0].c_str(), in.args[1].c_str(), in.args[2].c_str());
  return Conf_Remove_Section(in.args[0].c_str(), in.args[1].c_str());
}

// The walk cuts a name to the buffer and does not say so: a name that
// fills the buffer may have been cut, and the walk is made again with a
// buffer twice as large until none does (a file's names are no longer
// than the file).
int cmd_sections(const Invocation &in, Json &reply) {
  if (!logical_file(in)) return NAS_ERR_BAD_ARG;
  for (std::size_t size = 4096;; size *= 2) {
    Json names = Json::array();
    std::string name(size, '\0');
    bool filled = false;
    int rc = Conf_Enum_Section(in.args[0].c_str(), name.data(), static_cast<int>(size));
    for (; rc == 0 && !filled; rc = Conf_Enum_Section(nullptr, name.data(), static_cast<int>(size))) {
      const std::size_t length = name.find('\0');
      filled = length == size - 1;
      names.push(name.substr(0, length));
    }
    if (rc < 0) return rc;
    if (filled) {
      // A walk begun with the file name starts from the first section.
      if (size > static_cast<std::size_t>(INT_MAX) / 2) return NAS_ERR_NO_MEMORY;
      continue;
    }
    reply.set("sections", std::move(names));
    return NAS_OK;
  }
}

constexpr Command kCommands[] = {
    {"conf get", "FILE SECTION KEY", cmd_get, 3, 3},
    {"conf set", "FILE SECTION KEY VALUE", cmd_set, 4, 4},
    {"conf remove", "FILE SECTION [KEY]", cmd_remove, 2, 3},
    {"conf sections", "FILE", cmd_sections, 1, 1},
};

}  // namespace

std::span<const Command> conf_commands() { return kCommands; }

}  // namespace nas::cli
