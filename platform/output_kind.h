// What an output can show: how wide the terminal behind it is, for charts fitted to it,
// and whether the locale's character set is UTF-8 (after setlocale(LC_ALL, "")), for
// Unicode glyphs in place of ASCII look-alikes.
#pragma once

namespace taltu {

inline constexpr int kColumnsWithoutTerminal = 80;

// The terminal's columns when fd is a terminal that knows its size; 80 otherwise (a
// pipe, a file, a terminal that reports 0).
int OutputColumns(int fd);

bool LocaleIsUtf8();

}  // namespace taltu
