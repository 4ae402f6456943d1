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

std::optional<std::string> hook_command(std::string_view command, std::string_view share) {
  if (command.size() > kMaxHookCommand) return std::nullopt;
  const std::string word = frame::single_quoted(share);
  std::string out;
  for (std::size_t pos = 0;;) {
    const std::size_t hit = command.find(kPlaceholder, pos);
    out.append(command.substr(pos, hit - pos));
    if (hit == std::string_view::npos) break;
    out.append(word);
    pos = hit + kPlaceholder.size();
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
