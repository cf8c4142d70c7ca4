#include "platform/cp437_case.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/cp437_utf8.h"

namespace taltu {
namespace {

// The capital of a small Latin-1 or Greek letter, or 0. Final sigma has none of its own.
char32_t UnicodeCapital(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') return ch - 0x20;
  if (ch >= U'\u00E0' && ch <= U'\u00FE' && ch != U'\u00F7') return ch - 0x20;
  if (ch >= U'\u03B1' && ch <= U'\u03C9' && ch != U'\u03C2') return ch - 0x20;
  return 0;
}

// Built from the code page's own glyphs, so that a letter maps only to a capital the
// code page shows as that letter.
std::array<char, 256> MakeUpperTable() {
  std::array<char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    table[byte] = static_cast<char>(byte);
    const char32_t capital = UnicodeCapital(Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    if (capital == 0) continue;
    const auto upper = UnicodeToCp437(capital);
    if (upper && Cp437ToUnicode(*upper) == capital) table[byte] = static_cast<char>(*upper);
  }
  return table;
}

const std::array<char, 256>& UpperTable() {
  static const std::array<char, 256> table = MakeUpperTable();
  return table;
}

// The comparison with the table asked for once, not once a byte: a Locate scan
// compares every byte of every user's fields.
auto SameLetterIn(const std::array<char, 256>& table) {
  return [&table](char a, char b) {
    return table[static_cast<unsigned char>(a)] == table[static_cast<unsigned char>(b)];
  };
}

}  // namespace

char Cp437Upper(char c) { return UpperTable()[static_cast<unsigned char>(c)]; }

std::string Cp437UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Cp437Upper(c);
  return upper;
}

bool ContainsIgnoringCase(std::string_view field, std::string_view text) {
  return std::search(field.begin(), field.end(), text.begin(), text.end(), SameLetterIn(UpperTable())) != field.end();
}

CaseFoldedSearch::CaseFoldedSearch(std::string_view text)
    : folded_(Cp437UpperText(text)), upper_(UpperTable().data()) {
  if (folded_.empty()) return;
  std::array<unsigned char, 2> firsts{};
  int count = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (upper_[byte] != folded_[0]) continue;
    if (count < 2) firsts[static_cast<std::size_t>(count)] = static_cast<unsigned char>(byte);
    ++count;
  }
  if (count < 1 || count > 2) return;
  twoOrFewer_ = true;
  constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
  firstA_ = kEveryByte * firsts[0];
  firstB_ = kEveryByte * firsts[count - 1];
}

bool CaseFoldedSearch::In(std::string_view field) const {
  const std::size_t length = folded_.size();
  // As ContainsIgnoringCase: an empty text is in every field but an empty one.
  if (length == 0) return !field.empty();
  if (length > field.size()) return false;
  const char* upper = upper_;
  const char first = folded_[0];
  const char* bytes = field.data();
  const std::size_t starts = field.size() - length + 1;
  const auto matchesAt = [&](std::size_t i) {
    if (upper[static_cast<unsigned char>(bytes[i])] != first) return false;
    std::size_t j = 1;
    while (j < length && upper[static_cast<unsigned char>(bytes[i + j])] == folded_[j]) ++j;
    return j == length;
  };
  std::size_t i = 0;
  if (twoOrFewer_) {
    constexpr std::uint64_t kLow = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    // A zero byte of word ^ first marks a place that may hold the first letter (a place
    // above a true one may be marked too; each marked word is looked at byte by byte).
    const auto mayHold = [&](std::uint64_t word, std::uint64_t pattern) {
      const std::uint64_t x = word ^ pattern;
      return ((x - kLow) & ~x & kHigh) != 0;
    };
    // Words wholly inside the field, over every place a match can start.
    for (; i < starts && i + 8 <= field.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      if (!mayHold(word, firstA_) && !mayHold(word, firstB_)) continue;
      for (std::size_t k = i; k < i + 8 && k < starts; ++k) {
        if (matchesAt(k)) return true;
      }
    }
    // The places left, in the field's last word (which overlaps places already passed).
    if (i < starts && field.size() >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + field.size() - 8, sizeof word);
      if (!mayHold(word, firstA_) && !mayHold(word, firstB_)) return false;
    }
  }
  for (; i < starts; ++i) {
    if (matchesAt(i)) return true;
  }
  return false;
}

RecordFieldsSearch::RecordFieldsSearch(std::string_view text, std::span<const FieldPlace> fields,
                                       std::size_t recordSize)
    : search_(text),
      fields_(fields.begin(), fields.end()),
      recordSize_(recordSize),
      folded_(Cp437UpperText(text)),
      upper_(UpperTable().data()) {
  const std::size_t length = folded_.size();
  if (length == 0 || recordSize < kLanes) return;
  for (const FieldPlace& field : fields_) {
    if (field.offset > recordSize || field.width > recordSize - field.offset) return;
  }
  std::array<std::uint8_t, 2> firsts{};
  int count = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (upper_[byte] != folded_[0]) continue;
    if (count < 2) firsts[static_cast<std::size_t>(count)] = static_cast<std::uint8_t>(byte);
    ++count;
  }
  if (count < 1 || count > 2) return;
  firstA_ = firsts[0];
  firstB_ = firsts[static_cast<std::size_t>(count - 1)];

  std::vector<bool> starts(recordSize, false);
  for (const FieldPlace& field : fields_) {
    for (std::size_t i = field.offset; field.width >= length && i <= field.offset + field.width - length; ++i) {
      starts[i] = true;
    }
  }
  // Stretches of sixteen bytes over every place, each place in one of them.
  std::size_t covered = 0;
  for (std::size_t p = 0; p < recordSize; ++p) {
    if (!starts[p] || p < covered) continue;
    Stretch stretch;
    stretch.offset = std::min(p, recordSize - kLanes);
    for (std::size_t k = 0; k < kLanes; ++k) {
      const std::size_t at = stretch.offset + k;
      if (at >= covered && starts[at]) stretch.starts[k] = 0xFF;
    }
    covered = stretch.offset + kLanes;
    stretches_.push_back(stretch);
  }
  inEachField_ = false;
}

bool RecordFieldsSearch::InEachField(const std::uint8_t* record) const {
  for (const FieldPlace& field : fields_) {
    if (search_.In(std::string_view(reinterpret_cast<const char*>(record) + field.offset, field.width))) return true;
  }
  return false;
}

std::size_t RecordFieldsSearch::FirstIn(const std::uint8_t* records, std::size_t count) const {
  if (inEachField_) {
    for (std::size_t n = 0; n < count; ++n) {
      if (InEachField(records + n * recordSize_)) return n;
    }
    return count;
  }
  // The compiler's own vectors: one comparison tests sixteen bytes wherever it runs.
  using Bytes = std::uint8_t __attribute__((vector_size(kLanes)));
  using Halves = std::uint64_t __attribute__((vector_size(kLanes)));
  const Bytes firstA = Bytes{} + firstA_;
  const Bytes firstB = Bytes{} + firstB_;
  const std::size_t length = folded_.size();
  const Stretch* const stretches = stretches_.data();
  const std::size_t stretchCount = stretches_.size();
  const auto matchesAt = [&](const std::uint8_t* at) {
    std::size_t j = 1;
    while (j < length && upper_[at[j]] == folded_[j]) ++j;
    return j == length;
  };
  for (std::size_t n = 0; n < count; ++n) {
    const std::uint8_t* record = records + n * recordSize_;
    for (std::size_t s = 0; s < stretchCount; ++s) {
      const Stretch& stretch = stretches[s];
      Bytes bytes;
      Halves starts;
      std::memcpy(&bytes, record + stretch.offset, kLanes);
      std::memcpy(&starts, stretch.starts, kLanes);
      // Each comparison gives 0xFF in the bytes that are equal, 0 in the others.
      const Halves marked =
          (reinterpret_cast<Halves>(bytes == firstA) | reinterpret_cast<Halves>(bytes == firstB)) & starts;
      if ((marked[0] | marked[1]) == 0) continue;
      for (std::size_t half = 0; half < 2; ++half) {
        std::uint64_t w = marked[half];
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        while (w != 0) {
          const std::size_t lane = static_cast<std::size_t>(std::countr_zero(w)) / 8;
          if (matchesAt(record + stretch.offset + half * 8 + lane)) return n;
          w &= ~(std::uint64_t{0xFF} << (8 * lane));
        }
      }
    }
  }
  return count;
}

bool StartsWithIgnoringCase(std::string_view field, std::string_view text) {
  return field.size() >= text.size() && EqualIgnoringCase(field.substr(0, text.size()), text);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLetterIn(UpperTable()));
}

}  // namespace taltu
