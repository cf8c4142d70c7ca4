// One user as the screen and the commands show and change them: the USERS record with
// that user's USERS.INF head and time-bank slice, read from the open board.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "userbase/board.h"
#include "userbase/inf_format.h"
#include "userbase/user_record.h"

namespace taltu {

struct LoadedUser {
  std::uint16_t number = 0;  // USERS record number, 1-based; 0: nobody loaded
  UserRecord record;
  InfUserHead head;
  TimeBankRecord bank;
  std::int32_t bankPos = -1;  // byte position of bank in USERS.INF; -1: none

  bool HasInfRecord() const { return bankPos >= 0; }
};

enum class LoadPart {
  Whole,
  // Only the USERS record of a user whose USERS.INF record lies wholly inside the file,
  // as its size tells: the head and the time bank are then left zero and bankPos -1, as
  // for a user without a record. A record that does not lie inside is read as always,
  // so that such a load fails where and as it always did. For a scan that tests the
  // USERS fields alone; whoever shows or changes the user loads it again.
  UsersRecordOnly,
};

// Loads USERS record n (1-based) and that user's USERS.INF head and time-bank record.
// A user whose InfRecordNumber is below 1 has no USERS.INF data: nothing is read from
// USERS.INF, the head and time-bank record are all zero and bankPos is -1.
LoadedUser LoadUser(const Board& board, std::uint16_t n, LoadPart part = LoadPart::Whole);

// LoadUser(board, n, LoadPart::UsersRecordOnly) in two halves, for a scan that decodes
// only the user it stops at; the same reads in the same order, so the same failures.
// The USERS record is read into bytes; when USERS.INF had to be read as well (a record
// past its end) the user is given whole, else nullopt, and UsersRecordOnlyUser(n, bytes)
// is the user LoadUser would have given.
std::optional<LoadedUser> ReadUsersRecordOnly(const Board& board, std::uint16_t n,
                                              std::array<std::uint8_t, kUserRecordSize>& bytes);
LoadedUser UsersRecordOnlyUser(std::uint16_t n, const std::array<std::uint8_t, kUserRecordSize>& bytes);

// For a scan that reads the USERS records itself (userbase/users_scan): what
// ReadUsersRecordOnly does after its read of the USERS record bytes, with the same
// checks and reads in the same order.
std::optional<LoadedUser> CompleteUsersRecordOnly(const Board& board, std::uint16_t n,
                                                  const std::array<std::uint8_t, kUserRecordSize>& bytes);
// The same for a user the scan has seen to need its USERS.INF part (its record within
// what file positions reach, but not wholly inside the file, whose size the scan asked
// for): that part read, as CompleteUsersRecordOnly reads it after asking for the size.
LoadedUser UsersRecordWithInfPart(const Board& board, std::uint16_t n,
                                  const std::array<std::uint8_t, kUserRecordSize>& bytes);

// The head of the per-user record at start, and the time bank at position, read from
// the board's USERS.INF (both positions inside what file positions reach); a failure
// names the caller's check site.
InfUserHead ReadInfUserHead(const Board& board, std::int64_t start, const Site& site = Site::current());
TimeBankRecord ReadTimeBankRecord(const Board& board, std::int32_t position, const Site& site = Site::current());

}  // namespace taltu
