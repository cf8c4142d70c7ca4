#include "app/change_board.h"

#include <algorithm>
#include <array>

#include "app/board_location.h"
#include "app/distinct_files.h"
#include "app/exit_codes.h"
#include "app/save_settings.h"
#include "app/shell_board.h"
#include "app/startup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/board.h"
#include "userbase/inf_file.h"
#include "userbase/safe_save.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

[[noreturn]] void Refuse(std::string_view message, int code, bool opened = true) {
  if (opened) CloseBoardForReport();
  RefuseToRun(code, message);
}

}  // namespace

void OpenBoardForChanges() {
  // A USERS.INF that is USERS under another name would take a balance into a USERS record.
  if (auto problem = SharedBoardFileProblem()) Refuse(*problem, kExitSameFile, false);
  OpenBoardFiles();
  if (auto problem = SharedOpenFileProblem()) Refuse(*problem, kExitSameFile);
  if (!FindTaltuEntry()) {
    Refuse(kNotInstalledText, kExitNotInstalled);
  }
  if (auto problem = CheckInfLayout()) Refuse(problem->message, problem->exitCode);
  BoardSaveSettings = SaveSettingsFor(ProgramOptions);
}

std::optional<std::string> WhyUserCannotLoad(std::uint32_t n) {
  const std::int32_t users = RecordCount(UsersFile);
  if (n < 1 || n > static_cast<std::uint32_t>(users) || n > 0xFFFF) {
    return "past the end of USERS (" + std::to_string(users) + (users == 1 ? " record)" : " records)");
  }
  std::array<std::uint8_t, kUserRecordSize> bytes;
  SeekRecord(UsersFile, static_cast<std::int32_t>(n) - 1);
  ReadRecord(UsersFile, bytes);
  const std::int32_t r = DecodeUserRecord(bytes).InfRecordNumber;
  if (r < 1) return std::nullopt;
  // The same span that loading the user reads: its record head and its slice.
  const std::int64_t start = (static_cast<std::int64_t>(r) - 1) * InfFileHeader.InfRecordSize + InfDataStart;
  const std::int64_t end = std::max(start + static_cast<std::int64_t>(kInfUserHeadSize),
                                    start + TaltuEntry.AppDataOffset + static_cast<std::int64_t>(kTimeBankRecordSize));
  if (end > RecordCount(InfFile)) return "USERS.INF record " + std::to_string(r) + " is past the end of USERS.INF";
  return std::nullopt;
}

}  // namespace taltu
