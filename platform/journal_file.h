// The journal's file: text lines appended at its end, each forced to disk before the
// change it records is made.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace taltu {

// Where this run's journal is, and what it may not be.
struct JournalPlace {
  std::string path;  // host path
};

// Appends line (which ends with a newline) to the journal at place, creating the file
// when it is missing, and forces it to disk (the directory too, for a new file). Gives
// nothing on success, else the reason: the system's words, then the step and the path. A write that stops
// part-way is cut off again, so the journal never holds half a line.
std::optional<std::string> AppendJournalLine(const JournalPlace& place, std::string_view line);

}  // namespace taltu
