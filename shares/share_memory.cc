#include "shares/share_memory.h"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace nas::shares {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 21;
constexpr std::size_t kPooledBlocks = 32;  // at most 64 MiB kept for later chains

static_assert(sizeof(SMB_SHARE_RECORD) <= kBlockSize && sizeof(SMB_USER_NODE) <= kBlockSize);

// Pooled blocks are poisoned under AddressSanitizer, so that a use after
// SMB_Free_Share_Info is still caught although the memory stays mapped.
void poison(void *block, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(block, size);
#else
  (void)block, (void)size;
#endif
}

void unpoison(void *block, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
  (void)block, (void)size;
#endif
}

// Heap nodes alive in the process. While there are none, a chain's lists
// are all arena memory and are released without being walked.
std::atomic<long> g_heap_nodes{0};

// Blocks of live arenas (address -> arena) and the pool of unused blocks.
struct Blocks {
  std::mutex mutex;
  std::map<std::uintptr_t, ShareArena *> live;
  std::vector<void *> pool;
};

Blocks &blocks() noexcept {
  // Built in static storage and never destroyed, as chains may outlive
  // static destruction. Not on the heap: the first use, inside the
  // noexcept allocators, must not fail for lack of memory (the empty map,
  // vector and mutex allocate nothing).
  alignas(Blocks) static unsigned char storage[sizeof(Blocks)];
  static Blocks *b = new (storage) Blocks;
  return *b;
}

ShareArena *arena_holding(const void *p) noexcept {
  const auto addr = reinterpret_cast<std::uintptr_t>(p);
  Blocks &b = blocks();
  std::lock_guard<std::mutex> hold(b.mutex);
  auto it = b.live.upper_bound(addr);
  if (it == b.live.begin()) return nullptr;
  --it;
  return addr - it->first < kBlockSize ? it->second : nullptr;
}

void release_owned_list(SMB_USER_NODE *list, const ShareArena *arena) noexcept {
  while (list != nullptr) {
    SMB_USER_NODE *next = list->next;
    if (arena == nullptr || !arena->contains(list)) release_node(list);
    list = next;
  }
}

// A block aligned to its size, so that the kernel can back it with one huge
// page when `huge`: a chain's nodes are walked end to end, and with small
// pages every few nodes cost a TLB miss. A huge page is zeroed whole on
// first touch, which costs a small chain more than it saves, so only the
// blocks after an arena's first ask for one.
void *map_block(bool huge) noexcept {
  void *raw = ::mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kBlockSize - 1) & ~(kBlockSize - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + kBlockSize;
  if (start + 2 * kBlockSize > tail) ::munmap(reinterpret_cast<void *>(tail), start + 2 * kBlockSize - tail);
  void *block = reinterpret_cast<void *>(aligned);
  if (huge) (void)::madvise(block, kBlockSize, MADV_HUGEPAGE);  // a hint: small pages work too
  return block;
}

}  // namespace

ShareArena *ShareArena::create() noexcept { return new (std::nothrow) ShareArena; }

ShareArena::~ShareArena() {
  Blocks &b = blocks();
  std::lock_guard<std::mutex> hold(b.mutex);
  for (std::uintptr_t addr : blocks_) {
    b.live.erase(addr);
    void *block = reinterpret_cast<void *>(addr);
    if (b.pool.size() < kPooledBlocks) {
      poison(block, kBlockSize);
      b.pool.push_back(block);  // capacity reserved when the block was taken
    } else {
      ::munmap(block, kBlockSize);
    }
  }
}

void *ShareArena::allocate_in_new_block(std::size_t size) noexcept {
  Blocks &b = blocks();
  std::lock_guard<std::mutex> hold(b.mutex);
  void *block = nullptr;
  try {
    blocks_.reserve(blocks_.size() + 1);
    b.pool.reserve(kPooledBlocks);  // so that the destructor's push_back cannot fail
    if (!b.pool.empty()) {
      block = b.pool.back();
      b.pool.pop_back();
      unpoison(block, kBlockSize);
    } else {
      block = map_block(!blocks_.empty());
      if (block == nullptr) {
        ran_out_ = true;
        return nullptr;
      }
    }
    b.live.emplace(reinterpret_cast<std::uintptr_t>(block), this);
  } catch (...) {
    if (block != nullptr) ::munmap(block, kBlockSize);
    ran_out_ = true;
    return nullptr;
  }
  const auto addr = reinterpret_cast<std::uintptr_t>(block);
  blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), addr), addr);  // capacity reserved
  next_ = static_cast<char *>(block) + size;
  end_ = static_cast<char *>(block) + kBlockSize;
  return block;
}

bool ShareArena::contains(const void *p) const noexcept {
  const auto addr = reinterpret_cast<std::uintptr_t>(p);
  auto it = std::upper_bound(blocks_.begin(), blocks_.end(), addr);
  if (it == blocks_.begin()) return false;
  return addr - *(it - 1) < kBlockSize;
}

bool ShareArena::keep_section_name(const SMB_SHARE_RECORD *record, std::string_view name) noexcept {
  try {
    cut_names_.emplace_back(record, std::string(name));
    return true;
  } catch (const std::bad_alloc &) {
    ran_out_ = true;
    return false;
  }
}

std::optional<std::string_view> ShareArena::section_name(const SMB_SHARE_RECORD *record) const noexcept {
  for (const auto &[cut, name] : cut_names_)
    if (cut == record) return std::string_view(name);
  return std::nullopt;
}

std::string_view section_name(const SMB_SHARE_RECORD &record) noexcept {
  const std::size_t length = ::strnlen(record.name, sizeof record.name);
  // Only a name that fills its field can have been cut.
  if (length + 1 >= sizeof record.name)
    if (const ShareArena *arena = arena_holding(&record))
      if (const auto whole = arena->section_name(&record)) return *whole;
  return {record.name, length};
}

SMB_USER_NODE *new_heap_node() noexcept {
  auto *node = static_cast<SMB_USER_NODE *>(std::calloc(1, sizeof(SMB_USER_NODE)));
  if (node != nullptr) g_heap_nodes.fetch_add(1, std::memory_order_relaxed);
  return node;
}

void release_node(SMB_USER_NODE *node) noexcept {
  if (node == nullptr || arena_holding(node) != nullptr) return;
  std::free(node);
  g_heap_nodes.fetch_sub(1, std::memory_order_relaxed);
}

void release_list(SMB_USER_NODE *list) noexcept { release_owned_list(list, nullptr); }

void release_chain(SMB_SHARE_RECORD *chain) noexcept {
  ShareArena *arena = chain != nullptr ? arena_holding(chain) : nullptr;
  const bool walk_lists = arena == nullptr || g_heap_nodes.load(std::memory_order_relaxed) > 0;
  while (chain != nullptr) {
    SMB_SHARE_RECORD *next = chain->next;
    if (walk_lists) {
      for (SMB_USER_NODE *list : {chain->invalid_users, chain->read_list, chain->write_list, chain->valid_users,
                                  chain->admin_users, chain->admin_only})
        release_owned_list(list, arena);
    }
    if ((arena == nullptr || !arena->contains(chain)) && arena_holding(chain) == nullptr) std::free(chain);
    chain = next;
  }
  delete arena;
}

}  // namespace nas::shares
