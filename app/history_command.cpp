#include "app/history_command.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "app/command_line.h"
#include "app/command_table.h"
#include "app/exit_codes.h"
#include "app/journal_board.h"
#include "app/save_settings.h"
#include "app/session.h"
#include "app/shell_commands.h"
#include "app/shell_text.h"
#include "platform/clock.h"
#include "platform/output_stream.h"
#include "platform/worker_threads.h"
#include "userbase/inf_format.h"
#include "userbase/journal_reader.h"
#include "userbase/journal_scan.h"

namespace taltu {

namespace {

constexpr std::size_t kColumns = 9;
constexpr std::array<std::string_view, kColumns> kTitles = {"Entry",   "Time", "Operator", "User", "Name",
                                                             "Balance", "Via",  "State",    "Batch"};
constexpr std::array<bool, kColumns> kRight = {true, false, false, true, false, true, false, false, false};
enum Column : std::size_t { kEntry, kTime, kOperator, kUser, kName, kBalance, kVia, kState, kBatch };

// The journal's bytes each thread is worth, and each part holds at least: parts much
// smaller than a thread's share, taken by whichever thread is free, so that a thread
// started late or slowed down holds up no one.
constexpr std::size_t kBytesPerThread = 1024 * 1024;
constexpr std::size_t kBytesPerPart = 256 * 1024;
constexpr std::size_t kMostParts = 256;
// Read in place, the journal's lines keep as many threads busy as the machine has
// cores: each part costs its thread no copy, only the look along its lines.
constexpr std::size_t kMostThreads = 16;

std::size_t LengthOf(std::string_view cell) {
  const bool ascii = std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? cell.size() : Utf8Length(cell);
}

// The characters of n as text, its sign included.
std::size_t Digits(std::int64_t n) {
  std::size_t length = n < 0 ? 2 : 1;
  for (std::uint64_t rest = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n); rest >= 10;
       rest /= 10) {
    ++length;
  }
  return length;
}

std::int16_t BalanceOf(const SliceBytes& bytes) { return TimeBankBalance(bytes); }

std::uint64_t Packed(const SliceBytes& bytes) {
  std::uint64_t value = 0;
  for (std::uint8_t b : bytes) value = (value << 8) | b;
  return value;
}

// What a run of the journal's lines has in common (one run of the program writes them
// all alike): the texts as the table shows them, worked out once for the run.
struct Context {
  std::string_view time, operatorName, infPath, via, batch;
  std::string timeText, operatorText, viaText, batchText;
  std::size_t timeLength = 0, operatorLength = 0, viaLength = 0, batchLength = 0;
  std::uint32_t path = 0;  // the place of infPath among the journal's paths
};

enum class Outcome : std::uint8_t { None, Refused, Superseded };
enum class RowState : std::uint8_t { Current, NotWritten, ChangedSince, OtherFile, Refused, Superseded, RevertedBy };

constexpr std::array<std::string_view, 6> kStateTexts = {"current",           "not written", "changed since",
                                                         "another USERS.INF", "refused",     "superseded"};

// A change line, small: a long journal holds a great many. Its name and change name are
// kept in its part's lineTexts, the texts it shares with its neighbours in a Context.
// Its balances are read from its bytes when its row is made, and the change that reverts
// it (rare) is kept aside in its part's revertedBy: 48 bytes, in this order without a gap.
struct Change {
  std::uint32_t nameAt = 0, nameLength = 0, idAt = 0, idLength = 0;  // in the part's lineTexts
  std::int32_t offset = 0;
  std::uint32_t line = 0;  // its place in the part, from 0
  std::uint32_t context = 0;
  std::uint32_t reverts = 0;
  std::uint16_t user = 0;
  SliceBytes oldBytes{}, newBytes{};
  Outcome outcome = Outcome::None;
  RowState state = RowState::ChangedSince;
  bool plainName = false;  // printable ASCII: the same bytes shown
};
static_assert(sizeof(Change) == 48);

// A change in the state RevertedBy: its place among its part's changes, and the number
// of the line that reverts it.
struct RevertedBy {
  std::uint32_t change = 0;
  std::uint32_t by = 0;
};

struct FollowUp {
  std::uint32_t line = 0;
  const JournalEntry* entry = nullptr;
};

struct Problem {
  std::uint32_t line = 0;
  std::string why;
};

// A growing buffer of the rows' text, written into in place: in room given to it (memory
// touched already) until it needs more.
class RowText {
 public:
  void Use(char* room, std::size_t capacity) {
    data_ = room;
    capacity_ = capacity;
    size_ = 0;
  }
  char* Room(std::size_t most) {
    if (capacity_ - size_ < most) {
      const std::size_t grown = std::max(capacity_ * 2, size_ + most + 4096);
      auto larger = std::make_unique_for_overwrite<char[]>(grown);
      if (size_ > 0) std::memcpy(larger.get(), data_, size_);
      own_ = std::move(larger);
      data_ = own_.get();
      capacity_ = grown;
    }
    return data_ + size_;
  }
  void Reserve(std::size_t bytes) { Room(bytes); }
  void Clear() { size_ = 0; }
  void Commit(char* end) { size_ = static_cast<std::size_t>(end - data_); }
  std::string_view View() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::unique_ptr<char[]> own_;
  std::size_t size_ = 0, capacity_ = 0;
};

// Texts kept past the read of their block, each where it was put for good.
// Small blocks first, larger ones as more is kept: a part mostly keeps the texts of a few
// runs, and memory taken on the threads grows their heaps, which holds up the others'
// page faults.
class TextArena {
 public:
  std::string_view Keep(std::string_view text) {
    if (text.empty()) return {};
    if (blocks_.empty() || block_ - used_ < text.size()) {
      if (!blocks_.empty()) block_ = std::min(block_ * 2, kMostBlock);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(block_, text.size())));
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, text.data(), text.size());
    used_ = text.size() > block_ ? block_ : used_ + text.size();
    return {at, text.size()};
  }

 private:
  static constexpr std::size_t kMostBlock = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_ = 1024, used_ = 0;
};

// What is left of a thread's stretch of memory, taken from its start.
struct ThreadRoom {
  std::byte* next = nullptr;
  std::byte* end = nullptr;
  // bytes of it aligned to align, or null when they do not fit.
  std::byte* Take(std::size_t bytes, std::size_t align) {
    if (next == nullptr) return nullptr;
    const std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(next) % align) % align;
    if (static_cast<std::size_t>(end - next) < pad + bytes) return nullptr;
    std::byte* const at = next + pad;
    next = at + bytes;
    return at;
  }
};

// A thread's buffer for the journal's bytes: in the thread's room, or of its own once a
// line longer than it is read.
struct ReadBuffer {
  char* data = nullptr;
  std::size_t capacity = 0;
  std::unique_ptr<char[]> own;
};

// Items kept in room given to them (a share of one block taken for every part at once,
// whose pages are touched only as the items fill them), or in memory of their own once
// they outgrow it. Only for types copied as bytes.
template <typename T>
class KeptItems {
 public:
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  void Give(T* room, std::size_t capacity) {
    data_ = room;
    capacity_ = capacity;
  }
  void push_back(const T& item) {
    if (size_ == capacity_) Grow(1);
    new (data_ + size_++) T(item);
  }
  void Append(const T* items, std::size_t count) {
    if (capacity_ - size_ < count) Grow(count);
    if (count > 0) std::memcpy(static_cast<void*>(data_ + size_), items, count * sizeof(T));
    size_ += count;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

 private:
  void Grow(std::size_t more) {
    const std::size_t capacity = std::max(capacity_ * 2, size_ + more + 64);
    auto larger = std::make_unique_for_overwrite<std::byte[]>(capacity * sizeof(T));
    if (size_ > 0) std::memcpy(larger.get(), static_cast<const void*>(data_), size_ * sizeof(T));
    own_ = std::move(larger);
    data_ = reinterpret_cast<T*>(own_.get());
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
  std::unique_ptr<std::byte[]> own_;
};

// The nearest later change of a slice by the bytes it found there: open addressing, as
// the journal's changes of one slice mostly find the same bytes.
class LaterChanges {
 public:
  struct Later {
    std::uint32_t number = 0;  // 0: none
    std::uint32_t reverts = 0;
  };

  // A slice's bytes and the nearest later change that found them there.
  struct Entry {
    std::uint32_t path = 0;
    std::int64_t offset = 0;
    std::uint64_t bytes = 0;
    Later later;
  };

  LaterChanges() : slots_(256) {}

  Later Find(std::uint32_t path, std::int64_t offset, std::uint64_t bytes) const {
    for (std::size_t i = Home(path, offset, bytes);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.later.number == 0) return {};
      if (s.bytes == bytes && s.offset == offset && s.path == path) return s.later;
    }
  }
  void Set(std::uint32_t path, std::int64_t offset, std::uint64_t bytes, Later later) {
    // The slot set last again, mostly: a run of changes of one slice.
    if (last_ != nullptr && last_->bytes == bytes && last_->offset == offset && last_->path == path) {
      last_->later = later;
      return;
    }
    if ((used_.size() + 1) * 2 > slots_.size()) Grow();
    Slot& s = Place(path, offset, bytes);
    if (s.later.number == 0) used_.push_back(static_cast<std::uint32_t>(&s - slots_.data()));
    s = {path, offset, bytes, later};
    last_ = &s;
  }
  void Set(const Entry& entry) { Set(entry.path, entry.offset, entry.bytes, entry.later); }

  // Every entry onto into, and none left: the map is taken again.
  void Drain(std::vector<Entry>& into) {
    for (const std::uint32_t i : used_) {
      into.push_back(slots_[i]);
      slots_[i] = {};
    }
    used_.clear();
    last_ = nullptr;
  }

 private:
  using Slot = Entry;

  std::size_t Home(std::uint32_t path, std::int64_t offset, std::uint64_t bytes) const {
    std::uint64_t h = bytes * 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(offset) * 0xC2B2AE3D27D4EB4Fu ^
                      static_cast<std::uint64_t>(path) * 0x165667B19E3779F9u;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }
  Slot& Place(std::uint32_t path, std::int64_t offset, std::uint64_t bytes) {
    for (std::size_t i = Home(path, offset, bytes);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (s.later.number == 0 || (s.bytes == bytes && s.offset == offset && s.path == path)) return s;
    }
  }
  void Grow() {
    last_ = nullptr;
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (std::uint32_t& i : used_) {
      const Slot& s = old[i];
      Slot& placed = Place(s.path, s.offset, s.bytes);
      placed = s;
      i = static_cast<std::uint32_t>(&placed - slots_.data());
    }
  }

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> used_;  // the slots taken
  Slot* last_ = nullptr;
};

struct Part {
  std::size_t from = 0, to = 0;  // the lines that start in these bytes of the journal are the part's
  bool last = false;             // to the journal's end, however far that is
  bool failed = false;           // a read of the journal failed
  std::uint32_t lines = 0;
  std::uint32_t base = 0;  // the lines of the parts before it
  std::vector<Context> contexts;
  KeptItems<Change> changes;
  std::vector<std::int64_t> offsets;  // its changes' slices, each once, in order: what the states read from disk
  std::vector<FollowUp> followUps;
  std::vector<Problem> problems;
  std::vector<RevertedBy> revertedBy;  // in the order of its changes, once the states are set
  // Its states as set on its own: its changes not written whose nearest later change of
  // the same bytes is not in it (each in a later part, or in none), from its last to its
  // first; the earliest of its changes of each slice's old bytes; the states found, a
  // bit each, and the highest line that reverts one of its changes.
  std::vector<std::uint32_t> unresolved;
  std::vector<LaterChanges::Entry> firsts;
  std::uint32_t seen = 0, mostRevertedBy = 0;
  std::deque<JournalEntry> kept;  // the lines the general reader read
  TextArena texts;                // the texts of the contexts that are kept
  KeptItems<char> lineTexts;      // each change's name and change name

  std::string_view Name(const Change& c) const { return {lineTexts.begin() + c.nameAt, c.nameLength}; }
  std::string_view Id(const Change& c) const { return {lineTexts.begin() + c.idAt, c.idLength}; }
  std::array<std::size_t, kColumns> width{};
  RowText* rows = nullptr;          // its rows once done, in a buffer of the thread that made them
  std::atomic<bool> done{false};
  std::atomic<bool> written{false};  // its rows are out: their buffer may take another part's
  std::exception_ptr failure;

  std::uint32_t Number(std::uint32_t line) const { return base + line + 1; }
};

void Widen(std::size_t& width, std::size_t length) { width = std::max(width, length); }

std::uint32_t ContextFor(Part& part, std::string_view time, std::string_view operatorName, std::string_view infPath,
                         std::string_view via, std::string_view batch, bool keep) {
  // Among the last few: lines of two runs, or of two paths, may alternate.
  constexpr std::size_t kLooked = 4;
  for (std::size_t i = part.contexts.size(); i-- > 0 && i + kLooked >= part.contexts.size();) {
    const Context& c = part.contexts[i];
    if (c.time == time && c.operatorName == operatorName && c.infPath == infPath && c.via == via && c.batch == batch) {
      return static_cast<std::uint32_t>(i);
    }
  }
  Context c;
  c.time = keep ? part.texts.Keep(time) : time;
  c.operatorName = keep ? part.texts.Keep(operatorName) : operatorName;
  c.infPath = keep ? part.texts.Keep(infPath) : infPath;
  c.via = keep ? part.texts.Keep(via) : via;
  c.batch = keep ? part.texts.Keep(batch) : batch;
  const auto local = LocalTimeOfUtcStamp(time);
  c.timeText = local ? PrintableHostText(*local) : PrintableHostText(time);
  c.operatorText = PrintableHostText(operatorName);
  c.viaText = PrintableHostText(via);
  c.batchText = PrintableHostText(batch);
  c.timeLength = LengthOf(c.timeText);
  c.operatorLength = LengthOf(c.operatorText);
  c.viaLength = LengthOf(c.viaText);
  c.batchLength = LengthOf(c.batchText);
  Widen(part.width[kTime], c.timeLength);
  Widen(part.width[kOperator], c.operatorLength);
  Widen(part.width[kBatch], c.batchLength);
  part.contexts.push_back(std::move(c));
  return static_cast<std::uint32_t>(part.contexts.size() - 1);
}

bool IsPlain(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The text at the end of the part's lineTexts: where it starts.
std::uint32_t KeepText(Part& part, std::string_view text) {
  if (part.lineTexts.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  const auto at = static_cast<std::uint32_t>(part.lineTexts.size());
  part.lineTexts.Append(text.data(), text.size());
  return at;
}

// The texts of a change line the scanner knows to be those of the line before it, which
// is the part's last change.
constexpr std::uint32_t kSameContext = JournalLineScanner::kSameTime | JournalLineScanner::kSameOperator |
                                       JournalLineScanner::kSameInf | JournalLineScanner::kSameVia |
                                       JournalLineScanner::kSameBatch;

void AddChange(Part& part, std::uint32_t line, std::string_view time, std::string_view operatorName,
               std::string_view infPath, std::string_view via, std::string_view batch, std::string_view name,
               std::string_view id, Change change, std::int16_t oldBalance, std::int16_t newBalance, bool keep,
               std::uint32_t same) {
  const Change* previous = part.changes.empty() ? nullptr : &part.changes.back();
  if (previous == nullptr) same = 0;
  // The last change's texts again when they are the same: one run's changes of one user
  // share a name, and journals written by older builds may share one change name.
  const bool sameName =
      (same & JournalLineScanner::kSameName) != 0 || (previous != nullptr && part.Name(*previous) == name);
  change.nameAt = sameName ? previous->nameAt : KeepText(part, name);
  change.nameLength = static_cast<std::uint32_t>(name.size());
  const bool sameId =
      (same & JournalLineScanner::kSameId) != 0 || (previous != nullptr && part.Id(*previous) == id);
  change.idAt = sameId ? previous->idAt : KeepText(part, id);
  change.idLength = static_cast<std::uint32_t>(id.size());
  change.line = line;
  change.context = (same & kSameContext) == kSameContext
                       ? previous->context
                       : ContextFor(part, time, operatorName, infPath, via, batch, keep);
  const Context& c = part.contexts[change.context];
  Widen(part.width[kUser], Digits(change.user));
  if (!sameName) Widen(part.width[kName], BoardTextLength(name));
  Widen(part.width[kBalance], Digits(oldBalance) + 4 + Digits(newBalance));
  Widen(part.width[kVia], c.viaLength + (change.reverts != 0 ? 4 + Digits(change.reverts) : 0));
  part.changes.push_back(change);
}

// One line of the part: in the writer's own shape at once, any other through the general
// reader. The line's bytes last only until the next block is read.
void ReadLine(Part& part, JournalLineScanner& scanner, std::string_view line, bool complete) {
  const std::uint32_t index = part.lines++;
  if (const ScannedJournalLine* taken = scanner.Take(line)) {
    const ScannedJournalLine& s = *taken;
    Change change;
    change.offset = static_cast<std::int32_t>(s.offset);
    change.oldBytes = s.oldBytes;
    change.newBytes = s.newBytes;
    change.user = static_cast<std::uint16_t>(s.user);
    change.reverts = s.reverts;
    change.plainName = true;
    AddChange(part, index, s.time, s.operatorName, s.infPath, s.via, s.batch, s.name, s.id, change, s.oldBalance,
              s.newBalance, true, scanner.SameAsLast());
    return;
  }
  auto parsed = ParseJournalLine(line);
  if (auto* entry = std::get_if<JournalEntry>(&parsed)) {
    const JournalEntry& e = part.kept.emplace_back(std::move(*entry));
    if (!e.outcome.empty()) {
      part.followUps.push_back({index, &e});
      return;
    }
    Change change;
    change.offset = static_cast<std::int32_t>(e.offset);
    change.oldBytes = e.oldBytes;
    change.newBytes = e.newBytes;
    change.user = static_cast<std::uint16_t>(e.user);
    change.reverts = e.reverts;
    change.plainName = IsPlain(e.name);
    AddChange(part, index, e.time, e.operatorName, e.infPath, e.via, e.batch, e.name, e.id, change,
              BalanceOf(e.oldBytes), BalanceOf(e.newBytes), false, 0);
  } else {
    std::string why = std::get<std::string>(std::move(parsed));
    if (!complete) why = "cut off at the end of the journal, " + why;
    part.problems.push_back({index, std::move(why)});
  }
}

// Where the journal's bytes come from, when they are read a block at a time: up to length
// bytes at offset at, fewer only at its end; nothing when they cannot be read.
using JournalSource = std::function<std::optional<std::size_t>(char* into, std::size_t length, std::size_t at,
                                                               bool mainThread)>;

// The journal's bytes: all of them where they lie (the text given, or the file's
// mapping), or read by source.
struct JournalInput {
  std::string_view inPlace;
  JournalSource source;  // none: inPlace holds every byte
  std::size_t size = 0;
};

// The part's lines where they lie: those that start in its bytes, the last of them read
// to its end.
void ReadPartInPlace(Part& part, std::string_view journal) {
  const char* const data = journal.data();
  const std::size_t size = journal.size();
  std::size_t start = part.from;
  // A line starts where the byte before it is a line end: the line that started before
  // the part is the part before's.
  if (start > 0) {
    const void* newline = std::memchr(data + start - 1, '\n', size - (start - 1));
    if (newline == nullptr) return;
    start = static_cast<std::size_t>(static_cast<const char*>(newline) - data) + 1;
  }
  JournalLineScanner scanner;
  while (start < size && (part.last || start < part.to)) {
    const void* newline = std::memchr(data + start, '\n', size - start);
    if (newline == nullptr) {
      ReadLine(part, scanner, std::string_view(data + start, size - start), false);
      return;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(newline) - data);
    ReadLine(part, scanner, std::string_view(data + start, end - start), true);
    start = end + 1;
  }
}

// The part's lines, read in blocks small enough to stay in the cache while they are read
// as lines: those that start in its bytes, the last of them read to its end.
// The thread's buffer, of capacity bytes, is grown for a line longer than it.
void ReadPart(Part& part, const JournalSource& source, bool mainThread, ReadBuffer& read) {
  char*& buffer = read.data;
  std::size_t& capacity = read.capacity;
  constexpr std::size_t kPast = 4096;
  // A line starts where the byte before it is a line end: the byte before the part is read too.
  std::size_t at = part.from > 0 ? part.from - 1 : 0;  // the journal's offset of buffer[0]
  std::size_t have = 0;
  bool skipping = part.from > 0;  // the line that started before the part is the part before's
  JournalLineScanner scanner;
  for (;;) {
    std::size_t want = capacity - have;
    if (!part.last) {
      const std::size_t end = at + have;
      want = std::min(want, end < part.to ? part.to - end : kPast);
    }
    const std::optional<std::size_t> n = source(buffer + have, want, at + have, mainThread);
    if (!n) {
      part.failed = true;
      return;
    }
    const bool atEnd = *n < want;
    have += *n;
    std::size_t start = 0;
    if (skipping) {
      const void* newline = std::memchr(buffer, '\n', have);
      if (newline == nullptr) {
        if (atEnd) return;
        at += have;
        have = 0;
        continue;
      }
      start = static_cast<std::size_t>(static_cast<const char*>(newline) - buffer) + 1;
      skipping = false;
    }
    for (;;) {
      if (!part.last && at + start >= part.to) return;
      const void* newline = std::memchr(buffer + start, '\n', have - start);
      if (newline == nullptr) break;
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(newline) - buffer);
      ReadLine(part, scanner, std::string_view(buffer + start, end - start), true);
      start = end + 1;
    }
    if (atEnd) {
      if (start < have && (part.last || at + start < part.to)) {
        ReadLine(part, scanner, std::string_view(buffer + start, have - start), false);
      }
      return;
    }
    // The line not yet ended to the front, and room for the rest of it: the lines before
    // it move or go.
    scanner.Forget();
    std::memmove(buffer, buffer + start, have - start);
    at += start;
    have -= start;
    if (have == capacity) {
      auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
      std::memcpy(larger.get(), buffer, have);
      read.own = std::move(larger);
      buffer = read.own.get();
      capacity *= 2;
    }
  }
}

// The offsets of the slices the part's changes name, each once and in order.
void KeepSliceOffsets(Part& part) {
  for (const Change& change : part.changes) {
    if (part.offsets.empty() || part.offsets.back() != change.offset) part.offsets.push_back(change.offset);
  }
  std::sort(part.offsets.begin(), part.offsets.end());
  part.offsets.erase(std::unique(part.offsets.begin(), part.offsets.end()), part.offsets.end());
}

// The room a part's changes and texts take at first: their memory
// grows past it only for a part of unusually short lines.
std::size_t ChangesFor(const Part& part) { return (part.to - part.from) / 256 + 16; }
std::size_t TextsFor(const Part& part) { return (part.to - part.from) / 6 + 64; }
std::size_t RoomFor(const Part& part) {
  return ChangesFor(part) * sizeof(Change) + TextsFor(part) + alignof(Change);
}

// The part's room, from the room of the thread that reads it, as far as it goes.
void GiveRoom(Part& part, ThreadRoom& room) {
  if (std::byte* at = room.Take(ChangesFor(part) * sizeof(Change), alignof(Change))) {
    part.changes.Give(reinterpret_cast<Change*>(at), ChangesFor(part));
  }
  if (std::byte* at = room.Take(TextsFor(part), 1)) part.lineTexts.Give(reinterpret_cast<char*>(at), TextsFor(part));
}

// Follow-up lines: each names the change it reports on, the nearest before it with that
// name; one that names none is said on err.
void ApplyFollowUps(std::span<Part> parts, OutputStream& err) {
  std::unordered_set<std::string_view> named;
  for (const Part& part : parts) {
    for (const FollowUp& f : part.followUps) named.insert(f.entry->id);
  }
  if (named.empty()) return;
  std::unordered_map<std::string_view, Change*> latest;
  for (Part& part : parts) {
    auto change = part.changes.begin();
    const auto upTo = [&](std::uint32_t line) {
      for (; change != part.changes.end() && change->line < line; ++change) {
        const std::string_view id = part.Id(*change);
        if (!id.empty() && named.count(id) != 0) latest[id] = &*change;
      }
    };
    for (const FollowUp& f : part.followUps) {
      upTo(f.line);
      const JournalEntry& e = *f.entry;
      const auto found = latest.find(e.id);
      if (found == latest.end()) {
        WriteCommandMessage(err, "journal line " + std::to_string(part.Number(f.line)) + ": says the change \"" + e.id +
                                     "\" was " + e.outcome + ", but no line before it records that change");
      } else {
        found->second->outcome = e.outcome == "refused" ? Outcome::Refused : Outcome::Superseded;
      }
    }
    upTo(std::numeric_limits<std::uint32_t>::max());  // for the follow-up lines of the parts after it
  }
}

// The state of each change: bytes on disk equal to a change's old ones may also mean
// that a later change put them back, so the nearest later change of the same slice that
// found this change's new bytes there shows it was written. Each part's states are set
// on its own, on the threads, from its last change to its first; the changes whose
// nearest later change is not in their part are then settled, also on the threads, from
// the earliest change of each slice's bytes in each part (PartFirsts).

// What the states read from disk, read before the parts' states are set: each path's
// place among the paths, whether it names the open USERS.INF, and the slices.
class DiskStates {
 public:
  DiskStates(const Board& board, std::span<Part> parts) : disk_(board) {
    std::unordered_map<std::string_view, std::uint32_t> pathIds;
    for (Part& part : parts) {
      for (Context& c : part.contexts) {
        const auto [id, added] = pathIds.emplace(c.infPath, static_cast<std::uint32_t>(pathIds.size()));
        c.path = id->second;
        if (added) boardInf_.push_back(disk_.NamesBoardInf(std::string(c.infPath)));
      }
    }
    // The slices the states need, read together (also those of changes refused or
    // superseded, which are not asked for, and of changes of other files, which cost a
    // read of a few bytes at most).
    std::vector<std::int64_t> offsets;
    for (const Part& part : parts) offsets.insert(offsets.end(), part.offsets.begin(), part.offsets.end());
    disk_.ReadSlices(std::move(offsets));
  }

  bool InBoardInf(std::uint32_t path) const { return boardInf_[path]; }
  // Asked of several threads at once.
  const std::optional<SliceBytes>& Slice(std::int64_t offset) const {
    const std::optional<SliceBytes>* slice = disk_.Read(offset);
    if (slice == nullptr) throw std::logic_error("a slice of the journal was not read");
    return *slice;
  }

 private:
  SliceStates disk_;
  std::vector<bool> boardInf_;  // by path
};

void Found(Part& part, RowState state) { part.seen |= 1u << static_cast<unsigned>(state); }

// The state a change not written takes from the nearest later change of its slice that
// found its new bytes there, if any.
void SettleNotWritten(Part& part, std::uint32_t i, LaterChanges::Later later) {
  Change& change = part.changes[i];
  if (later.number != 0) {
    if (later.reverts == part.Number(change.line)) {
      change.state = RowState::RevertedBy;
      part.revertedBy.push_back({i, later.number});
      part.mostRevertedBy = std::max(part.mostRevertedBy, later.number);
    } else {
      change.state = RowState::ChangedSince;
    }
  }
  Found(part, change.state);
}

// The part's states, from its last change to its first, as far as its own changes tell
// them; later is the thread's map, left empty.
void SetPartStates(const DiskStates& disk, Part& part, LaterChanges& later) {
  // The slice of the change before, mostly that of this one too: a run of changes of one
  // slice looks it up once.
  std::uint32_t runPath = std::numeric_limits<std::uint32_t>::max();
  std::int64_t runOffset = -1;
  bool runInBoardInf = false, runOnDisk = false;
  std::uint64_t runBytes = 0;
  for (std::size_t i = part.changes.size(); i-- > 0;) {
    Change& change = part.changes[i];
    if (change.outcome == Outcome::Refused) {
      change.state = RowState::Refused;  // its bytes never reached the disk: no evidence for others
      Found(part, change.state);
      continue;
    }
    const Context& c = part.contexts[change.context];
    if (change.outcome == Outcome::Superseded) {
      change.state = RowState::Superseded;
      Found(part, change.state);
    } else {
      if (c.path != runPath || change.offset != runOffset) {
        runPath = c.path;
        runOffset = change.offset;
        runInBoardInf = disk.InBoardInf(c.path);
        runOnDisk = false;
        if (runInBoardInf) {
          const std::optional<SliceBytes>& slice = disk.Slice(change.offset);
          runOnDisk = slice.has_value();
          if (runOnDisk) runBytes = Packed(*slice);
        }
      }
      if (!runInBoardInf) {
        change.state = RowState::OtherFile;
      } else if (runOnDisk && runBytes == Packed(change.newBytes)) {
        change.state = RowState::Current;
      } else if (runOnDisk && runBytes == Packed(change.oldBytes)) {
        change.state = RowState::NotWritten;
      } else {
        change.state = RowState::ChangedSince;
      }
      if (change.state == RowState::NotWritten) {
        const LaterChanges::Later found = later.Find(c.path, change.offset, Packed(change.newBytes));
        if (found.number == 0) {
          part.unresolved.push_back(static_cast<std::uint32_t>(i));
        } else {
          SettleNotWritten(part, static_cast<std::uint32_t>(i), found);
        }
      } else {
        Found(part, change.state);
      }
    }
    later.Set(c.path, change.offset, Packed(change.oldBytes), {part.Number(change.line), change.reverts});
  }
  later.Drain(part.firsts);
}

// Each slice's old bytes, and for each part that changed it the earliest change of it
// there: for the changes a part left open, the nearest later change in the parts after.
// Made once every part's states are set, then asked of several threads at once.
class PartFirsts {
 public:
  explicit PartFirsts(std::span<const Part> parts) {
    // Each slice's bytes numbered from 1, and the parts that changed it counted.
    LaterChanges ids;
    std::vector<std::uint32_t> counts;
    const auto idOf = [&](const LaterChanges::Entry& e) {
      std::uint32_t id = ids.Find(e.path, e.offset, e.bytes).number;
      if (id == 0) {
        counts.push_back(0);
        id = static_cast<std::uint32_t>(counts.size());
        ids.Set(e.path, e.offset, e.bytes, {id, 0});
      }
      return id - 1;
    };
    for (std::size_t p = parts.size(); p-- > 0;) {
      for (const LaterChanges::Entry& e : parts[p].firsts) ++counts[idOf(e)];
    }
    starts_.resize(counts.size() + 1);
    for (std::size_t id = 0; id < counts.size(); ++id) starts_[id + 1] = starts_[id] + counts[id];
    firsts_.resize(starts_.back());
    std::vector<std::uint32_t> filled(starts_.begin(), starts_.end() - 1);
    for (std::size_t p = parts.size(); p-- > 0;) {
      for (const LaterChanges::Entry& e : parts[p].firsts) {
        firsts_[filled[idOf(e)]++] = {static_cast<std::uint32_t>(p), e.later};
      }
    }
    ids_ = std::move(ids);
  }

  // The nearest change after the part of the slice's bytes; none: number 0.
  LaterChanges::Later After(std::size_t part, std::uint32_t path, std::int64_t offset, std::uint64_t bytes) const {
    const std::uint32_t id = ids_.Find(path, offset, bytes).number;
    if (id == 0) return {};
    // From the last part to the first: the parts after this one come first.
    const First* const begin = firsts_.data() + starts_[id - 1];
    const First* const end = firsts_.data() + starts_[id];
    const First* const after = std::partition_point(begin, end, [part](const First& f) { return f.part > part; });
    return after == begin ? LaterChanges::Later{} : after[-1].later;
  }

 private:
  struct First {
    std::uint32_t part = 0;
    LaterChanges::Later later;
  };
  LaterChanges ids_;
  std::vector<std::uint32_t> starts_;  // of each slice's bytes in firsts_
  std::vector<First> firsts_;
};

// The changes the part left open settled from the parts after it.
void SettleOpen(const PartFirsts& firsts, Part& part, std::size_t index) {
  for (const std::uint32_t i : part.unresolved) {
    const Change& change = part.changes[i];
    SettleNotWritten(part, i,
                     firsts.After(index, part.contexts[change.context].path, change.offset, Packed(change.newBytes)));
  }
  std::sort(part.revertedBy.begin(), part.revertedBy.end(),
            [](const RevertedBy& a, const RevertedBy& b) { return a.change < b.change; });
}

// The width of the State column, once every state is set.
std::size_t StateWidth(std::span<const Part> parts) {
  std::uint32_t seen = 0, mostRevertedBy = 0;
  for (const Part& part : parts) {
    seen |= part.seen;
    mostRevertedBy = std::max(mostRevertedBy, part.mostRevertedBy);
  }
  std::size_t width = 0;
  for (std::size_t state = 0; state < kStateTexts.size(); ++state) {
    if ((seen & (1u << state)) != 0) Widen(width, kStateTexts[state].size());
  }
  if ((seen & (1u << static_cast<unsigned>(RowState::RevertedBy))) != 0) Widen(width, 12 + Digits(mostRevertedBy));
  return width;
}

// The rows' layout once every width is known.
struct Layout {
  std::array<std::size_t, kColumns> width{};
  std::size_t shown = kColumns;  // without the Batch column when no change has a batch
};

char* Pad(char* at, std::size_t count) {
  std::memset(at, ' ', count);
  return at + count;
}
char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}
char* PutNumber(char* at, std::int64_t n, std::size_t width) {
  char digits[24];
  const std::size_t length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
  if (width > length) at = Pad(at, width - length);
  return Put(at, std::string_view(digits, length));
}
char* PutLeft(char* at, std::string_view text, std::size_t length, std::size_t width) {
  at = Put(at, text);
  return Pad(at, width - length);
}
// No blanks at the end of a row.
char* EndRow(char* start, char* at) {
  while (at > start && at[-1] == ' ') --at;
  *at++ = '\n';
  return at;
}

class RowWriter {
 public:
  RowWriter(const Layout& layout) : layout_(layout) {
    most_ = 2 * kColumns + 2;
    for (std::size_t w : layout.width) most_ += w;
  }

  void Unreadable(RowText& rows, std::uint32_t number) {
    char* const start = rows.Room(most_);
    char* at = PutNumber(start, number, layout_.width[kEntry]);
    for (std::size_t column = kTime; column < kState; ++column) at = Pad(at, 2 + layout_.width[column]);
    at = Pad(at, 2);
    at = Put(at, "unreadable");
    rows.Commit(EndRow(start, at));
  }

  // revertedBy: the line that reverts it, for a change in the state RevertedBy.
  void Row(RowText& rows, const Part& part, const Change& change, std::uint32_t revertedBy) {
    const Context& c = part.contexts[change.context];
    // The columns a row shares with the one before, mostly: those of its run (time,
    // operator) and those of its user (user, name), each made once for as long as they
    // last.
    if (&c != runOf_) RunColumns(c);
    if (&part != userPart_ || change.user != user_ || change.nameAt != nameAt_ || change.nameLength != nameLength_ ||
        change.plainName != plainName_) {
      UserColumns(part, change);
    }
    char* const start =
        rows.Room(most_ + runColumns_.size() + userColumns_.size() + c.viaText.size() + c.batchText.size());
    char* at = PutNumber(start, part.Number(change.line), layout_.width[kEntry]);
    at = Put(at, runColumns_);
    at = Put(at, userColumns_);
    char balance[32];
    char* b = std::to_chars(balance, balance + 8, BalanceOf(change.oldBytes)).ptr;
    b = Put(b, " -> ");
    b = std::to_chars(b, balance + sizeof balance, BalanceOf(change.newBytes)).ptr;
    const std::size_t balanceLength = static_cast<std::size_t>(b - balance);
    at = Pad(at, layout_.width[kBalance] - balanceLength);
    at = Put(at, std::string_view(balance, balanceLength));
    at = Pad(at, 2);
    at = Put(at, c.viaText);
    std::size_t viaLength = c.viaLength;
    if (change.reverts != 0) {
      char* const before = at;
      at = Put(at, " of ");
      at = std::to_chars(at, at + 16, change.reverts).ptr;
      viaLength += static_cast<std::size_t>(at - before);
    }
    at = Pad(at, layout_.width[kVia] - viaLength);
    at = Pad(at, 2);
    if (change.state == RowState::RevertedBy) {
      char* const before = at;
      at = Put(at, "reverted by ");
      at = std::to_chars(at, at + 16, revertedBy).ptr;
      at = Pad(at, layout_.width[kState] - static_cast<std::size_t>(at - before));
    } else {
      const std::string_view state = kStateTexts[static_cast<std::size_t>(change.state)];
      at = PutLeft(at, state, state.size(), layout_.width[kState]);
    }
    if (layout_.shown == kColumns) {
      at = Pad(at, 2);
      at = Put(at, c.batchText);
    }
    rows.Commit(EndRow(start, at));
  }

 private:
  // "  time  operator  " padded to their columns.
  void RunColumns(const Context& c) {
    runColumns_.assign(2, ' ');
    runColumns_ += c.timeText;
    runColumns_.append(layout_.width[kTime] - c.timeLength + 2, ' ');
    runColumns_ += c.operatorText;
    runColumns_.append(layout_.width[kOperator] - c.operatorLength + 2, ' ');
    runOf_ = &c;
  }
  // "user  name  " padded to their columns (texts not in ASCII take up to three bytes a
  // character).
  void UserColumns(const Part& part, const Change& change) {
    char digits[8];
    const std::size_t length =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, change.user).ptr - digits);
    userColumns_.assign(layout_.width[kUser] - length, ' ');
    userColumns_.append(digits, length);
    userColumns_.append(2, ' ');
    std::size_t nameLength = 0;
    if (change.plainName) {
      std::string_view name = part.Name(change);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      userColumns_ += name;
      nameLength = name.size();
    } else {
      nameLength = AppendBoardTextUtf8(userColumns_, part.Name(change));
    }
    userColumns_.append(layout_.width[kName] - nameLength + 2, ' ');
    userPart_ = &part;
    user_ = change.user;
    nameAt_ = change.nameAt;
    nameLength_ = change.nameLength;
    plainName_ = change.plainName;
  }

  const Layout& layout_;
  std::size_t most_ = 0;
  std::string runColumns_, userColumns_;
  const Context* runOf_ = nullptr;
  const Part* userPart_ = nullptr;
  std::uint16_t user_ = 0;
  std::uint32_t nameAt_ = 0, nameLength_ = 0;
  bool plainName_ = false;
};

// Rows made: a stretch as long as the stream's own buffer or longer written from where it
// is, not copied.
void WriteRowsOut(OutputStream& out, std::string_view text) {
  constexpr std::size_t kThrough = 64 * 1024;
  if (text.size() >= kThrough) {
    out.WriteThrough(text);
  } else {
    out.Write(text);
  }
}

// The part's rows in line order: its changes and the lines that are no entries.
void WriteRows(const Part& part, const Layout& layout, RowText& rows) {
  RowWriter writer(layout);
  auto problem = part.problems.begin();
  auto reverted = part.revertedBy.begin();
  for (std::size_t i = 0; i < part.changes.size(); ++i) {
    const Change& change = part.changes[i];
    for (; problem != part.problems.end() && problem->line < change.line; ++problem) {
      writer.Unreadable(rows, part.Number(problem->line));
    }
    std::uint32_t revertedBy = 0;
    if (reverted != part.revertedBy.end() && reverted->change == i) revertedBy = (reverted++)->by;
    writer.Row(rows, part, change, revertedBy);
  }
  for (; problem != part.problems.end(); ++problem) writer.Unreadable(rows, part.Number(problem->line));
}

// The parts' rows made by whichever thread takes the next part and written out in order
// by the calling thread, which makes them itself only when it is alone.
// Each thread makes them into two buffers of its own, each taken again once the part in
// it is written: the rows of a long journal are never all in memory at once.
class RowMaking {
 public:
  // Buffer 0 is the calling thread's; each buffer with room for the rows of the longest
  // part, in the thread's read buffer when that holds two.
  RowMaking(std::span<Part> parts, const Layout& layout, std::span<ThreadRoom> rooms)
      : parts_(parts), layout_(layout), buffers_(rooms.size()) {
    std::size_t rowBytes = 2 * kColumns + 1, most = 0;
    for (std::size_t w : layout.width) rowBytes += w;
    for (const Part& part : parts) most = std::max(most, (part.changes.size() + part.problems.size()) * rowBytes + 64);
    for (std::size_t thread = 0; thread < buffers_.size(); ++thread) {
      for (std::size_t b = 0; b < 2; ++b) {
        RowText& rows = buffers_[thread].rows[b];
        if (std::byte* at = rooms[thread].Take(most, 1)) {
          rows.Use(reinterpret_cast<char*>(at), most);
        } else {
          rows.Reserve(most);
        }
      }
    }
  }
  ~RowMaking() { Stop(); }

  // However the writing ends, no thread waits for it any longer.
  void Stop() {
    stop_.store(true);
    for (Part& part : parts_) {
      part.written.store(true, std::memory_order_release);
      part.written.notify_all();
    }
  }

  struct Buffers {
    RowText rows[2];
    Part* holding[2] = {nullptr, nullptr};
    std::size_t next = 0;
  };

  // Worker thread's loop (from 1): parts until none is left.
  void Work(std::size_t thread) {
    while (MakeNext(buffers_[thread], true)) {
    }
  }

  // alone: no worker was started, so this thread makes every part's rows.
  void WriteAll(OutputStream& out, bool alone) {
    Buffers& buffers = buffers_[0];
    for (Part& part : parts_) {
      while (!part.done.load(std::memory_order_acquire)) {
        if (!alone || !MakeNext(buffers, false)) AwaitChange(part.done, false, std::memory_order_acquire);
      }
      if (part.failure) std::rethrow_exception(part.failure);
      WriteRowsOut(out, part.rows->View());
      part.written.store(true, std::memory_order_release);
      part.written.notify_all();
    }
  }

 private:
  // The next part's rows into a free buffer: a worker waits for one, the writing thread
  // (which frees them) makes none without one. False when there is nothing to make.
  bool MakeNext(Buffers& buffers, bool mayWait) {
    const std::size_t b = buffers.next;
    if (Part* held = buffers.holding[b]; held != nullptr && !held->written.load(std::memory_order_acquire)) {
      if (!mayWait) return false;
      AwaitChange(held->written, false, std::memory_order_acquire);
    }
    if (stop_.load()) return false;
    const std::size_t i = next_.fetch_add(1);
    if (i >= parts_.size()) return false;
    Part& part = parts_[i];
    RowText& rows = buffers.rows[b];
    rows.Clear();
    try {
      WriteRows(part, layout_, rows);
    } catch (...) {
      part.failure = std::current_exception();
    }
    part.rows = &rows;
    buffers.holding[b] = &part;
    buffers.next = 1 - b;
    part.done.store(true, std::memory_order_release);
    part.done.notify_one();
    return true;
  }

  std::span<Part> parts_;
  const Layout& layout_;
  std::vector<Buffers> buffers_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
};

void WriteHeader(OutputStream& out, const Layout& layout) {
  std::string line;
  for (std::size_t column = 0; column < layout.shown; ++column) {
    if (column > 0) line += "  ";
    const std::size_t pad = layout.width[column] - kTitles[column].size();
    if (kRight[column]) line.append(pad, ' ');
    line += kTitles[column];
    if (!kRight[column]) line.append(pad, ' ');
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  line += '\n';
  out.Write(line);
}


}  // namespace

HistorySplit HistorySplitFor(std::size_t bytes) {
  return {std::clamp<std::size_t>(bytes / kBytesPerPart, 1, kMostParts), ThreadsFor(bytes, kBytesPerThread, kMostThreads)};
}

namespace {

// The memory of the program's own --history, given back by the program's end: that frees
// it all at once, faster than giving it back while the program runs. The last one's
// alone is kept (and reachable), however often the command runs.
template <typename T>
void LeaveToTheEnd(std::unique_ptr<T[]> block) {
  static T* left = nullptr;
  delete[] left;
  left = block.release();
}

// The table of the journal from input, of input.size bytes or more; false, with nothing
// written, when a read of it failed. read is called once every part is read: false when
// what was read is not the journal's. toTheEnd: the memory of the parts left to
// LeaveToTheEnd.
bool WriteHistoryFrom(const Board& board, const JournalInput& input, OutputStream& out, OutputStream& err,
                      HistorySplit split, const std::function<bool()>& read, bool toTheEnd,
                      WorkerThreads* ahead = nullptr) {
  const std::size_t size = input.size;
  const std::size_t count = std::max<std::size_t>(1, split.parts);
  // Threads started ahead take part however many there are.
  const std::size_t threads =
      ahead != nullptr ? ahead->Count() + 1 : std::clamp<std::size_t>(split.threads, 1, count);
  std::unique_ptr<Part[]> storage(new Part[count]);
  const std::span<Part> parts(storage.get(), count);
  for (std::size_t i = 0; i < count; ++i) {
    parts[i].from = size / count * i;
    parts[i].to = i + 1 == count ? size : size / count * (i + 1);
    parts[i].last = i + 1 == count;
  }
  // The time zone read before the threads, not by each of them at once.
  (void)LocalTimeOfUtcStamp("2000-01-01T00:00:00Z");
  // The memory the parts need, taken here before the threads: memory taken or given back
  // on them would have each wait for the others' page faults. Each thread fills a stretch
  // of its own, 2 MiB from any other's: threads that touch new pages in the same 2 MiB
  // wait for one another (the system locks the page table those pages share). A part
  // gets its room from the thread that reads it, its rows from the one that makes them;
  // what does not fit takes memory of its own. Pages are touched only as they are filled.
  // Small enough to stay in the cache while it is read; none for bytes read in place.
  const std::size_t kBlock = input.source ? 256 * 1024 : 0;
  constexpr std::size_t kApart = 2 * 1024 * 1024;
  std::size_t partsRoom = 0;
  for (const Part& part : parts) partsRoom += RoomFor(part);
  const std::size_t rowsRoom = 2 * (size / count + 64 * 1024);
  const std::size_t each = (partsRoom * 3 / 2 / threads + kBlock + rowsRoom + kApart - 1) / kApart * kApart;
  auto room = std::make_unique_for_overwrite<std::byte[]>(threads * each + kApart);
  std::byte* const first = room.get() + (kApart - reinterpret_cast<std::uintptr_t>(room.get()) % kApart) % kApart;
  std::vector<ThreadRoom> rooms(threads);
  std::vector<ReadBuffer> buffers(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    rooms[t] = {first + t * each, first + (t + 1) * each};
    buffers[t].data = reinterpret_cast<char*>(rooms[t].Take(kBlock, 1));
    buffers[t].capacity = kBlock;
  }
  // One set of threads for every step: each takes parts until none is left (reading
  // them, setting their states on their own, settling those the parts after tell), and
  // waits between the steps while this thread does what needs every part, then makes
  // rows.
  enum : int { kReading, kSetting, kSettling, kRows, kEnding };
  std::atomic<int> step{kReading};
  std::array<std::atomic<std::size_t>, kRows> next{}, done{};
  std::optional<DiskStates> disk;
  std::optional<PartFirsts> firsts;
  std::optional<RowMaking> making;
  // The parts read at the same time lie 2 MiB apart in the journal, as their memory does
  // (the pages of a mapping too share a page table per 2 MiB): the first parts of each
  // 2 MiB first, then the second ones, and so on.
  std::vector<std::uint32_t> readOrder(count);
  const std::size_t perApart = std::max<std::size_t>(1, std::min(count, kApart / std::max<std::size_t>(1, size / count)));
  for (std::size_t k = 0, column = 0; column < perApart; ++column) {
    for (std::size_t i = column; i < count; i += perApart) readOrder[k++] = static_cast<std::uint32_t>(i);
  }
  const auto eachPart = [&](int at, std::size_t thread, const auto& work) {
    for (std::size_t k; (k = next[at].fetch_add(1)) < count;) {
      const std::size_t i = at == kReading ? readOrder[k] : k;
      try {
        work(i);
      } catch (...) {
        if (thread == 0) throw;  // the program's end, or memory run out, on this thread
        parts[i].failure = std::current_exception();
      }
      done[at].fetch_add(1);
      done[at].notify_all();
    }
  };
  const auto stepOn = [&](int at, std::size_t thread) {
    switch (at) {
      case kReading: eachPart(kReading, thread, [&](std::size_t i) {
          GiveRoom(parts[i], rooms[thread]);
          if (input.source) {
            ReadPart(parts[i], input.source, thread == 0, buffers[thread]);
          } else {
            ReadPartInPlace(parts[i], input.inPlace);
          }
          KeepSliceOffsets(parts[i]);
        });
        break;
      case kSetting: {
        LaterChanges later;
        eachPart(kSetting, thread, [&](std::size_t i) { SetPartStates(*disk, parts[i], later); });
        break;
      }
      case kSettling: eachPart(kSettling, thread, [&](std::size_t i) { SettleOpen(*firsts, parts[i], i); }); break;
    }
  };
  // The calling thread's step, once every part has been through it.
  const auto allThrough = [&](int at) {
    stepOn(at, 0);
    for (std::size_t n; (n = done[at].load()) < count;) AwaitChange(done[at], n);
    for (const Part& part : parts) {
      if (part.failure) std::rethrow_exception(part.failure);
    }
  };
  const auto nextStep = [&](int at) {
    step.store(at);
    step.notify_all();
  };
  std::optional<WorkerThreads> own;
  WorkerThreads& workers = ahead != nullptr ? *ahead : own.emplace(threads - 1);
  workers.Give([&](std::size_t i) {
    for (int at = kReading; at < kRows; ++at) {
      AwaitChange(step, at - 1);
      if (step.load() == kEnding) return;
      stepOn(at, i + 1);
    }
    AwaitChange(step, static_cast<int>(kSettling));
    if (step.load() == kRows) making->Work(i + 1);
  });
  // However this ends, no worker waits for this thread any longer once it leaves, and
  // none is left at work once it has left: threads started ahead outlive this call.
  struct Release {
    std::atomic<int>& step;
    std::optional<RowMaking>& making;
    WorkerThreads& workers;
    ~Release() {
      if (making) making->Stop();
      if (step.load() < kRows) step.store(kEnding);
      step.notify_all();
      workers.End();
    }
  } release{step, making, workers};
  stepOn(kReading, 0);
  for (std::size_t n; (n = done[kReading].load()) < count;) AwaitChange(done[kReading], n);
  const bool whole = read();
  for (const Part& part : parts) {
    if (part.failure) std::rethrow_exception(part.failure);
  }
  if (!whole || std::any_of(parts.begin(), parts.end(), [](const Part& part) { return part.failed; })) return false;

  std::uint32_t lines = 0;
  for (Part& part : parts) {
    part.base = lines;
    lines += part.lines;
  }
  for (const Part& part : parts) {
    for (const Problem& problem : part.problems) {
      WriteCommandMessage(err, "journal line " + std::to_string(part.Number(problem.line)) + ": " + problem.why);
    }
  }
  ApplyFollowUps(parts, err);

  Layout layout;
  for (std::size_t column = 0; column < kColumns; ++column) layout.width[column] = kTitles[column].size();
  for (const Part& part : parts) {
    for (std::size_t column = 0; column < kColumns; ++column) Widen(layout.width[column], part.width[column]);
    std::uint32_t last = 0;
    if (!part.changes.empty()) last = part.changes.back().line + 1;
    if (!part.problems.empty()) {
      last = std::max(last, part.problems.back().line + 1);
      Widen(layout.width[kState], std::string_view("unreadable").size());
    }
    if (last != 0) Widen(layout.width[kEntry], Digits(part.base + last));
  }
  disk.emplace(board, parts);
  nextStep(kSetting);
  allThrough(kSetting);
  firsts.emplace(parts);
  nextStep(kSettling);
  allThrough(kSettling);
  Widen(layout.width[kState], StateWidth(parts));
  layout.shown = layout.width[kBatch] > kTitles[kBatch].size() ? kColumns : kColumns - 1;

  WriteHeader(out, layout);

  making.emplace(parts, layout, std::span<ThreadRoom>(rooms));
  nextStep(kRows);
  making->WriteAll(out, !workers.AnyStarted());
  workers.Join();
  if (toTheEnd) {
    // The parts too: a long journal's parts hold many small blocks.
    LeaveToTheEnd(std::move(room));
    LeaveToTheEnd(std::move(storage));
  }
  return true;
}

}  // namespace

void WriteHistory(const Board& board, std::string_view journal, OutputStream& out, OutputStream& err,
                  HistorySplit split) {
  JournalInput input{journal, nullptr, journal.size()};
  if (split.inBlocks) {
    input.source = [journal](char* into, std::size_t length, std::size_t at, bool) {
      const std::string_view bytes = journal.substr(std::min(at, journal.size()), length);
      if (!bytes.empty()) std::memcpy(into, bytes.data(), bytes.size());
      return std::optional<std::size_t>(bytes.size());
    };
  }
  WriteHistoryFrom(board, input, out, err, split, [] { return true; }, false);
}

int RunHistoryCommand(CommandContext& context) {
  KeepFreedMemoryToTheEnd();
  // The threads started before the journal is opened, as many as its size asks for: a
  // thread takes a while to start.
  std::optional<WorkerThreads> ahead;
  const HistorySplit guess =
      HistorySplitFor(JournalSizeAhead(JournalPathFor(context.session.options, context.session.board)));
  if (guess.threads > 1) ahead.emplace(guess.threads - 1);
  const std::unique_ptr<JournalForReading> journal = OpenBoardJournal(context.session, context.err);
  if (!journal) return kExitFailure;
  if (journal->Missing()) {
    WriteHistory(context.session.board, {}, context.out, context.err, HistorySplit{});
    return kExitSuccess;
  }
  // Read where its bytes lie when it can be mapped, a block at a time when not.
  JournalInput input{journal->Mapped(), nullptr, journal->Size()};
  if (input.inPlace.empty()) {
    input.source = [&journal](char* into, std::size_t length, std::size_t at, bool mainThread) {
      return journal->ReadAt(into, length, at, mainThread);
    };
  }
  // The journal's lock is given back once it is read, not held while the table is written
  // (standard output may be a pipe that is read slowly, or not at all).
  const auto read = [&journal] {
    const bool whole = journal->ReadWhole();
    journal->Close();
    return whole;
  };
  if (!WriteHistoryFrom(context.session.board, input, context.out, context.err, HistorySplitFor(journal->Size()),
                        read, true, ahead ? &*ahead : nullptr)) {
    WriteCommandMessage(context.err, "the journal cannot be read: " + journal->Failure().value_or(""));
    return kExitFailure;
  }
  journal->LeaveMappingToTheEnd();
  return kExitSuccess;
}

}  // namespace taltu
