// How this run saves: read-only or not, and where the journal goes.
#pragma once

#include "app/command_line.h"
#include "platform/journal_file.h"
#include "userbase/board.h"
#include "userbase/safe_save.h"

namespace taltu {

// The journal is TALTUCHK.LOG beside USERS.INF (its name matched case-insensitively),
// or --journal FILE; none with --no-journal or --read-only. The settings name the
// board's files, open or not, to check the journal against them: the board must stay
// where it is while they are used.
SaveSettings SaveSettingsFor(const CommandLine& options, const Board& board);

// The journal's place as above, whether or not this run writes to it (the commands that
// read the journal back need it under --read-only too), with the board's files it may
// not be.
JournalPlace JournalPlaceFor(const CommandLine& options, const Board& board);
// Its path alone (JournalPlaceFor's), without the board's files it is checked against.
std::string JournalPathFor(const CommandLine& options, const Board& board);

}  // namespace taltu
