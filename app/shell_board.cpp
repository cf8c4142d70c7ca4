#include "app/shell_board.h"

#include <string>
#include <utility>

#include "app/entry.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/board.h"

namespace taltu {

std::optional<InfLayoutProblem> OpenBoardForCommand(Session& session, Access infAccess, bool refuseLayout) {
  BoardOpening opening = OpenBoard(ResolveUserFiles(session.options), infAccess);
  const bool opened = opening.board.users.IsOpen();
  session.board = std::move(opening.board);
  if (opening.problem && refuseLayout) {
    ConWriteLine("taltuchk: " + opening.problem->message);
    if (opened) CloseBoardForReport(session.board);
    TerminateProgram(opening.problem->exitCode);
  }
  return opening.problem;
}

std::optional<InfLayoutProblem> OpenBoardForReport(Session& session, bool refuseLayout) {
  return OpenBoardForCommand(session, Access::ReadOnly, refuseLayout);
}

void CloseBoardForReport(Board& board) { CloseBoard(board); }

}  // namespace taltu
