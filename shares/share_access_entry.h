// Access entries ("alice(w)", "@staff(r)") and what each access letter does
// to the user lists of a share section.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shares/smb_conf_syntax.h"

namespace nas::shares {

// The user lists of a share section that access letters edit: the record
// fields of the six lists (kInvalidUsers ... kAdminOnly).
using ShareList = Field;

// The smb.conf key of a list ("invalid users", ...).
std::string_view share_list_key(ShareList list);

struct AccessEntry {
  std::string name;  // user, or "@group"
  char letter;       // lower case
};

// Splits "name(L)": the name is the text before the last "(", the letter
// the text between the last "(" and the last ")". Empty when either
// parenthesis is missing, when they hold anything but one character, or
// when the name is empty, longer than kMaxEntryName characters, or holds a
// control character or a comma (it could not stand as one list entry).
inline constexpr std::size_t kMaxEntryName = 261;
std::optional<AccessEntry> parse_access_entry(std::string_view text);

struct LetterEffect {
  char letter;
  std::span<const ShareList> removed_from;  // first entry equal without case
  std::span<const ShareList> added_to;      // appended when absent
};

// The effect of a letter, or null for a letter nobody knows. `extended`
// selects the full table ("w", "r", "i", "e", "u", "o", "d"); without it
// only "w", "r" and "i" are known.
const LetterEffect *letter_effect(char letter, bool extended);

// The list edits an entry applies to.
class ListEditor {
 public:
  virtual ~ListEditor() = default;
  virtual void remove(ShareList list, const std::string &name) = 0;
  virtual void add(ShareList list, const std::string &name) = 0;
};

// Applies `entry` by its letter's effect. False (nothing changed) for an
// unknown letter.
bool apply_access_entry(const AccessEntry &entry, bool extended, ListEditor &lists);

}  // namespace nas::shares
