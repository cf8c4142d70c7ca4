// Where the board's files are when the command line or the board's configuration names
// them: --config FILE (with --drive for its DOS paths), --inf FILE and --index DIR. A
// place given this way replaces the one derived from the USERS path; an option replaces
// the configuration's line.
#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"
#include "userbase/board.h"

namespace taltu {

inline constexpr std::string_view kEncryptedUsersText =
    "The USERS file of this board is encrypted; TaltuChk cannot read it.";

struct BoardPlace {
  std::string path;  // a Linux path
  std::string from;  // for messages: "--inf", "line 29 of /srv/bbs/PCB/PCBOARD.DAT, C:\PCB\USERS"
};

struct BoardPlaces {
  std::optional<BoardPlace> users;     // in place of the PATH argument
  std::optional<BoardPlace> inf;       // the USERS.INF file
  std::optional<BoardPlace> indexDir;  // the directory of the PCBNDX. files
};

// Reads the configuration when there is one: line 219 first (an encrypted USERS file
// ends the program with kExitEncryptedUsers), then the lines of the places no option
// gives (line 29 only when pathGiven is false). Every refusal is one line on standard
// error naming the file or line, exit kExitPlaceRefused. Opens nothing else.
BoardPlaces PlacesFromOptions(const CommandLine& options, bool pathGiven);

// A USERS file named by the configuration must be there; refused naming its line.
void CheckPlacedUsers(const BoardPlaces& places);

// Sets the USERS.INF path and the index prefix for the places given, after the derived ones were set:
// the USERS.INF file must be a file and the index directory a directory, and both must
// fit in 79 characters (the index directory with "PCBNDX." and the letter).
void ApplyPlaces(const BoardPlaces& places, BoardPaths& paths);

}  // namespace taltu
