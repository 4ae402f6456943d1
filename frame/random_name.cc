#include "frame/random_name.h"

#include <sys/random.h>
#include <unistd.h>

namespace nas::frame {

namespace {

constexpr std::size_t kChunk = 64;

}  // namespace

void fill_random_name(char *out, std::size_t n) {
  static unsigned counter = 0;
  unsigned char bytes[kChunk];
  while (n > 0) {
    const std::size_t take = n < kChunk ? n : kChunk;
    if (::getrandom(bytes, take, 0) != static_cast<ssize_t>(take)) {
      const unsigned long seed = static_cast<unsigned long>(::getpid()) ^ (++counter * 2654435761u);
      for (std::size_t i = 0; i < take; ++i) bytes[i] = static_cast<unsigned char>(seed >> ((i % 8) * 4));
    }
    for (std::size_t i = 0; i < take; ++i) out[i] = kRandomNameAlphabet[bytes[i] % kRandomNameAlphabet.size()];
    out += take;
    n -= take;
  }
}

}  // namespace nas::frame
