#include "shares/user_list.h"

#include <cstdio>
#include <cstring>

#include "frame/buffer.h"
#include "shares/share_memory.h"

namespace nas::shares {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string without_quotes(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name)
    if (c != '"') out.push_back(c);
  return out;
}

bool same_entry_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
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
    if (same_entry_ignoring_case(entry_text(*node), wanted)) {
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
    if (same_entry_ignoring_case(entry_text(**link), entry)) return Status::ok();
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

Status append_list_value(std::string &out, const SMB_USER_NODE *list) {
  const std::size_t start = out.size();
  bool first = true;
  for (const SMB_USER_NODE *node = list; node != nullptr; node = node->next) {
    std::string_view text = entry_text(*node);
    if (text.empty()) continue;
    if (text.find_first_of("\r\n\"") != std::string_view::npos) {
      out.resize(start);
      return Status(NAS_ERR_INVALID);
    }
    if (!first) out.push_back(',');
    first = false;
    if (text.front() == '@') {
      out.push_back('@');
      text.remove_prefix(1);
    }
    out.push_back('"');
    out.append(text);
    out.push_back('"');
  }
  return Status::ok();
}

}  // namespace nas::shares
