#include "app/change_board.h"

#include <algorithm>
#include <array>

#include "app/save_settings.h"
#include "app/shell_board.h"
#include "platform/block_read.h"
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

const std::uint8_t* ChangeLoader::From(Block& block, RecordFile& file, std::int64_t at, std::size_t count) {
  if (at >= block.at && at + static_cast<std::int64_t>(count) <= block.at + static_cast<std::int64_t>(block.size)) {
    return block.bytes.data() + (at - block.at);
  }
  // A whole block for a run going on in order from the block before; only the bytes
  // asked for otherwise (users in no order would each cost a block).
  constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
  const bool onward = block.size > 0 && at > block.at &&
                      at < block.at + static_cast<std::int64_t>(block.size + kBlockBytes);
  block.bytes.resize(onward || block.size == 0 ? std::max(kBlockBytes, count) : count);
  const auto got = TryReadBlockAt(file, at, block.bytes);
  block.at = at;
  block.size = got.value_or(0);
  return block.size >= count ? block.bytes.data() : nullptr;
}

std::optional<std::string> ChangeLoader::Load(std::uint32_t n, LoadedUser& user) {
  const std::int32_t users = RecordCount(board_.users);
  if (n < 1 || n > static_cast<std::uint32_t>(users) || n > 0xFFFF) return LoadUserToChange(board_, n, user);
  const std::uint8_t* record =
      From(users_, board_.users, (static_cast<std::int64_t>(n) - 1) * kUserRecordSize, kUserRecordSize);
  if (record == nullptr) return LoadUserToChange(board_, n, user);
  const std::int32_t r = le::ReadI32(record + user_offset::kInfRecordNumber);
  const std::int64_t start = r < 1 ? 0 : board_.layout.RecordStart(r);
  const auto loaded = static_cast<std::size_t>(board_.layout.BytesLoaded());
  if (r >= 1 && start + static_cast<std::int64_t>(loaded) > RecordCount(board_.inf)) {
    return "USERS.INF record " + std::to_string(r) + " is past the end of USERS.INF";
  }
  const std::uint8_t* infBytes = r < 1 ? nullptr : From(inf_, board_.inf, start, loaded);
  if (r >= 1 && infBytes == nullptr) return LoadUserToChange(board_, n, user);
  // Only what a change reads is set; the record's other fields stay as they were (a run
  // loads every user into one value: 600 bytes cleared per user is most of a load).
  user.number = static_cast<std::uint16_t>(n);
  CopyText(record + user_offset::kUserName, user.record.UserName);
  user.record.InfRecordNumber = r;
  if (r < 1) {
    user.head = InfUserHead{};
    user.bank = TimeBankRecord{};
    user.bankPos = -1;
    return std::nullopt;
  }
  user.head = DecodeInfUserHead(std::span<const std::uint8_t, kInfUserHeadSize>(infBytes, kInfUserHeadSize));
  user.bankPos = static_cast<std::int32_t>(start + board_.layout.taltu.AppDataOffset);
  user.bank = DecodeTimeBankRecord(std::span<const std::uint8_t, kTimeBankRecordSize>(
      infBytes + board_.layout.taltu.AppDataOffset, kTimeBankRecordSize));
  return std::nullopt;
}

}  // namespace taltu
