#include "app/board_reload.h"

#include "app/distinct_files.h"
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
    throw ProgramExit{kExitNotInstalled, "",
                      "taltuchk: the board's USERS.INF no longer lists the TALTU application\n"};
  }
  if (auto problem = CheckInfLayout()) {
    throw ProgramExit{problem->exitCode, "", "taltuchk: " + problem->message + "\n"};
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
        throw ProgramExit{kExitSameFile, "", "taltuchk: " + *problem + "\n"};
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
