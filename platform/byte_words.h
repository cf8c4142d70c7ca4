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

// A stored field looked over once: its length without the trailing padding, and the
// places of the first bytes two tests mark (at least that length when none before it).
struct FieldScan {
  std::size_t length = 0;
  std::size_t firstMarked = 0;
  std::size_t firstOther = 0;  // of the second test
  bool Unmarked() const { return firstMarked >= length; }
  bool NoOther() const { return firstOther >= length; }
};

template <typename Test, typename Other>
FieldScan ScanField(std::string_view field, const Test& marks, const Other& others) {
  const std::size_t n = field.size();
  FieldScan scan{0, n, n};
  // A place already found lies before base: the words go front to back.
  const auto first = [](std::size_t& place, std::size_t base, std::uint64_t marked) {
    if (marked != 0 && place > base) place = base + static_cast<std::size_t>(std::countr_zero(marked)) / 8;
  };
  const auto look = [&](std::size_t base, std::uint64_t w, std::uint64_t valid) {
    if (const std::uint64_t kept = ~Padding(w) & valid) {
      scan.length = base + (63 - static_cast<std::size_t>(std::countl_zero(kept))) / 8 + 1;
    }
    first(scan.firstMarked, base, marks(w) & valid);
    first(scan.firstOther, base, others(w) & valid);
  };
  std::size_t base = 0;
  for (; base + 8 <= n; base += 8) look(base, Load(field.data() + base), kHigh);
  if (const std::size_t rest = n - base; rest > 0) {
    // The last bytes, from a word that ends with the field where it is long enough.
    std::uint64_t w = 0;
    if (n >= 8) {
      w = Load(field.data() + n - 8) >> (8 * (8 - rest));
    } else {
      for (std::size_t i = 0; i < rest; ++i) w |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(field[i])) << (8 * i);
    }
    look(base, w, kHigh >> (8 * (8 - rest)));
  }
  return scan;
}

template <typename Test>
FieldScan ScanField(std::string_view field, const Test& marks) {
  return ScanField(field, marks, [](std::uint64_t) { return std::uint64_t{0}; });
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
