// How this run saves: read-only or not, and where the journal goes.
#pragma once

#include "app/command_line.h"
#include "userbase/safe_save.h"

namespace taltu {

// The journal is TALTUCHK.LOG beside USERS.INF (its name matched case-insensitively),
// or --journal FILE; none with --no-journal or --read-only. Needs UsersPath and InfPath.
SaveSettings SaveSettingsFor(const CommandLine& options);

// The journal's host path as above, whether or not this run writes to it (the commands
// that read the journal back need it under --read-only too).
std::string JournalPathFor(const CommandLine& options);

}  // namespace taltu
