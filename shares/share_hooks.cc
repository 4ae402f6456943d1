#include "shares/share_hooks.h"

#include <vector>

#include "frame/conf_file.h"
#include "frame/ini.h"
#include "frame/paths.h"
#include "frame/runner.h"
#include "frame/storage_trace.h"

namespace nas::shares {

namespace {

constexpr std::string_view kPlaceholder = "#share_name#";

// Where the placeholder stands in the command: a package may have put it in
// quotes of its own.
enum class Quoting { kNone, kSingle, kDouble };

// What stands for the name there: a reference to the shell's first
// argument, which holds it. The shell expands a reference to a value and
// never reads the value as shell text, so a "$(...)" or a quote in the name
// can only ever be text, even inside quotes this scan misjudges.
std::string_view reference_for(Quoting quoting) {
  switch (quoting) {
    case Quoting::kNone:
      return "\"$1\"";
    case Quoting::kDouble:
      return "$1";
    case Quoting::kSingle:
      return "'\"$1\"'";  // close the quotes, the argument, open them again
  }
  return {};
}

}  // namespace

std::optional<std::string> hook_command(std::string_view command) {
  if (command.size() > kMaxHookCommand) return std::nullopt;
  std::string out;
  Quoting quoting = Quoting::kNone;
  for (std::size_t pos = 0; pos < command.size();) {
    if (command.substr(pos).starts_with(kPlaceholder)) {
      out.append(reference_for(quoting));
      pos += kPlaceholder.size();
      continue;
    }
    const char c = command[pos];
    out.push_back(c);
    ++pos;
    if (quoting == Quoting::kSingle) {
      if (c == '\'') quoting = Quoting::kNone;
    } else if (c == '\\') {
      // The next character is taken as it is (in double quotes as well,
      // for the ones that matter there).
      if (pos < command.size()) out.push_back(command[pos++]);
    } else if (c == '"') {
      quoting = quoting == Quoting::kDouble ? Quoting::kNone : Quoting::kDouble;
    } else if (c == '\'' && quoting == Quoting::kNone) {
      quoting = Quoting::kSingle;
    }
  }
  return out;
}

void run_share_hooks(std::string_view key, std::string_view share) {
  auto text = conf::read_text(paths::kVpkgVolConf, {.names = conf::Case::kSensitive});
  if (!text) return;
  for (const std::string &section : conf::section_names(*text, conf::Case::kSensitive)) {
    const auto value = conf::find_value(*text, section, key, conf::Case::kSensitive);
    if (!value || value->empty()) continue;
    const auto command = hook_command(*value);
    if (!command) {
      frame::storage_trace(1, "%s of [%s] is longer than %zu bytes: not run", std::string(key).c_str(), section.c_str(),
                  kMaxHookCommand);
      continue;
    }
    // The name is the shell's first argument ("sh" its zeroth).
    const int status = frame::run_tool(paths::kShell, {"-c", *command, "sh", std::string(share)});
    if (status != 0)
      frame::storage_trace(1, "%s of [%s] for %s: status %d", std::string(key).c_str(), section.c_str(),
                  std::string(share).c_str(), status);
  }
}

}  // namespace nas::shares
