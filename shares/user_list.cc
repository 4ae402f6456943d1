#include "shares/user_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "frame/buffer.h"
#include "frame/samba_names.h"
#include "shares/share_memory.h"
#include "shares/share_name.h"
#include "shares/smb_conf_syntax.h"
#include "shares/word_scan.h"

namespace nas::shares {

namespace {

// The characters that end an entry's text (NUL) or may not be written in
// it (a CR or LF would end the line, a double quote the quoted entry), and
// the blanks, which the writer looks at one by one.
using EntryStops = StopSet<'\0', '\r', '\n', '"', ' ', '\t', '\v', '\f'>;

bool is_forbidden(char c) { return c == '\0' || c == '\r' || c == '\n' || c == '"'; }

constexpr std::size_t kNodeName = sizeof(SMB_USER_NODE::name);

// The entries of a replaced list line that did not fit in a node, in line
// order, each given out once: the k-th node cut from a text gets the k-th
// entry of that line that begins with it. Read only when a full node asks.
class CutEntries {
 public:
  explicit CutEntries(std::string_view value) : value_(value) {}

  std::optional<std::string> take(std::string_view prefix) {
    if (!loaded_) load();
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      if (entries_[k] && entries_[k]->starts_with(prefix)) {
        std::optional<std::string> whole = std::move(entries_[k]);
        entries_[k].reset();
        return whole;
      }
    }
    return std::nullopt;
  }

 private:
  void load() {
    loaded_ = true;
    std::string_view rest = value_;
    std::string entry(rest.size() + 1, '\0');  // no entry is longer than the value
    for (std::ptrdiff_t n; (n = next_list_entry(rest, entry.data(), entry.size())) >= 0;)
      if (static_cast<std::size_t>(n) >= kNodeName)
        entries_.emplace_back(std::string(entry.data(), static_cast<std::size_t>(n)));
  }

  std::string_view value_;
  bool loaded_ = false;
  std::vector<std::optional<std::string>> entries_;
};

// One entry of any length in the writer's grammar, as append_list_value
// writes a node's.
Status append_whole_entry(std::string &out, std::string_view text, bool first) {
  if (!first) out.push_back(',');
  std::size_t i = 0;
  if (text.front() == '@') {
    out.push_back('@');
    i = 1;
  }
  out.push_back('"');
  for (const std::size_t begin = i; i < text.size(); ++i) {
    const char c = text[i];
    if (is_forbidden(c)) return Status(NAS_ERR_INVALID);
    if (frame::is_samba_space(c) && i > begin && frame::is_samba_space(text[i - 1])) out.append("\"\"");
    out.push_back(c);
  }
  out.push_back('"');
  return Status::ok();
}

}  // namespace

std::string without_quotes(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name)
    if (c != '"') out.push_back(c);
  return out;
}

std::string_view entry_text(const SMB_USER_NODE &node) {
  return {node.name, frame::bounded_length(node.name, sizeof node.name)};
}

SMB_USER_NODE *remove_every_entry(SMB_USER_NODE *list, std::string_view name) {
  SMB_USER_NODE **link = &list;
  while (*link != nullptr) {
    SMB_USER_NODE *node = *link;
    if (entry_text(*node) == name) {
      *link = node->next;
      release_node(node);
    } else {
      link = &node->next;
    }
  }
  return list;
}

int remove_list_entry(SMB_USER_NODE **list, std::string_view name) {
  const std::string wanted = without_quotes(name);
  for (SMB_USER_NODE **link = list; *link != nullptr; link = &(*link)->next) {
    SMB_USER_NODE *node = *link;
    if (iequals(entry_text(*node), wanted)) {
      *link = node->next;
      release_node(node);
      return 0;
    }
  }
  return -1;
}

Status add_user_to_list_tail(SMB_USER_NODE **list, std::string_view name) {
  std::string entry = without_quotes(name);
  if (entry.size() > kAddedEntryMax) entry.resize(kAddedEntryMax);
  if (entry.empty()) return Status(NAS_ERR_EMPTY_NAME);
  if (entry.find_first_of(std::string_view(",\r\n\0", 4)) != std::string::npos)
    return Status(NAS_ERR_ILLEGAL_NAME);
  SMB_USER_NODE **link = list;
  for (; *link != nullptr; link = &(*link)->next)
    if (iequals(entry_text(**link), entry)) return Status::ok();
  SMB_USER_NODE *node = new_heap_node();
  if (node == nullptr) {
    std::fprintf(stderr, "%s: Error on mem alloc\n", "add_user_to_list_tail");
    return Status(NAS_ERR_NO_MEMORY);
  }
  std::memcpy(node->name, entry.data(), entry.size());
  *link = node;
  return Status::ok();
}

void free_user_list(SMB_USER_NODE **list) {
  release_list(*list);
  *list = nullptr;
}

void keep_entries_containing(SMB_USER_NODE **list, std::span<const std::string_view> words) {
  SMB_USER_NODE **link = list;
  while (*link != nullptr) {
    SMB_USER_NODE *node = *link;
    const std::string_view text = entry_text(*node);
    bool keep = false;
    for (std::string_view w : words) keep = keep || text.find(w) != std::string_view::npos;
    if (keep) {
      link = &node->next;
    } else {
      *link = node->next;
      release_node(node);
    }
  }
}

Status append_list_value(std::string &out, const SMB_USER_NODE *list, std::string_view replaced) {
  const std::size_t start = out.size();
  CutEntries cut(replaced);
  // Entries are copied through a local buffer in one pass each, eight
  // bytes at a time: a list may hold thousands of short entries, and a
  // string operation per piece would cost more than the copying. A word is
  // stored whole only where the name has eight bytes left, so no store
  // reaches past an entry's widest form ,@"..." with "" between every two
  // blanks.
  constexpr std::size_t kName = kNodeName;
  constexpr std::size_t kMostPerEntry = 3 * kName + 4;
  char buf[16384];
  std::size_t used = 0;
  bool first = true;
  for (const SMB_USER_NODE *node = list; node != nullptr; node = node->next) {
    // The reader lays a list's nodes out one after the other: fetching
    // the nodes a few places ahead turns the walk from one cache miss per
    // link into a stream. (A prefetch of any address is harmless.)
    const auto ahead = reinterpret_cast<std::uintptr_t>(node) + 4 * sizeof(SMB_USER_NODE);
    __builtin_prefetch(reinterpret_cast<const void *>(ahead));
    __builtin_prefetch(reinterpret_cast<const void *>(ahead + offsetof(SMB_USER_NODE, next)));

    const char *text = node->name;
    if (text[0] == '\0') continue;  // an empty entry is left out
    if (used + kMostPerEntry > sizeof buf) {
      out.append(buf, used);
      used = 0;
    }
    char *d = buf + used;
    std::size_t w = 0;
    if (!first) d[w++] = ',';
    std::size_t i = 0;
    if (text[0] == '@') {
      d[w++] = '@';
      i = 1;
    }
    d[w++] = '"';
    const std::size_t text_begin = i;
    for (;;) {
      for (; i + 8 <= kName; i += 8) {
        const unsigned n = EntryStops::first_in_word(text + i);
        std::memcpy(d + w, text + i, 8);  // bytes past a stop lie beyond the entry: overwritten or never appended
        w += n;
        if (n < 8) {
          i += n;
          break;
        }
      }
      for (; i < kName && !EntryStops::is_stop(text[i]); ++i) d[w++] = text[i];
      if (i == kName || is_forbidden(text[i])) break;
      // A blank. Samba reads a run of white space as its first byte, so a
      // blank that follows another goes after a closed and reopened quote:
      // "a "" b" is read back as "a  b".
      if (i > text_begin && frame::is_samba_space(text[i - 1])) {
        d[w++] = '"';
        d[w++] = '"';
      }
      d[w++] = text[i++];
    }
    if (i < kName && text[i] != '\0') {
      out.resize(start);
      return Status(NAS_ERR_INVALID);
    }
    if (i == kName - 1 && !replaced.empty()) {
      if (const auto whole = cut.take({text, i})) {
        out.append(buf, used);  // the entries before this one
        used = 0;
        if (const Status st = append_whole_entry(out, *whole, first); !st) {
          out.resize(start);
          return st;
        }
        first = false;
        continue;
      }
    }
    d[w++] = '"';
    used += w;
    first = false;
  }
  out.append(buf, used);
  return Status::ok();
}

}  // namespace nas::shares
