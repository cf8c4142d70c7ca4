// Reading the board afresh after it changed under a save, so that the operator decides
// again on what is really there.
#pragma once

#include "userbase/safe_save.h"

namespace taltu {

// Reopens the files when a path names another file now, reads the USERS.INF layout
// again when it changed, and loads CurrentUser again (the last user when USERS has
// become shorter). A layout that can no longer be used ends the program as it would at
// start-up, with its exit code. A slice beyond the end of the file is not read again.
void ReloadAfterChange(ChangeKind change);

}  // namespace taltu
