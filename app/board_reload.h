// Reading the board afresh after it changed under a save, so that the operator decides
// again on what is really there.
#pragma once

#include "app/session.h"
#include "userbase/safe_save.h"

namespace taltu {

// Reopens the files when a path names another file now, reads the USERS.INF layout
// again when it changed, and loads the current user again (the last user when USERS
// has become shorter). Files or a layout that can no longer be used end the program as
// at start-up, with its exit code and the message on standard error. A slice beyond the
// end of the file is not read again.
void ReloadAfterChange(Session& session, ChangeKind change);

}  // namespace taltu
