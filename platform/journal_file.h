// The journal's file: text lines appended at its end, each forced to disk before the
// change it records is made.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace taltu {

// A file of the board, which the journal may never be.
struct BoardFileName {
  std::string what;  // for the refusal: "USERS", "USERS.INF", "the configuration file"
  std::string path;  // host path; its file is looked up at each check
  const RecordFile* open = nullptr;  // the file the run has open under that name, if any
};

// Where this run's journal is, and what it may not be.
struct JournalPlace {
  JournalPlace() = default;
  explicit JournalPlace(std::string hostPath) : path(std::move(hostPath)) {}

  std::string path;  // host path
  // Named by the operator (--journal FILE): a link there is followed. The default name
  // is never followed as a link, and is matched case-insensitively in its directory.
  bool named = false;
  std::vector<BoardFileName> boardFiles;
  std::string indexDir;  // host path of the directory of the PCBNDX files; "" for none
  // How long another process may hold the journal's lock before the append gives up.
  std::chrono::milliseconds lockPatience{5000};
};

// Appends line (which ends with a newline) to the journal at place, creating the file
// when it is missing, and forces it to disk (the directory too, for a new file). The
// journal must be a regular file of its own (no FIFO, device or directory, no board
// file, one link; the default name no symbolic link and in one case variant only).
// The append holds an exclusive lock on the whole journal; a last line without its
// newline gets one first. Gives nothing on success, else the reason: the system's
// words, then the step and the path. A write that stops part-way is cut back to the
// size found under the lock, so the journal never holds half a line; when that cut
// fails too, the reason says so. A termination signal while it waits ends the program
// as a hang-up does.
std::optional<std::string> AppendJournalLine(const JournalPlace& place, std::string_view line);

// Several lines (each ending with a newline) as one append: one lock, one write, one
// force to disk; on any failure none of them stays.
std::optional<std::string> AppendJournalLines(const JournalPlace& place, std::span<const std::string> lines);

// Many lines as one append, made a piece at a time while the pieces before are written
// (a run of thousands of changes need not hold all its lines at once): one lock, one
// force to disk, and on any failure none of them stays, as for AppendJournalLines. next
// appends the next whole lines to the piece it is given (empty, or holding the newline
// that ends a line cut off before) and gives false when there are none left. Each piece
// is on its way to the disk while the next is made.
using JournalPieces = std::function<bool(std::string& piece)>;
std::optional<std::string> AppendJournalPieces(const JournalPlace& place, const JournalPieces& next);

}  // namespace taltu
