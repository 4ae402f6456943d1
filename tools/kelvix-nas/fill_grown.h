// A value that one library call sizes and the next fills, which another
// process may lengthen in between (a writer of the same file).
#pragma once

#include <kelvix/result.h>

namespace nas::cli {

// How many fills fill_grown tries before it gives up.
inline constexpr int kFillRounds = 4;

// Calls fill(capacity), which fills a buffer of `capacity` and returns the
// capacity the value needed (at most `capacity`: it fitted) or a negative
// code; while the value outgrew the buffer, again with the capacity it
// needed. Returns NAS_OK once it fitted, fill's code, or
// NAS_ERR_BUFFER_TOO_SMALL when it still did not fit after kFillRounds
// fills (a writer lengthening it all the while): never a cut value.
template <typename Fill>
int fill_grown(int capacity, Fill &&fill) {
  for (int round = 0; round < kFillRounds; ++round) {
    const int needed = fill(capacity);
    if (needed < 0) return needed;
    if (needed <= capacity) return NAS_OK;
    capacity = needed;
  }
  return NAS_ERR_BUFFER_TOO_SMALL;
}

}  // namespace nas::cli
