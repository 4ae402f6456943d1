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

// The variable that holds the name, set from the shell's first argument
// before the package's command runs: a function of the command, or a
// "set --" in it, gives "$1" another value, never this variable.
constexpr std::string_view kNameSetting = "kelvix_share_name=$1; ";

// What stands for the name there: a reference to that variable. The shell
// expands a reference to a value and never reads the value as shell text,
// so a "$(...)" or a quote in the name can only ever be text.
std::string_view reference_for(Quoting quoting) {
  switch (quoting) {
    case Quoting::kNone:
      return "\"${kelvix_share_name}\"";
    case Quoting::kDouble:
      return "${kelvix_share_name}";
    case Quoting::kSingle:
      return "'\"${kelvix_share_name}\"'";  // close the quotes, the name, open them again
  }
  return {};
}

// A command substitution the scan is in: the quoting around it, what ends
// it (")" or "`"), and the parentheses opened inside it.
struct Substitution {
  Quoting outer;
  char closer;
  int depth;
};

}  // namespace

std::optional<std::string> hook_command(std::string_view command) {
  if (command.size() > kMaxHookCommand) return std::nullopt;
  std::string out(kNameSetting);
  Quoting quoting = Quoting::kNone;
  // A substitution starts a quoting of its own, inside double quotes too:
  // "$(f "x")" holds "x" in quotes of the substitution, not outside them.
  std::vector<Substitution> open;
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
    } else if (c == '$' && pos < command.size() && command[pos] == '(') {
      out.push_back(command[pos++]);
      open.push_back({quoting, ')', 0});
      quoting = Quoting::kNone;
    } else if (c == '`') {
      if (!open.empty() && open.back().closer == '`' && quoting == Quoting::kNone) {
        quoting = open.back().outer;
        open.pop_back();
      } else {
        open.push_back({quoting, '`', 0});
        quoting = Quoting::kNone;
      }
    } else if (c == '"') {
      quoting = quoting == Quoting::kDouble ? Quoting::kNone : Quoting::kDouble;
    } else if (quoting == Quoting::kNone && c == '\'') {
      quoting = Quoting::kSingle;
    } else if (quoting == Quoting::kNone && !open.empty() && open.back().closer == ')') {
      if (c == '(') ++open.back().depth;
      if (c == ')' && open.back().depth-- == 0) {
        quoting = open.back().outer;
        open.pop_back();
      }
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
    // The name is the shell's first argument ("sh" its zeroth), which the
    // command's first words copy into the variable the placeholders name.
    const int status = frame::run_tool(paths::kShell, {"-c", *command, "sh", std::string(share)});
    if (status != 0)
      frame::storage_trace(1, "%s of [%s] for %s: status %d", std::string(key).c_str(), section.c_str(),
                  std::string(share).c_str(), status);
  }
}

}  // namespace nas::shares
