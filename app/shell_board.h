// The board as the commands without a screen open it: at the paths ResolveUserFiles has
// put in the session, with the same refusals as the start-up (63, 65-68, run-time
// errors) as one line on standard error, without the banner.
#pragma once

#include <optional>

#include "app/session.h"
#include "userbase/inf_layout.h"

namespace taltu {

// Opens the session's board at its paths for a command (USERS.INF with infAccess), and
// finds the TALTU entry. A board that the start-up refuses ends the program as it does,
// the reason on standard error, when refuseLayout; otherwise the problem is given back
// (the not-installed case with kExitNotInstalled), the files staying open. Board files
// that are one another before they are opened (kExitSameFile) are given back with
// nothing opened.
std::optional<InfLayoutProblem> OpenBoardForCommand(Session& session, Access infAccess, bool refuseLayout);
// The same read-only, for the commands that never write.
std::optional<InfLayoutProblem> OpenBoardForReport(Session& session, bool refuseLayout);
void CloseBoardForReport(Board& board);

}  // namespace taltu
