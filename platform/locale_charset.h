// Whether the locale's character set is UTF-8 (after setlocale(LC_ALL, "")): the
// terminal and the reports' charts use Unicode glyphs only then, ASCII look-alikes
// otherwise.
#pragma once

namespace taltu {

bool LocaleIsUtf8();

}  // namespace taltu
