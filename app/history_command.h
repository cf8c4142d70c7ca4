// --history: the journal as a table, each entry with where its bytes stand on disk now
// (current, changed since, not written). Opens nothing for writing.
#pragma once

namespace taltu {

class OutputStream;

int RunHistoryCommand(OutputStream& out);

}  // namespace taltu
