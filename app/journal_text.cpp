#include "app/journal_text.h"

#include <cstdint>

#include "platform/cp437_utf8.h"
#include "userbase/journal_line.h"

namespace taltu {

std::string PrintableHostText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t ch = 0;
    std::size_t length = Utf8SequenceAt(text, &ch);
    if (length != 0 && ch >= 0x20 && ch != 0x7F && (ch < 0x80 || ch > 0x9F)) {
      out.append(text.substr(0, length));
    } else {
      if (length == 0) length = 1;
      for (std::size_t i = 0; i < length; ++i) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(text[i])));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace taltu
