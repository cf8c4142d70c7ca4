// Board text for reports on standard output: code page 437 bytes as their glyphs in
// UTF-8, so that no byte of a name reaches a terminal or a parser as a control byte.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace taltu {

// The bytes as UTF-8, trailing blanks and zero bytes (the field's padding) dropped.
std::string BoardTextUtf8(std::string_view bytes);
// The same appended to out; gives its length in characters (one per byte kept).
std::size_t AppendBoardTextUtf8(std::string& out, std::string_view bytes);
std::size_t BoardTextLength(std::string_view bytes);
// The same as a JSON string literal, quotes included, appended to out: what
// JsonStringFromHostText makes of BoardTextUtf8(bytes).
void AppendBoardTextJson(std::string& out, std::string_view bytes);

// Characters, not bytes, of a UTF-8 text (for column alignment).
std::size_t Utf8Length(std::string_view text);

// One line of an aligned text table: each cell padded to its column's width (on the
// left where right[c]), two blanks between columns, no trailing blanks, a line end.
std::string AlignedLine(std::span<const std::string> cells, std::span<const std::size_t> width,
                        std::span<const bool> right);

}  // namespace taltu
