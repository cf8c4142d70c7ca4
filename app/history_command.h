// --history: the journal as a table, each entry with where its bytes stand on disk now
// (current, changed since, not written). Opens nothing for writing.
#pragma once

#include <cstddef>
#include <string_view>

namespace taltu {

struct Board;
struct CommandContext;
class OutputStream;

int RunHistoryCommand(CommandContext& context);

// How a journal is read: in parts (the lines that start in a stretch of its bytes), each
// part's lines read and later its rows made by whichever of the threads takes it.
struct HistorySplit {
  std::size_t parts = 1;
  std::size_t threads = 1;  // the calling one among them
  // Read into each thread's buffer a block at a time, as a file that cannot be mapped
  // is, instead of where the bytes lie.
  bool inBlocks = false;
};

// The split for a journal of this many bytes: one thread below 2 MiB, more parts than
// threads.
HistorySplit HistorySplitFor(std::size_t bytes);

// The table of the journal's text against the open board on out, the lines that are no
// entries and the follow-up lines of no change on err. Any split gives the same bytes.
void WriteHistory(const Board& board, std::string_view journal, OutputStream& out, OutputStream& err,
                  HistorySplit split);

}  // namespace taltu
