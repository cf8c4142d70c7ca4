#include "userbase/journal_line.h"

#include <cstdio>

#include "platform/cp437_utf8.h"

namespace taltu {

namespace {

// Quotes, backslashes and control characters escaped; everything else as given.
void AppendEscaped(std::string& out, char32_t ch) {
  switch (ch) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (ch < 0x20) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(ch));
    out += text;
    return;
  }
  AppendUtf8(out, ch);
}

}  // namespace

std::size_t Utf8SequenceAt(std::string_view text, char32_t* ch) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length;
  char32_t value;
  if (lead < 0x80) {
    *ch = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *ch = value;
  return length;
}

namespace {

std::string Hex(const std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::int16_t BalanceOf(const std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
  return DecodeTimeBankRecord(bytes).BalanceMinutes;
}

}  // namespace

std::string JsonStringFromCp437(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Below 0x80 the code page is ASCII; control bytes stay bytes, escaped.
    AppendEscaped(out, byte < 0x80 ? static_cast<char32_t>(byte) : Cp437ToUnicode(byte));
  }
  return out + "\"";
}

std::string JsonStringFromHostText(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    char32_t ch = 0;
    std::size_t length = Utf8SequenceAt(text, &ch);
    if (length == 0) {
      // Not UTF-8: the byte kept as the escape of a lone surrogate U+DC80..U+DCFF, which
      // a reader decodes back to the byte (as Python's "surrogateescape" does).
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", 0xDC00u + static_cast<std::uint8_t>(text[0]));
      out += escape;
      text.remove_prefix(1);
      continue;
    }
    AppendEscaped(out, ch);
    text.remove_prefix(length);
  }
  return out + "\"";
}

std::string FormatJournalLine(const JournalEntry& e) {
  std::string line = "{";
  line += "\"time\":" + JsonStringFromHostText(e.time);
  line += ",\"operator\":" + JsonStringFromHostText(e.operatorName);
  line += ",\"users\":" + JsonStringFromHostText(e.usersPath);
  line += ",\"inf\":" + JsonStringFromHostText(e.infPath);
  line += ",\"user\":" + std::to_string(e.user);
  line += ",\"name\":" + JsonStringFromCp437(e.name);
  line += ",\"inf_record\":" + std::to_string(e.infRecord);
  line += ",\"offset\":" + std::to_string(e.offset);
  line += ",\"old\":\"" + Hex(e.oldBytes) + "\"";
  line += ",\"new\":\"" + Hex(e.newBytes) + "\"";
  line += ",\"old_balance\":" + std::to_string(BalanceOf(e.oldBytes));
  line += ",\"new_balance\":" + std::to_string(BalanceOf(e.newBytes));
  line += ",\"via\":" + JsonStringFromHostText(e.via);
  if (e.reverts != 0) line += ",\"reverts\":" + std::to_string(e.reverts);
  if (!e.id.empty()) line += ",\"change\":" + JsonStringFromHostText(e.id);
  if (!e.outcome.empty()) line += ",\"outcome\":" + JsonStringFromHostText(e.outcome);
  if (!e.reason.empty()) line += ",\"reason\":" + JsonStringFromHostText(e.reason);
  if (e.supersededBy) line += ",\"superseded_by\":\"" + Hex(*e.supersededBy) + "\"";
  line += "}\n";
  return line;
}

}  // namespace taltu
