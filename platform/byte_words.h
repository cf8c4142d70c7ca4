// Eight bytes of a text tested at once, for the scans over every user: each test gives
// a word with the high bit set in every byte that passes it and no other bit, byte 0
// of the word being the first byte of the text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace taltu::words {

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHigh = 0x8080808080808080u;
inline constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;

// The eight bytes at p, the first in the lowest bits.
inline std::uint64_t Load(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// The bytes that are not zero. (No carry crosses a byte: each sum is at most 0xFE.)
constexpr std::uint64_t NonZero(std::uint64_t w) { return (((w & kLow7) + kLow7) | w) & kHigh; }
constexpr std::uint64_t Equal(std::uint64_t w, std::uint8_t byte) { return ~NonZero(w ^ (kOnes * byte)) & kHigh; }

// The bytes that are not printable ASCII (0x20-0x7E): controls, DEL and 0x80 and up.
constexpr std::uint64_t NotPrintable(std::uint64_t w) {
  const std::uint64_t low = w & kLow7;
  const std::uint64_t below20 = ~(low + kOnes * 0x60) & kHigh;
  const std::uint64_t del = (low + kOnes) & kHigh;
  return (w | below20 | del) & kHigh;
}

// The padding of a stored text field: blanks and zero bytes.
constexpr std::uint64_t Padding(std::uint64_t w) { return Equal(w, 0) | Equal(w, ' '); }

// a-z as A-Z, every other byte as it is; only for a word with no byte of 0x80 and up.
constexpr std::uint64_t AsciiUpper(std::uint64_t w) {
  const std::uint64_t fromA = (w + kOnes * (0x80 - 'a')) & kHigh;
  const std::uint64_t pastZ = (w + kOnes * (0x80 - 'z' - 1)) & kHigh;
  return w - ((fromA & ~pastZ) >> 2);
}

// Where the first byte the test marks lies in text (text.size() when none): for a text
// whose padding is gone already.
template <typename Test>
std::size_t FirstMarked(std::string_view text, const Test& marks) {
  const std::size_t n = text.size();
  std::size_t base = 0;
  for (; base + 8 <= n; base += 8) {
    if (const std::uint64_t marked = marks(Load(text.data() + base)) & kHigh) {
      return base + static_cast<std::size_t>(std::countr_zero(marked)) / 8;
    }
  }
  if (base == n) return n;
  const std::size_t rest = n - base;
  std::uint64_t w = 0;
  if (n >= 8) {
    w = Load(text.data() + n - 8) >> (8 * (8 - rest));
  } else {
    for (std::size_t i = 0; i < rest; ++i) w |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(text[i])) << (8 * i);
  }
  const std::uint64_t marked = marks(w) & (kHigh >> (8 * (8 - rest)));
  return marked != 0 ? base + static_cast<std::size_t>(std::countr_zero(marked)) / 8 : n;
}

// The bytes the test marks in a short text (at most 32 bytes, its padding gone), tested
// as four words whatever its length, so that no branch depends on it: 32 bytes must be
// readable from p, and those past n are not marked.
template <typename Test>
std::uint64_t MarkedInShort(const char* p, std::size_t n, const Test& marks) {
  std::uint64_t marked = 0;
  for (std::size_t at = 0; at < 32; at += 8) {
    const std::size_t count = n > at ? n - at : 0;
    const std::uint64_t keep = count >= 8 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} << (8 * count));
    marked |= marks(Load(p + at)) & keep;
  }
  return marked & kHigh;
}

// The field's length without its trailing padding: from the end, eight bytes at a time.
inline std::size_t TrimmedLength(std::string_view field) {
  std::size_t n = field.size();
  for (; n >= 8; n -= 8) {
    if (const std::uint64_t kept = ~Padding(Load(field.data() + n - 8)) & kHigh) {
      return n - 8 + (63 - static_cast<std::size_t>(std::countl_zero(kept))) / 8 + 1;
    }
  }
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
  return n;
}

}  // namespace taltu::words
