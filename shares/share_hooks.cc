#include "shares/share_hooks.h"

#include <vector>

#include "frame/conf_file.h"
#include "frame/ini.h"
#include "frame/paths.h"
#include "frame/quoting.h"
#include "frame/runner.h"
#include "frame/storage_trace.h"

namespace nas::shares {

namespace {

constexpr std::string_view kPlaceholder = "#share_name#";

}  // namespace

namespace {

// The share name as the shell must see it where the placeholder stands: a
// package may have put the placeholder in quotes of its own, and a
// single-quoted word inside double quotes would leave "$(...)" and "`...`"
// of the name to the shell.
enum class Quoting { kNone, kSingle, kDouble };

std::string name_for(Quoting quoting, std::string_view share) {
  switch (quoting) {
    case Quoting::kNone:
      return frame::single_quoted(share);
    case Quoting::kSingle: {
      // Close the quotes, an escaped quote, open them again.
      std::string out;
      for (char c : share) {
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
      }
      return out;
    }
    case Quoting::kDouble: {
      std::string out(share.size() * 2 + 1, '\0');
      out.resize(static_cast<std::size_t>(frame::escape_for_double_quotes(share, out.data())));
      return out;
    }
  }
  return {};
}

}  // namespace

std::optional<std::string> hook_command(std::string_view command, std::string_view share) {
  if (command.size() > kMaxHookCommand) return std::nullopt;
  std::string out;
  Quoting quoting = Quoting::kNone;
  for (std::size_t pos = 0; pos < command.size();) {
    if (command.substr(pos).starts_with(kPlaceholder)) {
      out.append(name_for(quoting, share));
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
    const auto command = hook_command(*value, share);
    if (!command) {
      frame::storage_trace(1, "%s of [%s] is longer than %zu bytes: not run", std::string(key).c_str(), section.c_str(),
                  kMaxHookCommand);
      continue;
    }
    const int status = frame::run_tool(paths::kShell, {"-c", *command});
    if (status != 0)
      frame::storage_trace(1, "%s of [%s] for %s: status %d", std::string(key).c_str(), section.c_str(),
                  std::string(share).c_str(), status);
  }
}

}  // namespace nas::shares
