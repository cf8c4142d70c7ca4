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

// The table of the journal's text against the open board on out, the lines that are no
// entries and the follow-up lines of no change on err. The text is read in parts (cut
// at line ends), each part's lines read and its rows written on a thread of its own;
// any number of parts gives the same bytes.
void WriteHistory(const Board& board, std::string_view journal, OutputStream& out, OutputStream& err,
                  std::size_t parts);

// The parts a journal of this many bytes is read in: one below a megabyte.
std::size_t HistoryPartsFor(std::size_t bytes);

}  // namespace taltu
