/*
 * Puts a journal line together from a ready-made head, the line's own fields gathered in a stack
 * buffer, and a ready-made tail with the batch. The constructor prepares the shared pieces; Append
 * rebuilds the head or the JSON of via only when time or via differs from the line before. Because
 * Append changes that kept state, one writer must not be used by two threads at once. Keys, their
 * order and the rule for "reverts" have to change together with FormatJournalLine.
 */
#include "userbase/journal_line_writer.h"

#include <charconv>
#include <cstring>

#include "platform/json_string.h"

namespace taltu {

namespace {

// Each byte of code page 437 as it stands inside a JSON string, from the one escaper.
const std::array<std::string, 256>& Cp437JsonBytes() {
  // Built on the first call and then only read; the language makes the first use of a local static
  // safe between threads.
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) {
      const std::string quoted = JsonStringFromCp437(std::string(1, static_cast<char>(b)));
      // Cuts off the quotes the escaper puts around its result, as PutCp437Json writes one pair
      // around the whole name.
      t[static_cast<std::size_t>(b)] = quoted.substr(1, quoted.size() - 2);
    }
    return t;
  }();
  return table;
}

// A byte that stands for itself in a JSON string.
bool Plain(unsigned char b) { return b >= 0x20 && b < 0x80 && b != '"' && b != '\\'; }

// A line put together in a buffer of its own and appended to the text at once: one
// append per line rather than one per field.
class LineBuffer {
 public:
  explicit LineBuffer(std::string& out) : out_(out) {}
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  // Whatever is still buffered reaches the text only here, at the end of the object's scope.
  ~LineBuffer() { Flush(); }

  void Put(std::string_view text) {
    // With 1000 bytes used, a text of 30 does not fit in the 24 left: the buffer is emptied first,
    // which keeps the order, and the text starts at 0. One longer than the whole buffer goes
    // straight to the output.
    if (text.size() > sizeof buffer_ - used_) {
      Flush();
      if (text.size() > sizeof buffer_) {
        out_.append(text);
        return;
      }
    }
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
  }

  void PutNumber(std::int64_t value) {
    // The longest 64-bit number takes 20 characters with its sign, so to_chars cannot run out of
    // room and its error code needs no look.
    Room(24);
    used_ = static_cast<std::size_t>(std::to_chars(buffer_ + used_, buffer_ + sizeof buffer_, value).ptr - buffer_);
  }

  void PutHex(const std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    Room(2 * kTimeBankRecordSize + 2);
    char* to = buffer_ + used_;
    *to++ = '"';
    for (std::uint8_t b : bytes) {
      *to++ = kDigits[b >> 4];
      *to++ = kDigits[b & 0x0F];
    }
    *to++ = '"';
    used_ = static_cast<std::size_t>(to - buffer_);
  }

  void PutCp437Json(std::string_view bytes) {
    const auto& table = Cp437JsonBytes();
    Put("\"");
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (Plain(b)) continue;
      // The plain bytes since the last escaped one go in as one piece, possibly an empty one; run
      // then starts after this byte.
      Put(bytes.substr(run, i - run));
      Put(table[b]);
      run = i + 1;
    }
    Put(bytes.substr(run));
    Put("\"");
  }

  void Flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

 private:
  void Room(std::size_t n) {
    if (n > sizeof buffer_ - used_) Flush();
  }

  std::string& out_;
  char buffer_[1024];
  std::size_t used_ = 0;
};

std::int64_t BalanceOf(const std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
  return DecodeTimeBankRecord(bytes).BalanceMinutes;
}

}  // namespace

JournalLineWriter::JournalLineWriter(std::string_view operatorName, std::string_view usersPath,
                                     std::string_view infPath, std::string_view batch) {
  sharedHead_ = ",\"operator\":" + JsonStringFromHostText(operatorName) + ",\"users\":" +
                JsonStringFromHostText(usersPath) + ",\"inf\":" + JsonStringFromHostText(infPath) + ",\"user\":";
  if (!batch.empty()) batch_ = ",\"batch\":" + JsonStringFromHostText(batch);
  batch_ += "}\n";
  // via_ and time_ are still empty here. Their JSON is made all the same, since a first line with
  // an empty via or time looks unchanged to Append.
  viaJson_ = JsonStringFromHostText(via_);
  head_ = "{\"time\":" + JsonStringFromHostText(time_) + sharedHead_;
}

void JournalLineWriter::Append(std::string& out, const Line& line) {
  if (line.via != via_) {
    via_ = line.via;
    viaJson_ = JsonStringFromHostText(via_);
  }
  if (line.time != time_) {
    time_ = line.time;
    head_ = "{\"time\":" + JsonStringFromHostText(time_) + sharedHead_;
  }
  {
    // The inner scope ends this buffer before AppendChangeId writes to out directly; otherwise the
    // id would land ahead of the buffered fields.
    LineBuffer text(out);
    text.Put(head_);
    text.PutNumber(line.user);
    text.Put(",\"name\":");
    text.PutCp437Json(line.name);
    text.Put(",\"inf_record\":");
    text.PutNumber(line.infRecord);
    text.Put(",\"offset\":");
    text.PutNumber(line.offset);
    text.Put(",\"old\":");
    text.PutHex(line.oldBytes);
    text.Put(",\"new\":");
    text.PutHex(line.newBytes);
    text.Put(",\"old_balance\":");
    text.PutNumber(BalanceOf(line.oldBytes));
    text.Put(",\"new_balance\":");
    text.PutNumber(BalanceOf(line.newBytes));
    text.Put(",\"via\":");
    text.Put(viaJson_);
    if (line.reverts != 0) {
      text.Put(",\"reverts\":");
      text.PutNumber(line.reverts);
    }
    // The change's name is digits, letters and dashes: nothing in it to escape.
    text.Put(",\"change\":\"");
  }
  AppendChangeId(out, line.id);
  out += '"';
  out += batch_;
}

}  // namespace taltu
