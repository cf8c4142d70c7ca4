// The board as the commands without a screen open it: PATH resolved as for the screen,
// USERS and USERS.INF opened read-only (these commands never write), the same refusals
// as the start-up (127, 63, 65-67, run-time errors) without the banner.
#pragma once

#include <optional>

#include "userbase/inf_file.h"

namespace taltu {

// Opens the board ResolveUserFiles has found, and finds the TALTU entry. A layout that the start-up
// refuses ends the program as it does when refuseLayout; otherwise it is given back
// (the not-installed case with kExitNotInstalled), the files staying open. Board files
// that are one another (kExitSameFile) are given back with nothing opened.
std::optional<InfLayoutProblem> OpenBoardForReport(bool refuseLayout);
void CloseBoardForReport();

}  // namespace taltu
