// --check: everything on the board that the program would trip over, one line each,
// then a summary. Exit 0 when nothing was found, 1 when something was.
#pragma once

namespace taltu {

struct CommandContext;

int RunCheckCommand(CommandContext& context);

}  // namespace taltu
