// The board as one value: where its files are, USERS and USERS.INF open, and the
// USERS.INF layout read from the open file. Opened once by the screen and by every
// command without a screen, through OpenBoard; the name index files are opened per
// lookup from the paths' index prefix.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/host_paths.h"
#include "platform/text.h"
#include "userbase/inf_layout.h"

namespace taltu {

// Where the board's files are, as DOS-style paths of at most 79 characters.
struct BoardPaths {
  BoundedString users{kMaxPathLength};
  BoundedString inf{kMaxPathLength};
  BoundedString indexPrefix{kMaxPathLength};  // the USERS directory + "PCBNDX."
};

struct Board {
  BoardPaths paths;
  // Reading moves a file's position and fills its read-ahead, which changes nothing of
  // the board: its readers take a const Board.
  mutable RecordFile users;  // records of 400 bytes, always read-only
  mutable RecordFile inf;    // records of 1 byte, at any position
  InfLayout layout;
};

// A board opened, or as far as it got and why it cannot be used.
struct BoardOpening {
  Board board;
  // kExitSameFile before anything is opened: both files closed. Any other problem
  // (files that turned out one another once open, no TALTU entry, a layout refused):
  // both files open.
  std::optional<InfLayoutProblem> problem;
};

// The one opening sequence: the paths checked to name distinct files, beforeOpen (the
// screen's banner), USERS opened read-only and USERS.INF with infAccess, checked again
// on the open files, then the TALTU entry found and the layout checked. Failures of the
// files themselves end the program with the run-time error report.
BoardOpening OpenBoard(const BoardPaths& paths, Access infAccess,
                       const std::function<void()>& beforeOpen = {});

// Both files closed (checked: a failure is a run-time error), USERS first.
void CloseBoard(Board& board);

// Both files opened afresh in their places (a path now names another file), checked to
// be distinct, and the layout read again; the problem when they cannot be used.
std::optional<InfLayoutProblem> ReopenBoard(Board& board, Access infAccess);
// The layout read again from the start of the open USERS.INF.
std::optional<InfLayoutProblem> RereadLayout(Board& board);

// The refusal when USERS.INF or an index file PCBNDX.<c> names the same file (device and
// inode, links followed) as USERS or USERS.INF; nullopt when they are all distinct or
// cannot be told apart (a missing file is reported when it is opened).
std::optional<std::string> SharedBoardFileProblem(const BoardPaths& paths);
// The same for USERS and USERS.INF once both are open: a link put in place while the
// banner waited is caught before anything is written.
std::optional<std::string> SharedOpenFileProblem(const Board& board);

}  // namespace taltu
