// The key the index cross-check compares: a hash of a name's 25 bytes, letters
// upper-cased with the searches' one mapping (Cp437Upper), so that the index entries, in
// name order, are checked against 8 bytes per user and not the users' whole records.
// Names equal regardless of case give equal keys; two different names one key only by a
// chance of one in 2^64 (and never two that differ in one run of 8 bytes alone).
#pragma once

#include <array>
#include <cstdint>

#include "platform/byte_words.h"
#include "userbase/fixed_text.h"

namespace taltu {

class NameKeys {
 public:
  NameKeys();

  std::uint64_t Of(const FixedText<25>& name) const {
    const char* bytes = name.data();
    std::uint64_t w0 = words::Load(bytes), w1 = words::Load(bytes + 8), w2 = words::Load(bytes + 16);
    std::uint64_t last = upper_[static_cast<std::uint8_t>(bytes[24])];
    // Names of ASCII letters, as nearly all are, upper-cased eight bytes at a time; the
    // code page's own letters through the mapping.
    if (((w0 | w1 | w2) & words::kHigh) == 0) {
      w0 = words::AsciiUpper(w0), w1 = words::AsciiUpper(w1), w2 = words::AsciiUpper(w2);
    } else {
      w0 = Folded(w0), w1 = Folded(w1), w2 = Folded(w2);
    }
    std::uint64_t hash = Mixed(w0 + 0x9E3779B97F4A7C15u);
    hash = Mixed(hash ^ w1);
    hash = Mixed(hash ^ w2);
    return Mixed(hash ^ last);
  }

 private:
  // One to one: a difference in one word of the name stays a difference in the key.
  static std::uint64_t Mixed(std::uint64_t x) {
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93u;
    return x ^ (x >> 32);
  }
  std::uint64_t Folded(std::uint64_t w) const {
    if ((w & words::kHigh) == 0) return words::AsciiUpper(w);
    std::uint64_t upper = 0;
    for (int i = 0; i < 8; ++i) upper |= static_cast<std::uint64_t>(upper_[(w >> (8 * i)) & 0xFF]) << (8 * i);
    return upper;
  }

  std::array<std::uint8_t, 256> upper_;  // Cp437Upper of every byte
};

}  // namespace taltu
