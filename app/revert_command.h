// --revert ENTRY: puts the old bytes of one journal entry back, only while the slice on
// disk still holds that entry's new bytes, through the same safe save as the screen;
// journalled with "via": "revert" and the number of the entry.
#pragma once

#include "app/session.h"

namespace taltu {

class OutputStream;

int RunRevertCommand(Session& session, OutputStream& out);

}  // namespace taltu
