// --history: the journal as a table, each entry with where its bytes stand on disk now
// (current, changed since, not written). Opens nothing for writing.
#pragma once

#include "app/session.h"

namespace taltu {

class OutputStream;

int RunHistoryCommand(Session& session, OutputStream& out);

}  // namespace taltu
