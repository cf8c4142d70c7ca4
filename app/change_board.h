// The board as the commands that change balances without a screen open it: as the
// screen does (USERS read-only, USERS.INF for reading and writing, or reading only with
// --read-only), with the same refusals (63, 65-68, run-time errors) as one line on
// standard error without the banner, and the save settings of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "userbase/user_loading.h"

namespace taltu {

// Opens the session's board and sets its save settings.
void OpenBoardForChanges(Session& session);

// Nothing when USERS record n (1-based) can be loaded: it lies inside USERS and so does
// its USERS.INF record when it has one. Otherwise why it cannot, in a few words.
std::optional<std::string> WhyUserCannotLoad(const Board& board, std::uint32_t n);

// The same check, and when it finds nothing, user n loaded as LoadUser loads it, with
// one read of the USERS record and of it only what a change needs: the name and the
// USERS.INF record number (the record's other fields are left empty).
std::optional<std::string> LoadUserToChange(const Board& board, std::uint32_t n, LoadedUser& user);

// LoadUserToChange for a run that loads many users, mostly in the order of their
// records: USERS and USERS.INF read a block at a time and the users taken from the
// blocks. From a block, only what a change reads is set (the number, the name, the
// USERS.INF record number, the head, the time bank and its place): the record's other
// fields are left as user held them, empty for a user that was empty. Whatever a block cannot give (a read refused, the end of a file) is read as
// LoadUserToChange reads it, with its checks and reports.
class ChangeLoader {
 public:
  explicit ChangeLoader(const Board& board) : board_(board) {}

  std::optional<std::string> Load(std::uint32_t n, LoadedUser& user);

 private:
  struct Block {
    std::vector<std::uint8_t> bytes;
    std::int64_t at = 0;
    std::size_t size = 0;
  };
  // count bytes from at, from the block or a new read of it; nullptr when it cannot.
  static const std::uint8_t* From(Block& block, RecordFile& file, std::int64_t at, std::size_t count);

  const Board& board_;
  Block users_;
  Block inf_;
};

}  // namespace taltu
