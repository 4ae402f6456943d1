// Editing the user lists of share records. These are the operations the
// access-rights code builds on; the writer turns the lists back into the
// list grammar of smb.conf.
#pragma once

#include <kelvix/share_record.h>

#include <span>
#include <string>
#include <string_view>

#include "frame/status.h"

namespace nas::shares {

// Longest entry that add_user_to_list_tail stores.
inline constexpr std::size_t kAddedEntryMax = 261;

// `name` without its double quotes.
std::string without_quotes(std::string_view name);

// The text of a node, up to its terminator.
std::string_view entry_text(const SMB_USER_NODE &node);

// Removes every entry equal to `name` (exact) and returns the new head.
SMB_USER_NODE *remove_every_entry(SMB_USER_NODE *list, std::string_view name);

// Removes the first entry equal to `name` without its quotes, ignoring
// case. 0 when one was removed, -1 when the list is empty or holds none.
int remove_list_entry(SMB_USER_NODE **list, std::string_view name);

// Appends `name` without its quotes (cut to 261 characters) unless an
// equal entry, ignoring case, is already there. An entry must survive the
// list grammar: NAS_ERR_EMPTY_NAME when nothing is left of it,
// NAS_ERR_ILLEGAL_NAME when it holds a comma, CR, LF or NUL. On allocation
// failure prints "add_user_to_list_tail: Error on mem alloc" on standard
// error and returns NAS_ERR_NO_MEMORY. The list is unchanged on failure.
Status add_user_to_list_tail(SMB_USER_NODE **list, std::string_view name);

// Releases every node and empties the list.
void free_user_list(SMB_USER_NODE **list);

// Keeps only the entries whose text contains one of `words`.
void keep_entries_containing(SMB_USER_NODE **list, std::span<const std::string_view> words);

// Appends the list in the writer's grammar: "user" or @"group", joined by
// ","; empty entries are left out; a blank that follows another blank in an
// entry comes after "" ("a "" b"), as Samba would read the run as one
// byte. NAS_ERR_INVALID, `out` then unchanged, when an entry holds a CR, LF
// or double quote, which would change the line's meaning for Samba.
// `replaced` is the list value of the line the list takes the place of
// (empty for none): an entry that fills its node is the first bytes of a
// longer entry of that line, all the reader could keep, and that line's
// entry is written whole in its place, so that a rewrite never turns a
// long name into another one.
Status append_list_value(std::string &out, const SMB_USER_NODE *list, std::string_view replaced = {});

}  // namespace nas::shares
