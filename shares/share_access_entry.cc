/*
 * Turns access entries such as "anna(w)" into edits of a share's user lists. The text is first
 * split into a name and a letter, the letter is then looked up in a constant table, and the row
 * found says which lists lose the name and which gain it. The edits go through the caller's
 * ListEditor, and no state is kept here between calls.
 */
#include "shares/share_access_entry.h"

#include <array>

#include "frame/text_compare.h"

namespace nas::shares {

namespace {

using L = ShareList;

// Granting write also takes the name off the read and invalid lists, so an earlier, conflicting
// right does not stay beside the new one.
constexpr std::array<L, 2> kWriteRemoves{L::kReadList, L::kInvalidUsers};
constexpr std::array<L, 2> kWriteAdds{L::kWriteList, L::kValidUsers};
constexpr std::array<L, 2> kReadRemoves{L::kWriteList, L::kInvalidUsers};
constexpr std::array<L, 2> kReadAdds{L::kReadList, L::kValidUsers};
constexpr std::array<L, 3> kDenyRemoves{L::kValidUsers, L::kWriteList, L::kReadList};
constexpr std::array<L, 1> kDenyAdds{L::kInvalidUsers};
// Clears the name from these four lists and adds it to none; the admin lists are not touched.
constexpr std::array<L, 4> kNoneRemoves{L::kReadList, L::kWriteList, L::kValidUsers, L::kInvalidUsers};
constexpr std::array<L, 1> kAdminAdds{L::kAdminUsers};
constexpr std::array<L, 1> kAdminOnlyAdds{L::kAdminOnly};
constexpr std::array<L, 1> kDropAdminRemoves{L::kAdminUsers};

// The first three are the letters every form knows.
const LetterEffect kLetters[] = {
    {'w', kWriteRemoves, kWriteAdds},
    {'r', kReadRemoves, kReadAdds},
    {'i', kDenyRemoves, kDenyAdds},
    {'e', kNoneRemoves, {}},
    {'u', {}, kAdminAdds},
    {'o', {}, kAdminOnlyAdds},
    {'d', kDropAdminRemoves, {}},
};
// Tied to the row order above: a row inserted among the first three would change which letters the
// basic form accepts.
constexpr std::size_t kBasicLetters = 3;

}  // namespace

std::string_view share_list_key(ShareList list) {
  const ListKey *key = list_key(list);
  return key != nullptr ? key->key : std::string_view();
}

std::optional<AccessEntry> parse_access_entry(std::string_view text) {
  const std::size_t open = text.rfind('(');
  const std::size_t close = text.rfind(')');
  // Exactly one character must stand between the last brackets: "bob(w)" has them at 3 and 5,
  // while "bob()" fails.
  if (open == std::string_view::npos || close == std::string_view::npos || close != open + 2) return std::nullopt;
  const std::string_view name = text.substr(0, open);
  // A longer name cut to an entry's size would be the name of another
  // account, which the grant would then reach.
  if (name.empty() || name.size() > kMaxEntryName) return std::nullopt;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == ',') return std::nullopt;
  }
  // The letter is not checked here; an unknown one is refused only by apply_access_entry.
  return AccessEntry{std::string(name), frame::ascii_lower(text[open + 1])};
}

const LetterEffect *letter_effect(char letter, bool extended) {
  const char lower = frame::ascii_lower(letter);
  const std::size_t known = extended ? std::size(kLetters) : kBasicLetters;
  for (std::size_t i = 0; i < known; ++i)
    if (kLetters[i].letter == lower) return &kLetters[i];
  return nullptr;
}

bool apply_access_entry(const AccessEntry &entry, bool extended, ListEditor &lists) {
  const LetterEffect *effect = letter_effect(entry.letter, extended);
  // Refused before the first edit, so the lists stay unchanged.
  if (effect == nullptr) return false;
  for (ShareList list : effect->removed_from) lists.remove(list, entry.name);
  for (ShareList list : effect->added_to) lists.add(list, entry.name);
  return true;
}

}  // namespace nas::shares
