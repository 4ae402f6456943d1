// The add-on packages' hooks on share changes: command lines in
// /etc/config/vpkg_vol.conf, one per package section, run through the shell
// with "#share_name#" standing for the share name as one word. The name is
// the shell's first argument and the placeholder becomes a quoted reference
// to it ("$1", or what gives the same inside the command's own quotes), so
// the shell never reads the name as shell text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nas::shares {

// Longest command line a hook may have (its value buffer holds 512 bytes).
inline constexpr std::size_t kMaxHookCommand = 511;

// The hook's command with every "#share_name#" replaced by a reference to
// the shell's first argument, quoted for where it stands; none when the
// command is too long to be taken whole.
std::optional<std::string> hook_command(std::string_view command);

// Runs the `key` hook ("Share_Add_Action", "SHARE_DEL_ACTION") of every
// package section, in file order, output discarded. A hook's failure is
// traced and changes nothing else; a missing file means no hooks.
void run_share_hooks(std::string_view key, std::string_view share);

}  // namespace nas::shares
