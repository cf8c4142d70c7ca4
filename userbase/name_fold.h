// Two stored names compared as the index cross-check compares them: each byte
// upper-cased with the searches' one mapping (Cp437Upper), all 25 bytes, padding
// included. Names of ASCII alone, as nearly all are, are upper-cased eight bytes at a
// time; the code page's own letters go through the mapping.
#pragma once

#include <array>
#include <cstdint>

#include "platform/byte_words.h"
#include "userbase/fixed_text.h"

namespace taltu {

// The very same bytes, told in three words and a byte (no library call: the scans
// compare a name per user).
inline bool SameNameBytes(const FixedText<25>& a, const FixedText<25>& b) {
  return words::Load(a.data()) == words::Load(b.data()) && words::Load(a.data() + 8) == words::Load(b.data() + 8) &&
         words::Load(a.data() + 16) == words::Load(b.data() + 16) && a[24] == b[24];
}

class NameFolding {
 public:
  NameFolding();

  bool Equal(const FixedText<25>& a, const FixedText<25>& b) const {
    for (std::size_t at = 0; at < 24; at += 8) {
      const std::uint64_t wa = words::Load(a.data() + at), wb = words::Load(b.data() + at);
      if (wa != wb && Folded(wa) != Folded(wb)) return false;
    }
    return upper_[static_cast<std::uint8_t>(a[24])] == upper_[static_cast<std::uint8_t>(b[24])];
  }

 private:
  std::uint64_t Folded(std::uint64_t w) const {
    if ((w & words::kHigh) == 0) return words::AsciiUpper(w);
    std::uint64_t upper = 0;
    for (int i = 0; i < 8; ++i) upper |= static_cast<std::uint64_t>(upper_[(w >> (8 * i)) & 0xFF]) << (8 * i);
    return upper;
  }

  std::array<std::uint8_t, 256> upper_;  // Cp437Upper of every byte
};

}  // namespace taltu
