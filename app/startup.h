// Start-up (banner, opening the board's files, the TALTU check, the record screen) and
// shutdown.
#pragma once

#include "app/session.h"

namespace taltu {

// Opens the session's board (its paths already set) and shows the record screen; a
// board that cannot be used ends the program.
void StartUp(Session& session);
void ShutDown(Session& session);

}  // namespace taltu
