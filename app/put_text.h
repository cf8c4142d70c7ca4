// The pieces of a report's line written in place at a pointer (see
// OutputStream::Reserve), each giving the end of what it wrote: the room is the caller's.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace taltu {

// A short text, the usual case, copied with moves of a fixed size, not a library call.
inline char* Put(char* to, std::string_view text) {
  const char* from = text.data();
  const std::size_t n = text.size();
  if (n >= 16 && n <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
  return to + n;
}

// A short text (at most 32 bytes) with 32 bytes readable from its start, copied as one
// fixed move whatever its length; needs room for 32 bytes.
inline char* PutShort(char* to, std::string_view text) {
  std::memcpy(to, text.data(), 32);
  return to + text.size();
}

// Needs room for 32 bytes however few blanks it writes.
inline char* PutBlanks(char* to, std::size_t count) {
  constexpr std::string_view kBlanks = "                                ";
  if (count <= kBlanks.size()) {
    std::memcpy(to, kBlanks.data(), kBlanks.size());
  } else {
    std::memset(to, ' ', count);
  }
  return to + count;
}

// The decimal digits of n.
inline std::size_t DigitCount(std::uint64_t n) {
  static constexpr std::array<std::uint64_t, 20> kPowers = [] {
    std::array<std::uint64_t, 20> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  // From the number of bits (1233 / 4096 is just above log10 2), one too many at most.
  n |= 1;
  const auto guess = static_cast<std::size_t>((std::bit_width(n) * 1233) >> 12);
  return guess + 1 - (n < kPowers[guess] ? 1 : 0);
}

inline std::size_t NumberLength(std::int64_t n) {
  const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  return (n < 0 ? 1 : 0) + DigitCount(magnitude);
}

// n in decimal, a minus sign in front when it is negative (as std::to_chars writes it).
inline char* PutNumber(char* to, std::int64_t n) {
  static constexpr std::array<char, 200> kPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  std::uint64_t v = static_cast<std::uint64_t>(n);
  if (n < 0) {
    *to++ = '-';
    v = 0 - v;
  }
  char* const end = to + DigitCount(v);
  char* at = end;
  while (v >= 100) {
    at -= 2;
    std::memcpy(at, &kPairs[2 * (v % 100)], 2);
    v /= 100;
  }
  if (v >= 10) {
    std::memcpy(at - 2, &kPairs[2 * v], 2);
  } else {
    at[-1] = static_cast<char>('0' + v);
  }
  return end;
}

}  // namespace taltu
