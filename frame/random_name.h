// Random letters and digits for the names of temporaries. A name made so is
// only hard to guess: the file is still created with O_EXCL (and
// O_NOFOLLOW), which alone makes it ours.
#pragma once

#include <cstddef>
#include <string_view>

namespace nas::frame {

// The bytes such a name is made of.
inline constexpr std::string_view kRandomNameAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Fills out[0, n) with bytes of kRandomNameAlphabet from the kernel's random source,
// or, should it fail, from the process id and a counter. Allocates nothing,
// so that it may run where nothing may throw.
void fill_random_name(char *out, std::size_t n);

}  // namespace nas::frame
