#include "app/shell_board.h"

#include <string>

#include "app/board_location.h"
#include "app/distinct_files.h"
#include "app/exit_codes.h"
#include "app/startup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/board.h"

namespace taltu {

std::optional<InfLayoutProblem> OpenBoardForReport(bool refuseLayout) {
  // Files that are one another would be read as what they are not: refused as the screen
  // refuses them, before anything is opened.
  if (auto shared = SharedBoardFileProblem()) {
    if (refuseLayout) RefuseToRun(kExitSameFile, *shared);
    return InfLayoutProblem{kExitSameFile, *shared};
  }
  {
    const ScopedShareMode readOnly(kShareReadOnly);
    OpenRecordFile(UsersFile, UsersPath.View(), 400);
    OpenRecordFile(InfFile, InfPath.View(), 1);
  }

  std::optional<InfLayoutProblem> problem;
  if (!FindTaltuEntry()) {
    problem = InfLayoutProblem{kExitNotInstalled, std::string(kNotInstalledText)};
  } else {
    problem = CheckInfLayout();
  }
  if (problem && refuseLayout) {
    CloseBoardForReport();
    RefuseToRun(problem->exitCode, problem->message);
  }
  return problem;
}

void CloseBoardForReport() {
  CloseFile(UsersFile);
  CloseFile(InfFile);
}

}  // namespace taltu
