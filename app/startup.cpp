#include "app/startup.h"

#include <string>
#include <utility>

#include "app/look.h"
#include "app/record_screen.h"
#include "app/save_settings.h"
#include "app/usage.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "screen/field_output.h"
#include "screen/text_field.h"
#include "screen/windows.h"
#include "screen/write_at.h"
#include "userbase/board.h"
#include "userbase/safe_save.h"

namespace taltu {

namespace {

void ShowBannerUntilKey() {
  const std::string title = " " + std::string(VersionText) + " ";
  const ScopedWindow banner = ShowWindow(kBannerWindow.Titled(title));
  WriteAt("Taltu Time Bank Audit Utility", 10, 2);
  WriteAt(NoticeText, 10, 3);
  WriteAt("Compiled on " + std::string(BuildDateText()), 10, 5);
  ConSetFore(kLightCyan);
  WriteAt("(press any key to proceed)", 11, 7);
  NextKey();  // an extended key is consumed whole
}

// The refusals after both files are open: a message at the top of the blank screen,
// both files closed, the program ended.
[[noreturn]] void RefuseBoard(Board& board, std::string_view message, int exitCode) {
  ConWriteLine();
  ConWriteLine(message);
  ConWriteLine();
  CloseBoard(board);
  RefuseToRun(exitCode);
}

}  // namespace

void StartUp(Session& session) {
  // Files that are one another are refused before the screen is taken over, as plain
  // lines like the other refusals of the command argument.
  BoardOpening opening = OpenBoard(session.board.paths, session.InfAccess(), [] {
    ConClearRegion();
    ShowBannerUntilKey();
  });
  if (opening.problem && !opening.board.users.IsOpen()) {
    ConWriteLine();
    ConWriteLine(opening.problem->message);
    ConWriteLine();
    RefuseToRun(opening.problem->exitCode);
  }
  if (opening.problem) RefuseBoard(opening.board, opening.problem->message, opening.problem->exitCode);
  session.board = std::move(opening.board);
  session.saveSettings = SaveSettingsFor(session.options, session.board);
  session.currentUser = 0;
  DrawMainScreen();
}

void ShutDown(Session& session) {
  CloseWindow();
  CloseBoard(session.board);
  ShowCursor();
}

}  // namespace taltu
