// The whole board read at once for the reports over every user: USERS, the users'
// USERS.INF records and every name index file, each read front to back (USERS.INF in
// the order of its records, whatever the order of the users), so that a board of
// 65,535 users costs a few hundred system calls and not one or more per user.
//
// The board's USERS.INF layout must have passed its checks before the USERS.INF part is
// read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "userbase/fixed_text.h"
#include "userbase/board.h"
#include "userbase/inf_format.h"
#include "userbase/name_index.h"

namespace taltu {

struct ScannedUser {
  FixedText<25> name{};
  FixedText<24> city{};
  std::int32_t infRecord = 0;  // as stored; below 1: none

  // From USERS.INF (when infRead).
  bool infRead = false;
  bool infPastEnd = false;  // the record does not lie wholly inside USERS.INF
  FixedText<25> infName{};
  TimeBankRecord bank{};

  // An entry with this name and this record number is in the index file for the name.
  bool indexed = false;
};

// True for a name of blanks (or zero bytes) only: such a user is not indexed.
bool IsBlankName(const FixedText<25>& name);

// Every USERS record, in record order.
std::vector<ScannedUser> ReadAllUsers(const Board& board);

// The bytes at the end of USERS after its last whole record: a record the file ends
// part-way through, which no reader counts as a user (0 when the file ends on a record).
std::int64_t UsersPartialRecordBytes(const Board& board);

// Where USERS.INF lies against the users' record numbers.
struct InfExtent {
  std::int64_t fileSize = 0;
  std::int64_t recordCount = 0;  // whole per-user records in the file
};
InfExtent InfFileExtent(const Board& board);

// Fills the USERS.INF part of every user whose record lies inside the file and marks
// the others infPastEnd. When stopAtPastEnd, the first user in record order whose record
// lies past the end is read all the same, which ends the program with run-time error
// 100 as the screen does for that user.
void ReadInfRecords(const Board& board, std::vector<ScannedUser>& users, bool stopAtPastEnd);

// An index entry that names no user or another user, or a file that ends part-way
// through an entry (a lookup that reaches it fails with run-time error 100).
struct IndexProblem {
  enum class Kind { RecordZero, PastEndOfUsers, OtherName, PartialEntry };
  Kind kind = Kind::RecordZero;
  std::string file;         // the index file's name, as the board names it
  std::uint32_t entry = 0;  // 1-based, in file order
  IndexEntry index{};       // for PartialEntry: UserNumber holds the bytes left over
};

// Reads every index file there is, marking the users found; reports every entry that
// names no user or another user, in file order. Gives the number of index files read.
int ReadNameIndex(const Board& board, std::vector<ScannedUser>& users,
                  const std::function<void(const IndexProblem&)>& report);

}  // namespace taltu
