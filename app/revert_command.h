// --revert ENTRY: puts the old bytes of one journal entry back, only while the slice on
// disk still holds that entry's new bytes, through the same safe save as the screen;
// journalled with "via": "revert" and the number of the entry.
#pragma once

namespace taltu {

struct CommandContext;

int RunRevertCommand(CommandContext& context);

}  // namespace taltu
