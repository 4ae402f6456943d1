// The guard every exported function runs its body in: no exception crosses
// the C interface.
#pragma once

#include <kelvix/result.h>

#include <new>

namespace nas {

// Runs `body` and returns its int result; an exhausted allocation gives
// NAS_ERR_NO_MEMORY and any other exception NAS_ERR_FAIL.
template <class Body>
int guarded(Body &&body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    return NAS_ERR_NO_MEMORY;
  } catch (...) {
    return NAS_ERR_FAIL;
  }
}

// For an interface that has one answer for every failure (a test's 0, the
// caller's default, the -1 of an outside library): any exception gives
// `fallback`, so that no code outside the documented answers comes back.
template <class Body>
int guarded(Body &&body, int fallback) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

}  // namespace nas
