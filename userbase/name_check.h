// The board's own test that a user's USERS.INF record is that user's: the name at the
// start of the record equals the name in USERS.
#pragma once

#include <string_view>

#include "userbase/fixed_text.h"

namespace taltu {

// The stored name without its trailing blanks and zero bytes.
std::string_view StoredName(std::string_view field);

// True when the names agree, trailing blanks and zero bytes ignored.
bool InfNameMatches(const FixedText<25>& infName, const FixedText<25>& usersName);

}  // namespace taltu
