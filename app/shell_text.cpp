#include "app/shell_text.h"

#include <cstdint>

#include "platform/cp437_utf8.h"

namespace taltu {

std::string BoardTextUtf8(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.remove_suffix(1);
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(ch);
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
  return out;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  while (!text.empty()) {
    const Utf8Char decoded = DecodeUtf8Char(text);
    text.remove_prefix(decoded.status == Utf8Char::Status::Complete ? decoded.length : 1);
    ++n;
  }
  return n;
}

std::string AlignedLine(std::span<const std::string> cells, std::span<const std::size_t> width,
                        std::span<const bool> right) {
  std::string text;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    const std::string pad(width[c] - Utf8Length(cells[c]), ' ');
    if (c > 0) text += "  ";
    text += right[c] ? pad + cells[c] : cells[c] + pad;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text + "\n";
}

std::string PrintableHostText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Char decoded = DecodeUtf8Char(text);
    const bool complete = decoded.status == Utf8Char::Status::Complete;
    const std::size_t length = complete ? decoded.length : 1;
    const char32_t ch = decoded.ch;
    if (complete && ch >= 0x20 && ch != 0x7F && (ch < 0x80 || ch > 0x9F)) {
      out.append(text.substr(0, length));
    } else {
      for (std::size_t i = 0; i < length; ++i) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(text[i])));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace taltu
