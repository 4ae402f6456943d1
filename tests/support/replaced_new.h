// The replaceable operator new and delete of a test program that makes
// allocations fail: every form of operator new asks the program's own
// `test_allocate`, which throws std::bad_alloc for an allocation it fails
// and returns malloc'ed memory otherwise; delete frees. Include it in one
// file of the program only.
#pragma once

#include <cstdlib>
#include <new>

void *test_allocate(std::size_t size);

void *operator new(std::size_t size) { return test_allocate(size); }
void *operator new[](std::size_t size) { return test_allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return test_allocate(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
