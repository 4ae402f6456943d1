// The add-on packages' hooks on share changes: command lines in
// /etc/config/vpkg_vol.conf, one per package section, run through the shell
// with "#share_name#" replaced by the share name as one word the shell does
// not interpret: single-quoted where the placeholder stands unquoted,
// escaped for the quotes the command put around it otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nas::shares {

// Longest command line a hook may have (its value buffer holds 512 bytes).
inline constexpr std::size_t kMaxHookCommand = 511;

// The hook's command with every "#share_name#" replaced by the quoted
// share name; none when the command is too long to be taken whole.
std::optional<std::string> hook_command(std::string_view command, std::string_view share);

// Runs the `key` hook ("Share_Add_Action", "SHARE_DEL_ACTION") of every
// package section, in file order, output discarded. A hook's failure is
// traced and changes nothing else; a missing file means no hooks.
void run_share_hooks(std::string_view key, std::string_view share);

}  // namespace nas::shares
