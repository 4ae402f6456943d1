// Memory of share chains.
//
// The reader carves every record and list node of a chain from one arena: a
// chain of thousands of shares holds tens of thousands of 264-byte nodes,
// and a heap allocation each would cost more than reading the file. Nodes
// that the list operations add later come from the heap one by one, and
// callers may link in nodes of their own from malloc(). The blocks of every
// live arena are registered, so that releasing a node or a record can tell
// arena memory (released with its arena) from heap memory (freed).
#pragma once

#include <kelvix/share_record.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace nas::shares {

class ShareArena {
 public:
  // A new, empty arena, or null when memory is exhausted.
  static ShareArena *create() noexcept;
  ~ShareArena();
  ShareArena(const ShareArena &) = delete;
  ShareArena &operator=(const ShareArena &) = delete;

  // Zeroed memory for one record or node, or null when memory is exhausted.
  SMB_SHARE_RECORD *new_record() noexcept;
  SMB_USER_NODE *new_node() noexcept;

  bool contains(const void *p) const noexcept;

 private:
  ShareArena() = default;
  void *allocate(std::size_t size) noexcept;

  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> blocks_;  // [begin, end), sorted
  char *next_ = nullptr;
  char *end_ = nullptr;
  std::size_t next_block_size_;
};

// A zeroed node from the heap, or null when memory is exhausted.
SMB_USER_NODE *new_heap_node() noexcept;

// Releases one node taken out of a list: a heap node is freed, an arena
// node stays until its arena goes.
void release_node(SMB_USER_NODE *node) noexcept;

// Releases every node of `list`.
void release_list(SMB_USER_NODE *list) noexcept;

// Releases a chain, its lists and the arena it came from (if any).
void release_chain(SMB_SHARE_RECORD *chain) noexcept;

}  // namespace nas::shares
