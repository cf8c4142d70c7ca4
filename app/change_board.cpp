#include "app/change_board.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/entry.h"
#include "app/save_settings.h"
#include "app/shell_board.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/safe_save.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

[[noreturn]] void Refuse(Board& board, const std::string& message, int code, bool opened) {
  ConWriteLine("taltuchk: " + message);
  if (opened) CloseBoardForReport(board);
  TerminateProgram(code);
}

}  // namespace

void OpenBoardForChanges(Session& session) {
  // A USERS.INF that is USERS under another name would take a balance into a USERS record.
  BoardOpening opening = OpenBoard(ResolveUserFiles(session.options), session.InfAccess());
  const bool opened = opening.board.users.IsOpen();
  session.board = std::move(opening.board);
  if (opening.problem) Refuse(session.board, opening.problem->message, opening.problem->exitCode, opened);
  session.saveSettings = SaveSettingsFor(session.options, session.board);
}

std::optional<std::string> WhyUserCannotLoad(const Board& board, std::uint32_t n) {
  const std::int32_t users = RecordCount(board.users);
  if (n < 1 || n > static_cast<std::uint32_t>(users) || n > 0xFFFF) {
    return "past the end of USERS (" + std::to_string(users) + (users == 1 ? " record)" : " records)");
  }
  std::array<std::uint8_t, kUserRecordSize> bytes;
  SeekRecord(board.users, static_cast<std::int32_t>(n) - 1);
  ReadRecord(board.users, bytes);
  const std::int32_t r = DecodeUserRecord(bytes).InfRecordNumber;
  if (r < 1) return std::nullopt;
  // The same span that loading the user reads: its record head and its slice.
  const std::int64_t end = board.layout.RecordStart(r) + board.layout.BytesLoaded();
  if (end > RecordCount(board.inf)) return "USERS.INF record " + std::to_string(r) + " is past the end of USERS.INF";
  return std::nullopt;
}

}  // namespace taltu
