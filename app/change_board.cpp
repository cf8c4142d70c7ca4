#include "app/change_board.h"

#include <array>

#include "app/save_settings.h"
#include "app/shell_board.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/safe_save.h"
#include "userbase/user_record.h"

namespace taltu {

void OpenBoardForChanges(Session& session) {
  OpenBoardForCommand(session, session.InfAccess(), true);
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
