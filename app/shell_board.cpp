#include "app/shell_board.h"

#include <string>
#include <utility>

#include "app/entry.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/board.h"

namespace taltu {

std::optional<InfLayoutProblem> OpenBoardForReport(Session& session, bool refuseLayout) {
  BoardOpening opening = OpenBoard(ResolveUserFiles(session.options), Access::ReadOnly);
  const bool opened = opening.board.users.IsOpen();
  session.board = std::move(opening.board);
  if (opening.problem && refuseLayout) {
    ConWriteLine("taltuchk: " + opening.problem->message);
    if (opened) CloseBoardForReport(session.board);
    TerminateProgram(opening.problem->exitCode);
  }
  return opening.problem;
}

void CloseBoardForReport(Board& board) { CloseBoard(board); }

}  // namespace taltu
