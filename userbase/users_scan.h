// Locate's pass over the users: each user after a given one tested, in order, for a text
// in the six fields a text search looks through, until one holds it or USERS ends. The
// records are read a block at a time and tested where they lie in the block, neither
// copied nor decoded; only the user the scan stops at is. Every user still goes through
// what LoadUser(board, n, LoadPart::UsersRecordOnly) makes of it, in the same order: the
// same checks, counted as the same operations, and a user whose USERS.INF record does
// not lie inside the file read with it as there (so that a failure ends the search at
// the same user, with the same report).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/cp437_case.h"
#include "userbase/board.h"
#include "userbase/user_loading.h"

namespace taltu {

// The search for a text in the fields of a USERS record that SearchableTexts gives.
RecordFieldsSearch SearchOfUsersFields(std::string_view text);

struct TextScanStop {
  bool found = false;
  std::uint16_t number = 0;  // the user found, else the last one looked at (after: none)
  // That user as LoadUser(board, number, LoadPart::UsersRecordOnly) gives it; none when
  // no user was looked at.
  std::optional<LoadedUser> user;
};

// The users after `after`, as far as USERS goes and 65,535 at most.
TextScanStop ScanUsersForText(const Board& board, const RecordFieldsSearch& search, std::uint16_t after);

}  // namespace taltu
