/*
 * Works from the front of the text, one decoded character or one stray byte at a time, until none
 * is left.
 */
#include "app/journal_text.h"

#include <cstdint>

#include "platform/cp437_utf8.h"

namespace taltu {

std::string PrintableHostText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Char decoded = DecodeUtf8Char(text);
    const bool complete = decoded.status == Utf8Char::Status::Complete;
    // A failed decode uses up one byte, so decoding resumes at the very next one.
    const std::size_t length = complete ? decoded.length : 1;
    const char32_t ch = decoded.ch;
    if (complete && ch >= 0x20 && ch != 0x7F && (ch < 0x80 || ch > 0x9F)) {
      out.append(text.substr(0, length));
    } else {
      // A C1 control such as C2 9B decodes as complete with length 2, so both its bytes become
      // glyphs.
      for (std::size_t i = 0; i < length; ++i) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(text[i])));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace taltu
