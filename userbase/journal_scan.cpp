#include "userbase/journal_scan.h"

#include <bit>
#include <cstring>
#include <limits>
#include <utility>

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
  explicit LineScanner(std::string_view line)
      : begin_(line.data()), at_(line.data()), end_(line.data() + line.size()) {}

  bool AtEnd() const { return at_ == end_; }
  std::size_t Position() const { return static_cast<std::size_t>(at_ - begin_); }
  void Skip(std::size_t count) { at_ = begin_ + count; }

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

  const char* begin_;
  const char* at_;
  const char* end_;
};

// The steps of a change line, in the writer's order: each a key and its value.
enum Step : int {
  kTime, kOperator, kUsers, kInf, kUser, kName, kInfRecord, kOffset, kOld, kNew, kOldBalance, kNewBalance, kVia,
  kReverts, kId, kBatch, kClose, kStepCount
};

// The bytes past its end a step may look at: a number's next byte, an optional key's
// text when it is not there.
static_assert(kStepCount == 17);
static_assert(JournalLineScanner::kSameTime == 1u << kTime && JournalLineScanner::kSameOperator == 1u << kOperator &&
              JournalLineScanner::kSameInf == 1u << kInf && JournalLineScanner::kSameName == 1u << kName &&
              JournalLineScanner::kSameVia == 1u << kVia && JournalLineScanner::kSameId == 1u << kId &&
              JournalLineScanner::kSameBatch == 1u << kBatch);
constexpr std::array<std::uint8_t, kStepCount> kLookedPast = {0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 12, 12, 12, 0};

bool RunStep(LineScanner& s, int step, ScannedJournalLine& out, JournalLineScanner::Numbers& n) {
  switch (step) {
    case kTime: return s.Literal("{\"time\":\"") && s.Text(out.time);
    case kOperator: return s.Literal(",\"operator\":\"") && s.Text(out.operatorName);
    case kUsers: return s.Literal(",\"users\":\"") && s.Text(out.usersPath);
    case kInf: return s.Literal(",\"inf\":\"") && s.Text(out.infPath);
    case kUser: return s.Literal(",\"user\":") && s.Whole(n.user, 5);
    case kName: return s.Literal(",\"name\":\"") && s.Text(out.name, true);
    case kInfRecord: return s.Literal(",\"inf_record\":") && s.Whole(n.infRecord, 10);
    case kOffset: return s.Literal(",\"offset\":") && s.Whole(n.offset, 10);
    case kOld: return s.Literal(",\"old\":\"") && s.Hex(out.oldBytes);
    case kNew: return s.Literal(",\"new\":\"") && s.Hex(out.newBytes);
    case kOldBalance: return s.Literal(",\"old_balance\":") && s.Balance(n.oldBalance);
    case kNewBalance: return s.Literal(",\"new_balance\":") && s.Balance(n.newBalance);
    case kVia: return s.Literal(",\"via\":\"") && s.Text(out.via);
    case kReverts:
      n.hasReverts = s.Literal(",\"reverts\":");
      n.reverts = 0;
      return !n.hasReverts || s.Whole(n.reverts, 10);
    case kId: out.id = {}; return !s.Literal(",\"change\":\"") || s.Text(out.id);
    case kBatch: out.batch = {}; return !s.Literal(",\"batch\":\"") || s.Text(out.batch);
    case kClose: return s.Literal("}") && s.AtEnd();
  }
  return false;
}

// The ranges the reader holds each field to, and the balances that must be the bytes'.
bool Finish(const JournalLineScanner::Numbers& n, ScannedJournalLine& out) {
  if (n.user < 1 || (n.hasReverts && n.reverts == 0) || n.user > 0xFFFF || n.infRecord < 1 ||
      n.infRecord > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
      n.offset > static_cast<std::uint64_t>(kMaxSliceOffset) || n.reverts > std::numeric_limits<std::uint32_t>::max() ||
      TimeBankBalance(out.oldBytes) != n.oldBalance || TimeBankBalance(out.newBytes) != n.newBalance) {
    return false;
  }
  out.user = static_cast<std::uint32_t>(n.user);
  out.infRecord = static_cast<std::int32_t>(n.infRecord);
  out.offset = static_cast<std::int64_t>(n.offset);
  out.reverts = static_cast<std::uint32_t>(n.reverts);
  out.oldBalance = static_cast<std::int16_t>(n.oldBalance);
  out.newBalance = static_cast<std::int16_t>(n.newBalance);
  return true;
}

// Where two texts first differ (the shorter one's length when one begins the other).
std::size_t FirstDifference(const char* a, const char* b, std::size_t length) {
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        return at + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
      }
      break;
    }
  }
  while (at < length && a[at] == b[at]) ++at;
  return at;
}

// How many bytes at the ends of two texts are the same.
std::size_t SameEnd(std::string_view a, std::string_view b) {
  const std::size_t most = std::min(a.size(), b.size());
  const char* const aEnd = a.data() + a.size();
  const char* const bEnd = b.data() + b.size();
  std::size_t same = 0;
  for (; same + 8 <= most; same += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, aEnd - same - 8, sizeof x);
    std::memcpy(&y, bEnd - same - 8, sizeof y);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        return same + static_cast<std::size_t>(std::countl_zero(x ^ y)) / 8;
      }
      break;
    }
  }
  while (same < most && aEnd[-1 - static_cast<std::ptrdiff_t>(same)] == bEnd[-1 - static_cast<std::ptrdiff_t>(same)]) {
    ++same;
  }
  return same;
}

// A view at the same place in another line, moved by shift.
std::string_view Moved(std::string_view text, const char* from, const char* to, std::ptrdiff_t shift) {
  if (text.data() == nullptr) return text;
  return {to + (text.data() - from) + shift, text.size()};
}

}  // namespace

bool ScanJournalLine(std::string_view line, ScannedJournalLine& out) {
  LineScanner s(line);
  JournalLineScanner::Numbers n;
  for (int step = 0; step < kStepCount; ++step) {
    if (!RunStep(s, step, out, n)) return false;
  }
  return Finish(n, out);
}

JournalLineScanner::JournalLineScanner() = default;
JournalLineScanner::~JournalLineScanner() = default;

bool JournalLineScanner::Scan(std::string_view line, ScannedJournalLine& out) {
  const ScannedJournalLine* taken = Take(line);
  if (taken != nullptr) out = *taken;
  return taken != nullptr;
}

const ScannedJournalLine* JournalLineScanner::Take(std::string_view line) {
  const std::string_view last = last_;
  const bool known = last.data() != nullptr;
  last_ = {};  // until the line is taken
  reused_ = 0;
  // The steps that looked at none of the bytes where the line leaves the last one are the
  // last line's. The last line's fields and numbers stay where they are, read over by
  // the steps read again.
  int step = 0;
  const char* const lastData = last.data();
  const std::size_t lastSize = last.size();
  if (known) {
    const std::size_t same = FirstDifference(line.data(), lastData, std::min(line.size(), lastSize));
    while (step < kClose && ends_[step] + kLookedPast[step] <= same) ++step;
  }
  ScannedJournalLine& fields = fields_;
  Numbers& n = numbers_;
  if (step > 0) {
    const std::pair<int, std::string_view*> texts[] = {
        {kTime, &fields.time}, {kOperator, &fields.operatorName}, {kUsers, &fields.usersPath},
        {kInf, &fields.infPath}, {kName, &fields.name}, {kVia, &fields.via}, {kId, &fields.id},
        {kBatch, &fields.batch}};
    for (const auto& [textStep, text] : texts) {
      if (textStep < step) *text = Moved(*text, lastData, line.data(), 0);
    }
    reused_ = (1u << step) - 1;
  }
  const std::size_t sameEnd = known ? SameEnd(line, last) : 0;
  LineScanner s(line);
  s.Skip(step == 0 ? 0 : ends_[step - 1]);
  for (; step < kStepCount; ++step) {
    if (!RunStep(s, step, fields, n)) return nullptr;
    const std::size_t end = s.Position();
    const std::size_t lastEnd = ends_[step];
    ends_[step] = static_cast<std::uint32_t>(end);
    // The rest of the line the same bytes as the rest of the last one from the same
    // step on: the steps after it are the last line's too, moved.
    if (known && step + 1 < kStepCount) {
      const std::size_t rest = line.size() - end;
      if (rest == lastSize - lastEnd && rest <= sameEnd) {
        const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(end) - static_cast<std::ptrdiff_t>(lastEnd);
        for (int later = step + 1; later < kStepCount; ++later) {
          ends_[later] = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(ends_[later]) + shift);
          reused_ |= 1u << later;
        }
        const auto move = [&](std::string_view& text) { text = Moved(text, lastData, line.data(), shift); };
        if (step < kVia) move(fields.via);
        if (step < kId) move(fields.id);
        if (step < kBatch) move(fields.batch);
        if (step < kName) move(fields.name);
        if (step < kInf) move(fields.infPath);
        if (step < kUsers) move(fields.usersPath);
        if (step < kOperator) move(fields.operatorName);
        break;
      }
    }
  }
  if (!Finish(n, fields)) return nullptr;
  last_ = line;
  return &fields;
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
