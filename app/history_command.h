// --history: the journal as a table, each entry with where its bytes stand on disk now
// (current, changed since, not written). Opens nothing for writing.
#pragma once

namespace taltu {

struct CommandContext;

int RunHistoryCommand(CommandContext& context);

}  // namespace taltu
