// JSON string literals: the one escaper of the program, with a front end for board text
// (code page 437) and one for host text (paths, names, reasons, the report's UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace taltu {

// Both return the literal with its quotes. A quote and a backslash get a backslash; a
// line end, a carriage return and a tab are \n, \r and \t; every other character below
// U+0020 is \u00XX in upper-case hexadecimal; everything else is its UTF-8.

// Code page 437 bytes: below 0x80 the byte itself (control bytes stay controls, escaped),
// from 0x80 up its glyph.
std::string JsonStringFromCp437(std::string_view bytes);

// Host text, kept byte for byte: valid UTF-8 as its characters, any other byte b as the
// escape \uDCbb (U+DC80..U+DCFF), which the journal's reader, and Python's
// "surrogateescape", turn back into the byte.
std::string JsonStringFromHostText(std::string_view text);

}  // namespace taltu
