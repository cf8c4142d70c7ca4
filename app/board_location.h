// Where the board's files lie, worked out from the one command argument (or the
// options and the board's configuration), and the DOS path texts that takes.
#pragma once

#include <string_view>

#include "app/command_line.h"
#include "app/usage.h"
#include "platform/text.h"
#include "userbase/board.h"

namespace taltu {

// Where the board's files are: from the first argument, or from the board's
// configuration (--config) and --inf / --index (app/board_places.h); ends the program
// with 255 when there is no USERS place, 127 when no USERS file is there or a place
// given cannot be used, and 69 for an encrypted USERS file. Opens nothing but the
// configuration file.
// The usage text and the lines of a refused argument go to output.
BoardPaths ResolveUserFiles(const CommandLine& options, const UsageOutput& output = {});

// Pure path texts (input up to 255 characters).
BoundedString SlashToBackslash(std::string_view path);
// Up to and including the last "\" or ":", after SlashToBackslash; at most 67.
BoundedString DirPart(std::string_view path);
// The name after DirPart up to its first "."; at most 8.
BoundedString NamePart(std::string_view path);

}  // namespace taltu
