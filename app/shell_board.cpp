/*
 * Opens and closes the session's board for commands that run without a screen.
 */
#include "app/shell_board.h"

#include <utility>

#include "platform/files.h"
#include "platform/process.h"
#include "userbase/board.h"

namespace taltu {

std::optional<InfLayoutProblem> OpenBoardForCommand(Session& session, Access infAccess, bool refuseLayout) {
  BoardOpening opening = OpenBoard(session.board.paths, infAccess);
  // Noted before the board is moved out of opening; a problem found with nothing opened leaves no
  // files to close before the program ends.
  const bool opened = opening.board.users.IsOpen();
  session.board = std::move(opening.board);
  if (opening.problem && refuseLayout) {
    if (opened) CloseBoardForReport(session.board);
    RefuseToRun(opening.problem->exitCode, opening.problem->message);
  }
  return opening.problem;
}

std::optional<InfLayoutProblem> OpenBoardForReport(Session& session, bool refuseLayout) {
  return OpenBoardForCommand(session, Access::ReadOnly, refuseLayout);
}

void CloseBoardForReport(Board& board) { CloseBoard(board); }

}  // namespace taltu
