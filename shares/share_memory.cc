#include "shares/share_memory.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

namespace nas::shares {

namespace {

constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{4} << 20;
constexpr std::size_t kAlign = alignof(std::max_align_t);

// Blocks of all live arenas: begin -> (end, arena).
struct Registry {
  std::mutex mutex;
  std::map<std::uintptr_t, std::pair<std::uintptr_t, ShareArena *>> blocks;
};

Registry &registry() {
  static Registry *r = new Registry;  // never destroyed: arenas may outlive static destruction
  return *r;
}

ShareArena *arena_holding(const void *p) noexcept {
  const auto addr = reinterpret_cast<std::uintptr_t>(p);
  Registry &r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  auto it = r.blocks.upper_bound(addr);
  if (it == r.blocks.begin()) return nullptr;
  --it;
  return addr < it->second.first ? it->second.second : nullptr;
}

void release_owned_list(SMB_USER_NODE *list, const ShareArena *arena) noexcept {
  while (list != nullptr) {
    SMB_USER_NODE *next = list->next;
    if (arena == nullptr || !arena->contains(list)) release_node(list);
    list = next;
  }
}

}  // namespace

ShareArena *ShareArena::create() noexcept {
  auto *arena = new (std::nothrow) ShareArena;
  if (arena != nullptr) arena->next_block_size_ = kFirstBlock;
  return arena;
}

ShareArena::~ShareArena() {
  Registry &r = registry();
  {
    std::lock_guard<std::mutex> hold(r.mutex);
    for (const auto &[begin, end] : blocks_) r.blocks.erase(begin);
  }
  for (const auto &[begin, end] : blocks_) std::free(reinterpret_cast<void *>(begin));
}

void *ShareArena::allocate(std::size_t size) noexcept {
  size = (size + kAlign - 1) & ~(kAlign - 1);
  if (static_cast<std::size_t>(end_ - next_) < size) {
    const std::size_t block_size = std::max(next_block_size_, size);
    // calloc: fresh pages from the system arrive zeroed without a memset.
    char *block = static_cast<char *>(std::calloc(1, block_size));
    if (block == nullptr) return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::pair<std::uintptr_t, std::uintptr_t> range{begin, begin + block_size};
    try {
      blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), range), range);
      Registry &r = registry();
      std::lock_guard<std::mutex> hold(r.mutex);
      r.blocks.emplace(begin, std::make_pair(range.second, this));
    } catch (...) {
      blocks_.erase(std::remove(blocks_.begin(), blocks_.end(), range), blocks_.end());
      std::free(block);
      return nullptr;
    }
    next_ = block;
    end_ = block + block_size;
    next_block_size_ = std::min(next_block_size_ * 2, kLargestBlock);
  }
  void *p = next_;
  next_ += size;
  return p;
}

SMB_SHARE_RECORD *ShareArena::new_record() noexcept {
  return static_cast<SMB_SHARE_RECORD *>(allocate(sizeof(SMB_SHARE_RECORD)));
}

SMB_USER_NODE *ShareArena::new_node() noexcept {
  return static_cast<SMB_USER_NODE *>(allocate(sizeof(SMB_USER_NODE)));
}

bool ShareArena::contains(const void *p) const noexcept {
  const auto addr = reinterpret_cast<std::uintptr_t>(p);
  auto it = std::upper_bound(blocks_.begin(), blocks_.end(), addr,
                             [](std::uintptr_t a, const auto &block) { return a < block.first; });
  if (it == blocks_.begin()) return false;
  --it;
  return addr < it->second;
}

SMB_USER_NODE *new_heap_node() noexcept {
  return static_cast<SMB_USER_NODE *>(std::calloc(1, sizeof(SMB_USER_NODE)));
}

void release_node(SMB_USER_NODE *node) noexcept {
  if (node != nullptr && arena_holding(node) == nullptr) std::free(node);
}

void release_list(SMB_USER_NODE *list) noexcept { release_owned_list(list, nullptr); }

void release_chain(SMB_SHARE_RECORD *chain) noexcept {
  ShareArena *arena = chain != nullptr ? arena_holding(chain) : nullptr;
  while (chain != nullptr) {
    SMB_SHARE_RECORD *next = chain->next;
    for (SMB_USER_NODE *list : {chain->invalid_users, chain->read_list, chain->write_list, chain->valid_users,
                                chain->admin_users, chain->admin_only})
      release_owned_list(list, arena);
    if (arena == nullptr || !arena->contains(chain)) {
      if (arena_holding(chain) == nullptr) std::free(chain);
    }
    chain = next;
  }
  delete arena;
}

}  // namespace nas::shares
