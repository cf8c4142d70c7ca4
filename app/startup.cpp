#include "app/startup.h"

#include <string>

#include "app/distinct_files.h"
#include "app/look.h"
#include "app/command_line.h"
#include "app/entry.h"
#include "app/record_screen.h"
#include "app/save_settings.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "screen/field_output.h"
#include "screen/text_field.h"
#include "screen/windows.h"
#include "screen/write_at.h"
#include "userbase/board.h"
#include "userbase/inf_file.h"
#include "userbase/safe_save.h"

namespace taltu {

std::uint16_t CurrentUser = 0;

namespace {

// USERS.INF is read and written as records of one byte, at any position.
constexpr std::uint16_t kInfByteRecords = 1;

void ShowBannerUntilKey() {
  const std::string title = " " + std::string(VersionText) + " ";
  const ScopedWindow banner = ShowWindow(kBannerWindow.Titled(title));
  WriteAt("Taltu Time Bank Audit Utility", 10, 2);
  WriteAt(NoticeText, 10, 3);
  WriteAt("Compiled on " + std::string(BuildDateText), 10, 5);
  ConSetFore(kLightCyan);
  WriteAt("(press any key to proceed)", 11, 7);
  NextKey();  // an extended key is consumed whole
}

// The refusals after both files are open: a message at the top of the blank screen,
// both files closed, the program ended.
[[noreturn]] void RefuseBoard(std::string_view message, int exitCode) {
  ConWriteLine();
  ConWriteLine(message);
  ConWriteLine();
  CloseFile(UsersFile);
  CloseFile(InfFile);
  TerminateProgram(exitCode);
}

}  // namespace

void OpenBoardFiles() {
  OpenRecordFile(UsersFile, UsersPath.View(), kUserRecordSize, Access::ReadOnly);
  // Read-only: a board whose USERS.INF the operator may not write can still be browsed.
  OpenRecordFile(InfFile, InfPath.View(), kInfByteRecords, ProgramOptions.readOnly ? Access::ReadOnly : Access::ReadWrite);
}

void StartUp() {
  // Files that are one another are refused before the screen is taken over, as plain
  // lines like the other refusals of the command argument.
  if (auto problem = SharedBoardFileProblem()) {
    ConWriteLine();
    ConWriteLine(*problem);
    ConWriteLine();
    TerminateProgram(kExitSameFile);
  }
  ConClearRegion();
  ShowBannerUntilKey();
  OpenBoardFiles();
  if (auto problem = SharedOpenFileProblem()) RefuseBoard(*problem, kExitSameFile);
  if (!FindTaltuEntry()) {
    RefuseBoard("Taltu TPA has not been installed!  This program is, therefore, irrelevant.",
                kExitNotInstalled);
  }
  // A layout that would make one user's data read as another's, or a write land
  // outside the Taltu slice, is refused before any user is shown.
  if (auto problem = CheckInfLayout()) RefuseBoard(problem->message, problem->exitCode);
  BoardSaveSettings = SaveSettingsFor(ProgramOptions);
  CurrentUser = 0;
  DrawMainScreen();
}

void ShutDown() {
  CloseWindow();
  CloseFile(UsersFile);
  CloseFile(InfFile);
  ShowCursor();
}

}  // namespace taltu
