// The record screen's row above the key line (screen row 23): what the operator should
// know about the user or the run, without asking.
#pragma once

#include "app/session.h"

namespace taltu {

// Paints the row afresh, the first that applies: the session's note of the write just
// made; the warning that the user's USERS.INF record names another user; with
// --read-only, "Read-only: changes are refused"; otherwise blank.
void PaintStatusRow(const Session& session);

}  // namespace taltu
