// --check: everything on the board that the program would trip over, one line each,
// then a summary. Exit 0 when nothing was found, 1 when something was.
#pragma once

#include "app/session.h"

namespace taltu {

class OutputStream;

int RunCheckCommand(Session& session, OutputStream& out);

}  // namespace taltu
