// --set N=MINUTES (repeatable, --expect OLD with one): each balance through the same
// safe save as a confirmed change on the screen, one line per change. A change that is
// refused writes nothing and the run ends with exit 1 after the others.
#pragma once

#include "app/session.h"

namespace taltu {

class OutputStream;

int RunSetCommand(Session& session, OutputStream& out);

}  // namespace taltu
