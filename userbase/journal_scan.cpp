#include "userbase/journal_scan.h"

#include <bit>
#include <cstring>
#include <limits>

#include "userbase/journal_reader.h"

namespace taltu {

namespace {

// Bytes that end the plain run of a string: its quote, an escape, a control (which the
// reader refuses), and for the name every byte past ASCII.
struct StopTables {
  std::array<bool, 256> text{};
  std::array<bool, 256> name{};
  constexpr StopTables() {
    for (int b = 0; b < 256; ++b) {
      text[b] = b == '"' || b == '\\' || b < 0x20;
      name[b] = text[b] || b >= 0x7F;
    }
  }
};
constexpr StopTables kStops;

class LineScanner {
 public:
  explicit LineScanner(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}

  bool AtEnd() const { return at_ == end_; }

  // A key's text, its length known here: compared as a few words, not by a call.
  template <std::size_t N>
  bool Literal(const char (&text)[N]) {
    constexpr std::size_t length = N - 1;
    if (static_cast<std::size_t>(end_ - at_) < length || std::memcmp(at_, text, length) != 0) return false;
    at_ += length;
    return true;
  }
  // The string's text up to its closing quote (the opening one already taken), which is
  // taken too.
  bool Text(std::string_view& into, bool name = false) {
    const char* run = at_;
    if constexpr (std::endian::native == std::endian::little) {
      // Eight bytes at a time up to the first that may stop the run.
      while (end_ - run >= 8) {
        std::uint64_t word;
        std::memcpy(&word, run, sizeof word);
        const std::uint64_t stops = Stops(word, name);
        if (stops != 0) {
          run += std::countr_zero(stops) / 8;
          break;
        }
        run += 8;
      }
    }
    const std::array<bool, 256>& stop = name ? kStops.name : kStops.text;
    while (run < end_ && !stop[static_cast<std::uint8_t>(*run)]) ++run;
    if (run == end_ || *run != '"') return false;
    into = std::string_view(at_, static_cast<std::size_t>(run - at_));
    at_ = run + 1;
    return true;
  }
  // A whole number of at most maxDigits digits as the writer writes it: no sign, no
  // leading zero.
  bool Whole(std::uint64_t& into, int maxDigits) {
    const char* digit = at_;
    std::uint64_t value = 0;
    while (digit < end_ && *digit >= '0' && *digit <= '9' && digit - at_ < maxDigits) {
      value = value * 10 + static_cast<std::uint64_t>(*digit - '0');
      ++digit;
    }
    const std::size_t count = static_cast<std::size_t>(digit - at_);
    if (count == 0 || (count > 1 && *at_ == '0') || (digit < end_ && *digit >= '0' && *digit <= '9')) return false;
    at_ = digit;
    into = value;
    return true;
  }
  bool Balance(std::int64_t& into) {
    const bool negative = at_ < end_ && *at_ == '-';
    if (negative) ++at_;
    std::uint64_t magnitude = 0;
    if (!Whole(magnitude, 5) || (negative && magnitude == 0)) return false;
    into = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
  }
  // Ten hexadecimal digits and the closing quote.
  bool Hex(std::array<std::uint8_t, kTimeBankRecordSize>& into) {
    if (end_ - at_ < 11 || at_[10] != '"') return false;
    for (std::size_t i = 0; i < into.size(); ++i) {
      const int high = Nibble(at_[2 * i]), low = Nibble(at_[2 * i + 1]);
      if (high < 0 || low < 0) return false;
      into[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    at_ += 11;
    return true;
  }

 private:
  // The high bit of each byte of word that is a quote, a backslash or a control (for the
  // name also DEL and every byte past ASCII); exact for the lowest such byte, which is
  // all that is asked of it.
  static std::uint64_t Stops(std::uint64_t word, bool name) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    const auto zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    std::uint64_t stops = zero(word ^ (kOnes * '"')) | zero(word ^ (kOnes * '\\')) | ((word - kOnes * 0x20) & ~word & kHigh);
    if (name) stops |= (word & kHigh) | zero(word ^ (kOnes * 0x7F));
    return stops;
  }

  static int Nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  const char* at_;
  const char* end_;
};

}  // namespace

bool ScanJournalLine(std::string_view line, ScannedJournalLine& out) {
  LineScanner s(line);
  std::uint64_t user = 0, infRecord = 0, offset = 0, reverts = 0;
  std::int64_t oldBalance = 0, newBalance = 0;
  if (!(s.Literal("{\"time\":\"") && s.Text(out.time) && s.Literal(",\"operator\":\"") && s.Text(out.operatorName) &&
        s.Literal(",\"users\":\"") && s.Text(out.usersPath) && s.Literal(",\"inf\":\"") && s.Text(out.infPath) &&
        s.Literal(",\"user\":") && s.Whole(user, 5) && s.Literal(",\"name\":\"") && s.Text(out.name, true) &&
        s.Literal(",\"inf_record\":") && s.Whole(infRecord, 10) && s.Literal(",\"offset\":") && s.Whole(offset, 10) &&
        s.Literal(",\"old\":\"") && s.Hex(out.oldBytes) && s.Literal(",\"new\":\"") && s.Hex(out.newBytes) &&
        s.Literal(",\"old_balance\":") && s.Balance(oldBalance) && s.Literal(",\"new_balance\":") &&
        s.Balance(newBalance) && s.Literal(",\"via\":\"") && s.Text(out.via))) {
    return false;
  }
  const bool hasReverts = s.Literal(",\"reverts\":");
  if (hasReverts && !s.Whole(reverts, 10)) return false;
  out.id = {};
  if (s.Literal(",\"change\":\"") && !s.Text(out.id)) return false;
  out.batch = {};
  if (s.Literal(",\"batch\":\"") && !s.Text(out.batch)) return false;
  if (!s.Literal("}") || !s.AtEnd()) return false;
  // The ranges the reader holds each field to, and the balances that must be the bytes'.
  if (user < 1 || (hasReverts && reverts == 0) || user > 0xFFFF || infRecord < 1 ||
      infRecord > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
      offset > static_cast<std::uint64_t>(kMaxSliceOffset) || reverts > std::numeric_limits<std::uint32_t>::max() ||
      DecodeTimeBankRecord(out.oldBytes).BalanceMinutes != oldBalance ||
      DecodeTimeBankRecord(out.newBytes).BalanceMinutes != newBalance) {
    return false;
  }
  out.user = static_cast<std::uint32_t>(user);
  out.infRecord = static_cast<std::int32_t>(infRecord);
  out.offset = static_cast<std::int64_t>(offset);
  out.reverts = static_cast<std::uint32_t>(reverts);
  out.oldBalance = static_cast<std::int16_t>(oldBalance);
  out.newBalance = static_cast<std::int16_t>(newBalance);
  return true;
}

JournalEntry EntryOf(const ScannedJournalLine& line) {
  JournalEntry e;
  e.time = line.time;
  e.operatorName = line.operatorName;
  e.usersPath = line.usersPath;
  e.infPath = line.infPath;
  e.user = line.user;
  e.name = line.name;
  e.infRecord = line.infRecord;
  e.offset = line.offset;
  e.oldBytes = line.oldBytes;
  e.newBytes = line.newBytes;
  e.via = line.via;
  e.reverts = line.reverts;
  e.id = line.id;
  e.batch = line.batch;
  return e;
}

}  // namespace taltu
