#include "app/board_reload.h"

#include "app/distinct_files.h"
#include "app/exit_codes.h"
#include "app/startup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/board.h"
#include "userbase/inf_file.h"

namespace taltu {

namespace {

// As at start-up: the header and directory from the start of the file.
void RereadInfLayout() {
  SeekRecord(InfFile, 0);
  if (!FindTaltuEntry()) {
    RefuseToRun(kExitNotInstalled, "the board's USERS.INF no longer lists the TALTU application");
  }
  if (auto problem = CheckInfLayout()) {
    RefuseToRun(problem->exitCode, problem->message);
  }
}

}  // namespace

void ReloadAfterChange(ChangeKind change) {
  switch (change) {
    case ChangeKind::None:
    case ChangeKind::Size:
      return;
    case ChangeKind::Files:
      CloseFile(UsersFile);
      CloseFile(InfFile);
      OpenBoardFiles();
      // What the board put in place is held to the start-up's rules.
      if (auto problem = SharedOpenFileProblem()) {
        RefuseToRun(kExitSameFile, *problem);
      }
      RereadInfLayout();
      break;
    case ChangeKind::Layout:
      RereadInfLayout();
      break;
    case ChangeKind::Slice:
    case ChangeKind::UserRecord:
    case ChangeKind::InfRecord:
      break;
  }
  const std::int32_t count = RecordCount(UsersFile);
  if (count >= 1 && CurrentUser > count) CurrentUser = static_cast<std::uint16_t>(count);
  LoadUser(CurrentUser);
}

}  // namespace taltu
