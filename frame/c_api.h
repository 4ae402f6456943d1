// The guard every exported function runs its body in: no exception crosses
// the C interface.
#pragma once

#include <kelvix/result.h>

#include <new>

namespace nas {

// Runs `body` and returns its int result; an exhausted allocation gives
// `no_memory` (NAS_ERR_NO_MEMORY unless the interface says otherwise) and
// any other exception NAS_ERR_FAIL.
template <class Body>
int guarded(Body &&body, int no_memory = NAS_ERR_NO_MEMORY) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    return no_memory;
  } catch (...) {
    return NAS_ERR_FAIL;
  }
}

}  // namespace nas
