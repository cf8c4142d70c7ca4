// Start-up (banner, opening the board's files, the TALTU check, the record screen) and
// shutdown.
#pragma once

#include <cstdint>

namespace taltu {

// The 1-based USERS record on screen; 0 before the first load.
extern std::uint16_t CurrentUser;

void StartUp();
// Opens UsersFile read-only and InfFile read/write (read-only with --read-only).
void OpenBoardFiles();
void ShutDown();

}  // namespace taltu
