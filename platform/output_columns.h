// How wide the terminal behind a report's output is, for charts fitted to it.
#pragma once

namespace taltu {

inline constexpr int kColumnsWithoutTerminal = 80;

// The terminal's columns when fd is a terminal that knows its size; 80 otherwise (a
// pipe, a file, a terminal that reports 0).
int OutputColumns(int fd);

}  // namespace taltu
