// The warning on the record screen when a user's USERS.INF record names another user.
#pragma once

#include "userbase/user_loading.h"

namespace taltu {

// Paints, in the blank row above the key line (screen row 23), "USERS.INF record N
// belongs to NAME" in yellow on red when the loaded user's USERS.INF name differs from
// the USERS name, and says so; otherwise leaves the row blank as the record window has
// it and gives false.
bool PaintNameWarning(const LoadedUser& user);

}  // namespace taltu
