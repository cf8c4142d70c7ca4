#include "app/shell_board.h"

#include <string>

#include "app/distinct_files.h"
#include "app/entry.h"
#include "app/startup.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/board.h"

namespace taltu {

std::optional<InfLayoutProblem> OpenBoardForReport(bool refuseLayout) {
  ResolveUserFiles();
  // Files that are one another would be read as what they are not: refused as the screen
  // refuses them, before anything is opened.
  if (auto shared = SharedBoardFileProblem()) {
    if (refuseLayout) {
      ConWriteLine("taltuchk: " + *shared);
      TerminateProgram(kExitSameFile);
    }
    return InfLayoutProblem{kExitSameFile, *shared};
  }
  OpenRecordFile(UsersFile, UsersPath.View(), 400, Access::ReadOnly);
  OpenRecordFile(InfFile, InfPath.View(), 1, Access::ReadOnly);

  std::optional<InfLayoutProblem> problem;
  if (!FindTaltuEntry()) {
    problem = InfLayoutProblem{
        kExitNotInstalled, "Taltu TPA has not been installed!  This program is, therefore, irrelevant."};
  } else {
    problem = CheckInfLayout();
  }
  if (problem && refuseLayout) {
    ConWriteLine("taltuchk: " + problem->message);
    CloseBoardForReport();
    TerminateProgram(problem->exitCode);
  }
  return problem;
}

void CloseBoardForReport() {
  CloseFile(UsersFile);
  CloseFile(InfFile);
}

}  // namespace taltu
