#include "frame/text_compare.h"

#include <cstddef>

namespace nas::frame {

namespace {

unsigned char fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

unsigned char same(char c) { return static_cast<unsigned char>(c); }

template <class Map>
int compare_with(std::string_view a, std::string_view b, Map map) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int d = static_cast<int>(map(a[i])) - static_cast<int>(map(b[i]));
    if (d != 0) return d;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

int compare_bytes(std::string_view a, std::string_view b) { return compare_with(a, b, same); }

int compare_ignoring_case(std::string_view a, std::string_view b) { return compare_with(a, b, fold); }

char ascii_lower(char c) { return static_cast<char>(fold(c)); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(fold(c));
  return out;
}

}  // namespace nas::frame
