// Board text for reports on standard output: code page 437 bytes as their glyphs in
// UTF-8, so that no byte of a name reaches a terminal or a parser as a control byte.
#pragma once

#include <string>
#include <string_view>

namespace taltu {

// The bytes as UTF-8, trailing blanks and zero bytes (the field's padding) dropped.
std::string BoardTextUtf8(std::string_view bytes);

// Characters, not bytes, of a UTF-8 text (for column alignment).
std::size_t Utf8Length(std::string_view text);

}  // namespace taltu
