// How this run saves: read-only or not, and where the journal goes.
#pragma once

#include "app/command_line.h"
#include "platform/journal_file.h"
#include "userbase/safe_save.h"

namespace taltu {

// The journal is TALTUCHK.LOG beside USERS.INF (its name matched case-insensitively),
// or --journal FILE; none with --no-journal or --read-only. Needs UsersPath, InfPath and
// IndexPrefix, and the board's files open when it is to check against them.
SaveSettings SaveSettingsFor(const CommandLine& options);

// The journal's place as above, whether or not this run writes to it (the commands that
// read the journal back need it under --read-only too), with the board's files it may
// not be.
JournalPlace JournalPlaceFor(const CommandLine& options);

}  // namespace taltu
