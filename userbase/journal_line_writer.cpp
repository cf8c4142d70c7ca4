#include "userbase/journal_line_writer.h"

#include <charconv>

#include "platform/json_string.h"

namespace taltu {

namespace {

// Each byte of code page 437 as it stands inside a JSON string, from the one escaper.
const std::array<std::string, 256>& Cp437JsonBytes() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) {
      const std::string quoted = JsonStringFromCp437(std::string(1, static_cast<char>(b)));
      t[static_cast<std::size_t>(b)] = quoted.substr(1, quoted.size() - 2);
    }
    return t;
  }();
  return table;
}

// A byte that stands for itself in a JSON string.
bool Plain(unsigned char b) { return b >= 0x20 && b < 0x80 && b != '"' && b != '\\'; }

void AppendCp437Json(std::string& out, std::string_view bytes) {
  const auto& table = Cp437JsonBytes();
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (Plain(b)) continue;
    out.append(bytes.data() + run, i - run);
    out += table[b];
    run = i + 1;
  }
  out.append(bytes.data() + run, bytes.size() - run);
  out += '"';
}

void AppendNumber(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendHex(std::string& out, const std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[2 * kTimeBankRecordSize + 2];
  text[0] = '"';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[1 + 2 * i] = kDigits[bytes[i] >> 4];
    text[2 + 2 * i] = kDigits[bytes[i] & 0x0F];
  }
  text[sizeof text - 1] = '"';
  out.append(text, sizeof text);
}

std::int64_t BalanceOf(const std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
  return DecodeTimeBankRecord(bytes).BalanceMinutes;
}

}  // namespace

JournalLineWriter::JournalLineWriter(std::string_view operatorName, std::string_view usersPath,
                                     std::string_view infPath, std::string_view batch) {
  sharedHead_ = ",\"operator\":" + JsonStringFromHostText(operatorName) + ",\"users\":" +
                JsonStringFromHostText(usersPath) + ",\"inf\":" + JsonStringFromHostText(infPath) + ",\"user\":";
  if (!batch.empty()) batch_ = ",\"batch\":" + JsonStringFromHostText(batch);
  viaJson_ = JsonStringFromHostText(via_);
  timeJson_ = JsonStringFromHostText(time_);
}

void JournalLineWriter::Append(std::string& out, const Line& line) {
  if (line.via != via_) {
    via_ = line.via;
    viaJson_ = JsonStringFromHostText(via_);
  }
  if (line.time != time_) {
    time_ = line.time;
    timeJson_ = JsonStringFromHostText(time_);
  }
  out += "{\"time\":";
  out += timeJson_;
  out += sharedHead_;
  AppendNumber(out, line.user);
  out += ",\"name\":";
  AppendCp437Json(out, line.name);
  out += ",\"inf_record\":";
  AppendNumber(out, line.infRecord);
  out += ",\"offset\":";
  AppendNumber(out, line.offset);
  out += ",\"old\":";
  AppendHex(out, line.oldBytes);
  out += ",\"new\":";
  AppendHex(out, line.newBytes);
  out += ",\"old_balance\":";
  AppendNumber(out, BalanceOf(line.oldBytes));
  out += ",\"new_balance\":";
  AppendNumber(out, BalanceOf(line.newBytes));
  out += ",\"via\":";
  out += viaJson_;
  if (line.reverts != 0) {
    out += ",\"reverts\":";
    AppendNumber(out, line.reverts);
  }
  // The change's name is digits, letters and dashes: nothing in it to escape.
  out += ",\"change\":\"";
  AppendChangeId(out, line.id);
  out += '"';
  out += batch_;
  out += "}\n";
}

}  // namespace taltu
