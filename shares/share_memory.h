// Memory of share chains.
//
// The reader carves every record and list node of a chain from one arena: a
// chain of thousands of shares holds tens of thousands of 264-byte nodes,
// and a heap allocation each (or even the first touch of fresh pages) would
// cost many times the reading of the file. Arenas take their 2 MiB blocks
// from a process-wide pool of the blocks that earlier chains gave back (at
// most 64 MiB stay pooled; the rest is unmapped).
//
// Nodes that the list operations add later come from the heap one by one.
// The blocks of every live arena are registered, so that releasing a node
// or a record can tell arena memory (released with its arena) from heap
// memory (freed). An arena belongs to the chain whose head it holds:
// release_chain finds it by that address.
#pragma once

#include <kelvix/share_record.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

  // A zeroed record, or null when memory is exhausted.
  SMB_SHARE_RECORD *new_record() noexcept {
    void *p = allocate(sizeof(SMB_SHARE_RECORD));
    if (p != nullptr) std::memset(p, 0, sizeof(SMB_SHARE_RECORD));
    return static_cast<SMB_SHARE_RECORD *>(p);
  }

  // An uninitialised node for the reader to fill in, or null when memory
  // is exhausted; give_back() returns the last one taken when it stays
  // unused.
  SMB_USER_NODE *take_node() noexcept {
    // The lines a few nodes ahead: the reader is bound by the stores that
    // miss the cache, not by the text it scans. (Prefetching past the end
    // of a block is harmless.)
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(next_) + kPrefetchNodes * sizeof(SMB_USER_NODE);
    __builtin_prefetch(reinterpret_cast<const void *>(ahead), 1);
    __builtin_prefetch(reinterpret_cast<const void *>(ahead + offsetof(SMB_USER_NODE, next)), 1);
    return static_cast<SMB_USER_NODE *>(allocate(sizeof(SMB_USER_NODE)));
  }
  void give_back(SMB_USER_NODE *node) noexcept {
    if (reinterpret_cast<char *>(node) + sizeof(SMB_USER_NODE) == next_) next_ = reinterpret_cast<char *>(node);
  }

  bool contains(const void *p) const noexcept;

  // Keeps the whole name of the section whose record holds it cut to the
  // name field; false (and ran_out()) when memory is exhausted.
  bool keep_section_name(const SMB_SHARE_RECORD *record, std::string_view name) noexcept;
  // That name, or none when the record's field holds the whole name.
  std::optional<std::string_view> section_name(const SMB_SHARE_RECORD *record) const noexcept;

  // Whether an allocation has failed: what was built since is cut short.
  bool ran_out() const noexcept { return ran_out_; }

 private:
  ShareArena() = default;

  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  static constexpr std::size_t kPrefetchNodes = 16;
  static_assert(sizeof(SMB_SHARE_RECORD) % kAlign == 0 && sizeof(SMB_USER_NODE) % kAlign == 0);

  void *allocate(std::size_t size) noexcept {
    if (static_cast<std::size_t>(end_ - next_) < size) return allocate_in_new_block(size);
    void *p = next_;
    next_ += size;
    return p;
  }
  void *allocate_in_new_block(std::size_t size) noexcept;

  std::vector<std::uintptr_t> blocks_;  // sorted block addresses
  std::vector<std::pair<const SMB_SHARE_RECORD *, std::string>> cut_names_;  // in chain order
  char *next_ = nullptr;
  char *end_ = nullptr;
  bool ran_out_ = false;
};

// The name of the section `record` stands for: its name field, or the
// whole name when the reader had to cut it to the field. Two sections
// whose names begin with the same 64 characters are two shares.
std::string_view section_name(const SMB_SHARE_RECORD &record) noexcept;

// A zeroed node from the heap, or null when memory is exhausted.
SMB_USER_NODE *new_heap_node() noexcept;

// Releases one node taken out of a list: a heap node is freed, an arena
// node stays until its arena goes.
void release_node(SMB_USER_NODE *node) noexcept;

// Releases every node of `list`.
void release_list(SMB_USER_NODE *list) noexcept;

// Releases a chain, its lists and the arena it came from (if any).
void release_chain(SMB_SHARE_RECORD *chain) noexcept;

struct ChainDeleter {
  void operator()(SMB_SHARE_RECORD *chain) const noexcept { release_chain(chain); }
};
using UniqueChain = std::unique_ptr<SMB_SHARE_RECORD, ChainDeleter>;

}  // namespace nas::shares
