#include "app/change_board.h"

#include <array>

#include "app/save_settings.h"
#include "app/shell_board.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/le.h"
#include "userbase/safe_save.h"
#include "userbase/user_record.h"

namespace taltu {

void OpenBoardForChanges(Session& session) {
  OpenBoardForCommand(session, session.InfAccess(), true);
  session.saveSettings = SaveSettingsFor(session.options, session.board);
}

namespace {

// Why USERS record n cannot be loaded, its bytes read into bytes when it lies inside USERS.
std::optional<std::string> WhyNotLoadable(const Board& board, std::uint32_t n,
                                          std::array<std::uint8_t, kUserRecordSize>& bytes) {
  const std::int32_t users = RecordCount(board.users);
  if (n < 1 || n > static_cast<std::uint32_t>(users) || n > 0xFFFF) {
    return "past the end of USERS (" + std::to_string(users) + (users == 1 ? " record)" : " records)");
  }
  SeekRecord(board.users, static_cast<std::int32_t>(n) - 1);
  ReadRecord(board.users, bytes);
  const std::int32_t r = le::ReadI32(bytes.data() + user_offset::kInfRecordNumber);
  if (r < 1) return std::nullopt;
  // The same span that loading the user reads: its record head and its slice.
  const std::int64_t end = board.layout.RecordStart(r) + board.layout.BytesLoaded();
  if (end > RecordCount(board.inf)) return "USERS.INF record " + std::to_string(r) + " is past the end of USERS.INF";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WhyUserCannotLoad(const Board& board, std::uint32_t n) {
  std::array<std::uint8_t, kUserRecordSize> bytes;
  return WhyNotLoadable(board, n, bytes);
}

std::optional<std::string> LoadUserToChange(const Board& board, std::uint32_t n, LoadedUser& user) {
  std::array<std::uint8_t, kUserRecordSize> bytes;
  if (auto why = WhyNotLoadable(board, n, bytes)) return why;
  user = LoadedUser{};
  user.number = static_cast<std::uint16_t>(n);
  CopyText(bytes.data() + user_offset::kUserName, user.record.UserName);
  user.record.InfRecordNumber = le::ReadI32(bytes.data() + user_offset::kInfRecordNumber);
  if (user.record.InfRecordNumber < 1) return std::nullopt;
  // Inside USERS.INF, as checked: within what file positions reach.
  const std::int64_t start = board.layout.RecordStart(user.record.InfRecordNumber);
  user.head = ReadInfUserHead(board, start);
  user.bankPos = static_cast<std::int32_t>(start + board.layout.taltu.AppDataOffset);
  user.bank = ReadTimeBankRecord(board, user.bankPos);
  return std::nullopt;
}

}  // namespace taltu
