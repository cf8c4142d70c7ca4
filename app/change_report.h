// The words of the commands that change balances without a screen: one line per
// change, saying what was done or why nothing was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "userbase/fixed_text.h"
#include "userbase/safe_save.h"
#include "userbase/user_loading.h"

namespace taltu {

// USERS record 3 "CARL CHAMBERS" (the name in UTF-8, its padding dropped).
std::string UserLabel(std::uint32_t n, std::string_view nameBytes);
void AppendUserLabel(std::string& out, std::uint32_t n, std::string_view nameBytes);

// "written", or "refused: <why>; nothing written".
std::string OutcomeText(const SaveOutcome& outcome);
std::string RefusedText(std::string_view why);

// Why the loaded user's balance cannot be changed before any lock is taken: no
// USERS.INF record, or one that names another user. Empty when it can.
std::string WhyLoadedUserCannotChange(const LoadedUser& user);

}  // namespace taltu
