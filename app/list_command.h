// --list: one row per user, in record order, as a text table, CSV or JSON lines.
#pragma once

#include "app/session.h"

namespace taltu {

class OutputStream;

int RunListCommand(Session& session, OutputStream& out);

}  // namespace taltu
