#ifndef KELVIX_SHARES_WORD_SCAN_H_
#define KELVIX_SHARES_WORD_SCAN_H_

// Scanning text eight bytes at a time, for the list reader and writer,
// whose entries are runs of ordinary bytes ended by one of a few stops.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace nas::shares {

namespace word_scan_detail {

// The top bit of each byte of `x` set where that byte is zero. The lowest
// zero byte is always marked; bytes above it may be marked falsely (the
// borrow), so only the lowest mark counts.
constexpr std::uint64_t zero_bytes(std::uint64_t x) {
  return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

constexpr std::uint64_t every_byte(char c) { return 0x0101010101010101ull * static_cast<unsigned char>(c); }

// The top bit of each byte of `x` set where that byte is below `bound`
// (at most 0x80), with the same caveat as zero_bytes. It is zero exactly
// when no byte is below `bound`: without such a byte nothing borrows, and
// a byte of 0x80 or more never marks itself.
constexpr std::uint64_t bytes_below(std::uint64_t x, unsigned bound) {
  return (x - 0x0101010101010101ull * bound) & ~x & 0x8080808080808080ull;
}

template <char... Stops>
constexpr unsigned kBoundAbove = 1 + std::max({static_cast<unsigned>(static_cast<unsigned char>(Stops))...});

// Bit c set for each stop c, for stops below 64.
template <char... Stops>
constexpr std::uint64_t kLowStops =
    ((static_cast<unsigned char>(Stops) < 64 ? 1ull << static_cast<unsigned char>(Stops) : 0) | ...);

}  // namespace word_scan_detail

// The offset of the first byte among the eight at `p` that is one of
// `Stops`, or 8 when none is. All eight bytes must be readable.
template <char... Stops>
[[gnu::always_inline]] inline unsigned first_stop_in_word(const char *p) {
  using namespace word_scan_detail;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  // The first byte in memory as the least significant one, on any machine.
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  // Stops that are all low bytes (quotes, blanks, line ends) are found by
  // one test for the whole word, which the letters and digits of a name
  // pass, and a look at its first low byte, which is most often the stop;
  // the test per stop below runs only for a word whose first low byte is
  // some other (a "!", a control character).
  constexpr unsigned kBound = kBoundAbove<Stops...>;
  if constexpr (sizeof...(Stops) > 2 && kBound <= 64) {
    const std::uint64_t below = bytes_below(w, kBound);
    if (below == 0) return 8;
    const unsigned first = static_cast<unsigned>(std::countr_zero(below)) / 8;
    if ((kLowStops<Stops...> >> ((w >> (8 * first)) & 0xff)) & 1) return first;
  }
  // Each stop's lowest mark is a true match, so the lowest mark of them
  // all is the first stop.
  const std::uint64_t marks = (zero_bytes(w ^ every_byte(Stops)) | ...);
  if (marks == 0) return 8;
  return static_cast<unsigned>(std::countr_zero(marks)) / 8;
}

// One set of stops for both ways of scanning: eight bytes at a time, and a
// byte at a time for what is left, which must stop where the word scan does.
template <char... Stops>
struct StopSet {
  static unsigned first_in_word(const char *p) { return first_stop_in_word<Stops...>(p); }
  static bool is_stop(char c) { return kTable[static_cast<unsigned char>(c)]; }

 private:
  static constexpr std::array<bool, 256> kTable = [] {
    std::array<bool, 256> t{};
    ((t[static_cast<unsigned char>(Stops)] = true), ...);
    return t;
  }();
};

}  // namespace nas::shares

#endif  // KELVIX_SHARES_WORD_SCAN_H_
