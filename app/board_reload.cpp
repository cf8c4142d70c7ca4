/*
 * Brings the session back in line with the board on disk, rereading as much as the kind of change
 * calls for. Files or layout are renewed first, because the record count and the user's load
 * depend on them.
 */
#include "app/board_reload.h"

#include "app/exit_codes.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/board.h"
#include "userbase/user_loading.h"

namespace taltu {

namespace {

void RefuseChangedBoard(const std::optional<InfLayoutProblem>& problem) {
  if (!problem) return;
  if (problem->exitCode == kExitNotInstalled) {
    RefuseToRun(kExitNotInstalled, "the board's USERS.INF no longer lists the TALTU application");
  }
  RefuseToRun(problem->exitCode, problem->message);
}

}  // namespace

void ReloadAfterChange(Session& session, ChangeKind change) {
  Board& board = session.board;
  switch (change) {
    // Nothing is read again for these, and the current user stays as loaded.
    case ChangeKind::None:
    case ChangeKind::Size:
      return;
    case ChangeKind::Files:
      // Reopened in place: the save settings keep naming these files.
      RefuseChangedBoard(ReopenBoard(board, session.InfAccess()));
      break;
    case ChangeKind::Layout:
      RefuseChangedBoard(RereadLayout(board));
      break;
    case ChangeKind::Slice:
    case ChangeKind::UserRecord:
    case ChangeKind::InfRecord:
      break;
  }
  const std::int32_t count = RecordCount(board.users);
  // With 100 records left, user 120 becomes user 100. The count is below a 16-bit number here, so
  // the cast loses nothing; with no records the number stays.
  if (count >= 1 && session.currentUser > count) session.currentUser = static_cast<std::uint16_t>(count);
  session.user = LoadUser(board, session.currentUser);
}

}  // namespace taltu
