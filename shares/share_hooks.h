// The add-on packages' hooks on share changes: command lines in
// /etc/config/vpkg_vol.conf, one per package section, run through the shell
// with "#share_name#" standing for the share name as one word. The name is
// the shell's first argument, copied into a variable before the command,
// and the placeholder becomes a quoted reference to that variable, quoted
// for where it stands (the command's own quotes, those of a command
// substitution inside them), so the shell never reads the name as shell
// text and a function or "set --" in the command cannot change it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nas::shares {

// Longest command line a hook may have (its value buffer holds 512 bytes).
inline constexpr std::size_t kMaxHookCommand = 511;

// The hook's command, after the setting of the name's variable from the
// shell's first argument, with every "#share_name#" replaced by a reference
// to that variable, quoted for where it stands; none when the command is
// too long to be taken whole.
std::optional<std::string> hook_command(std::string_view command);

// Runs the `key` hook ("Share_Add_Action", "SHARE_DEL_ACTION") of every
// package section, in file order, output discarded. A hook's failure is
// traced and changes nothing else; a missing file means no hooks.
void run_share_hooks(std::string_view key, std::string_view share);

}  // namespace nas::shares
