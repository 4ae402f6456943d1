// Memory that runs out from a chosen allocation on: the replaced operator
// new of replaced_new.h fails the n-th allocation after arming and every
// later one, until disarmed. Include it in one file of the program only,
// in place of replaced_new.h.
#pragma once

#include <cstdlib>
#include <new>

#include "tests/support/replaced_new.h"

namespace nas::testing {

namespace memory_gone_detail {
inline long fail_from = 0;  // 0: no allocation fails
inline long news = 0;
}  // namespace memory_gone_detail

// Fails allocation `n` (counted from 1 at this call) and every later one.
inline void fail_allocations_from(long n) {
  memory_gone_detail::news = 0;
  memory_gone_detail::fail_from = n;
}

inline void allow_allocations() { memory_gone_detail::fail_from = 0; }

}  // namespace nas::testing

void *test_allocate(std::size_t size) {
  namespace d = nas::testing::memory_gone_detail;
  if (d::fail_from > 0 && ++d::news >= d::fail_from) throw std::bad_alloc();
  if (void *p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
