// One run of the program as a value: its options, the board it has open, how it saves,
// the user on screen and the last search (F3's). Made once by RunProgram and passed by
// reference to whatever needs it; a new run is a new Session, so nothing is reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "app/command_line.h"
#include "userbase/board.h"
#include "userbase/safe_save.h"
#include "userbase/user_loading.h"

namespace taltu {

// The last search that found something, for F3.
struct LastSearch {
  enum class Kind { None, Find, Locate };
  Kind kind = Kind::None;
  std::string text;
  std::size_t indexEntry = 0;  // of the last Find match
};

struct Session {
  Session() = default;
  explicit Session(CommandLine commandLine) : options(std::move(commandLine)) {}
  // The save settings name the board's open files: a session stays where it was made.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  CommandLine options;
  Board board;
  SaveSettings saveSettings;
  // The 1-based USERS record on screen; 0 before the first load.
  std::uint16_t currentUser = 0;
  // The user read last: the one on screen, but while a search runs through the users.
  LoadedUser user;
  LastSearch lastSearch;
  // "Written: OLD -> NEW Min." after a write, shown on the record screen until the next
  // key; empty otherwise.
  std::string writtenNote;

  // The infAccess USERS.INF is opened with: read-only with --read-only.
  Access InfAccess() const { return options.readOnly ? Access::ReadOnly : Access::ReadWrite; }
};

}  // namespace taltu
