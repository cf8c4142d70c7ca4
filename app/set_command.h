// --set N=MINUTES and --add N=+-MINUTES (repeatable, together), --apply FILE and --all:
// each balance through the same safe save as a confirmed change on the screen, one
// line per change (app/change_plan). A change that is refused writes nothing and the
// run ends with exit 1 after the others.
#pragma once

namespace taltu {

struct CommandContext;

int RunSetCommand(CommandContext& context);

}  // namespace taltu
