/*
 * Builds each literal in one pass: the front end turns its input into code points and
 * AppendEscaped decides how each is written. Host bytes that do not decode skip that step and go
 * straight to AppendUnitEscape.
 */
#include "platform/json_string.h"

#include <cstdint>

#include "platform/cp437_utf8.h"

namespace taltu {

namespace {

void AppendUnitEscape(std::string& out, std::uint32_t unit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0x0F];
}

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
    AppendUnitEscape(out, ch);
    return;
  }
  AppendUtf8(out, ch);
}

}  // namespace

std::string JsonStringFromCp437(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    // char may be signed, and a byte from 0x80 up would then be negative in the comparison.
    const auto byte = static_cast<std::uint8_t>(c);
    AppendEscaped(out, byte < 0x80 ? static_cast<char32_t>(byte) : Cp437ToUnicode(byte));
  }
  return out + "\"";
}

std::string JsonStringFromHostText(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const Utf8Char decoded = DecodeUtf8Char(text);
    if (decoded.status != Utf8Char::Status::Complete) {
      // The byte as the escape of a lone low surrogate, U+DC80..U+DCFF.
      AppendUnitEscape(out, 0xDC00u + static_cast<std::uint8_t>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    AppendEscaped(out, decoded.ch);
    text.remove_prefix(decoded.length);
  }
  return out + "\"";
}

}  // namespace taltu
