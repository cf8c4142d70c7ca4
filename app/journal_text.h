// Host text read from the journal (paths, the operator, the time, the reasons, whatever a
// hand-edited line holds) made fit for standard output and standard error.
#pragma once

#include <string>
#include <string_view>

namespace taltu {

// Valid UTF-8 printable characters as they are; every other byte (C0 controls, DEL, the
// bytes of a C1 control, bytes that are not UTF-8) as its code page 437 glyph, as board
// text is shown: no byte of it reaches a terminal as a control.
std::string PrintableHostText(std::string_view text);

}  // namespace taltu
