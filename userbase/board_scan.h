// The whole board read at once for the reports over every user: USERS, the users'
// USERS.INF records and every name index file, each read front to back (USERS.INF in
// the order of its records, whatever the order of the users), so that a board of
// 65,535 users costs a few hundred system calls and not one or more per user.
//
// What is kept per user is small and fixed (the name and a few numbers, no strings), and
// for a report that prints them, the cities packed end to end without their padding.
//
// The board's USERS.INF layout must have passed its checks before the USERS.INF part is
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "userbase/fixed_text.h"
#include "userbase/board.h"
#include "userbase/inf_format.h"
#include "userbase/name_index.h"
#include "userbase/user_record.h"

namespace taltu {

// One user's facts, beside the name.
struct ScannedUser {
  std::int32_t infRecord = 0;  // as stored; below 1: none
  // From USERS.INF (when infRead).
  std::uint16_t lastVisitDay = 0;
  std::int16_t balance = 0;
  bool infRead : 1 = false;
  bool infPastEnd : 1 = false;    // the record does not lie wholly inside USERS.INF
  bool infOtherName : 1 = false;  // read, and its name is not the user's
  // An entry with this name and this record number is in the index file for the name.
  bool indexed : 1 = false;
  // The name's and the city's lengths, trailing blanks and zero bytes dropped.
  std::uint8_t nameLength = 0;
  std::uint8_t cityLength = 0;
};
static_assert(sizeof(ScannedUser) == 12, "a few numbers per user");

// Every USERS record's name and facts, by record number - 1.
struct BoardScan {
  // Followed by room (kNameSlack names, kTextSlack bytes) that a row may read a name or
  // a city from a word at a time past its end.
  static constexpr std::size_t kNameSlack = 2;
  static constexpr std::size_t kTextSlack = 32;
  std::vector<FixedText<25>> names;
  std::vector<ScannedUser> users;
  // When asked for: every user's city, cityLength bytes each, in record order.
  std::vector<char> cities;
  // For the USERS.INF records shared by several users: the first USERS record (1-based)
  // of each user's record when it is another's too, 0 otherwise (filled on request;
  // empty while no record is shared: see FirstOwner).
  std::vector<std::uint32_t> firstOwner;
  // The name in USERS.INF of each user whose record there names another user, by record
  // number - 1 (few, on any board in use).
  std::unordered_map<std::uint32_t, FixedText<25>> otherInfNames;

  std::size_t size() const { return users.size(); }
  std::uint32_t FirstOwner(std::size_t i) const { return firstOwner.empty() ? 0 : firstOwner[i]; }
};

// True for a name of blanks (or zero bytes) only: such a user is not indexed.
bool IsBlankName(const FixedText<25>& name);

// Every USERS record, in record order (withCities: their cities kept too).
BoardScan ReadAllUsers(const Board& board, bool withCities = false);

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
// 100 as the screen does for that user. When withOwners, scan.firstOwner is filled.
void ReadInfRecords(const Board& board, BoardScan& scan, bool stopAtPastEnd, bool withOwners = false);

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
int ReadNameIndex(const Board& board, BoardScan& scan, const std::function<void(const IndexProblem&)>& report);

}  // namespace taltu
