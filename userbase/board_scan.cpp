#include "userbase/board_scan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/cp437_case.h"
#include "platform/dos_errors.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/path_report.h"
#include "platform/process.h"
#include "userbase/user_loading.h"
#include "userbase/le.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

constexpr std::int64_t kLastPosition = std::numeric_limits<std::int32_t>::max();

std::string LastComponent(std::string_view path) {
  const auto last = path.find_last_of("\\/:");
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

}  // namespace

bool IsBlankName(const FixedText<25>& name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\0'; });
}

std::vector<ScannedUser> ReadAllUsers(const Board& board) {
  const std::int32_t count = RecordCount(board.users);
  std::vector<ScannedUser> users(static_cast<std::size_t>(count));
  std::array<std::uint8_t, kUserRecordSize> bytes;
  SeekRecord(board.users, 0);
  for (ScannedUser& user : users) {
    ReadRecord(board.users, bytes);
    CopyText(bytes.data() + user_offset::kUserName, user.name);
    CopyText(bytes.data() + user_offset::kCity, user.city);
    user.infRecord = le::ReadI32(bytes.data() + user_offset::kInfRecordNumber);
  }
  return users;
}

std::int64_t UsersPartialRecordBytes(const Board& board) {
  const auto size = CurrentSizeOfOpenFile(board.users);
  if (!size) {
    const int err = errno;
    RunError(DosErrorFromErrno(err), "size of \"" + board.users.Path() + "\": " + std::strerror(err));
  }
  return *size % static_cast<std::int64_t>(kUserRecordSize);
}

InfExtent InfFileExtent(const Board& board) {
  const InfHeader& header = board.layout.header;
  InfExtent extent;
  extent.fileSize = RecordCount(board.inf);  // records of one byte
  const std::int64_t data = extent.fileSize - board.layout.dataStart;
  if (data > 0 && header.InfRecordSize > 0) extent.recordCount = data / header.InfRecordSize;
  return extent;
}

void ReadInfRecords(const Board& board, std::vector<ScannedUser>& users, bool stopAtPastEnd) {
  const InfExtent extent = InfFileExtent(board);
  const std::int64_t span = board.layout.BytesLoaded();
  std::vector<std::uint32_t> order;
  order.reserve(users.size());
  for (std::uint32_t i = 0; i < users.size(); ++i) {
    ScannedUser& user = users[i];
    if (user.infRecord < 1) continue;
    const std::int64_t start = board.layout.RecordStart(user.infRecord);
    user.infPastEnd = start > kLastPosition || start + span > extent.fileSize;
    if (!user.infPastEnd) {
      order.push_back(i);
    } else if (stopAtPastEnd) {
      // The very failure the screen shows for this user, from the same reads.
      if (i < 0xFFFF) LoadUser(board, static_cast<std::uint16_t>(i + 1));
      RunError(kErrShortRead, "read of USERS.INF record " + std::to_string(user.infRecord) +
                                  " of USERS record " + std::to_string(i + 1) + ": past the end of the file");
    }
  }
  // In file order, so that the read-ahead brings the file in front to back.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return users[a].infRecord < users[b].infRecord; });
  for (std::uint32_t i : order) {
    ScannedUser& user = users[i];
    const std::int64_t start = board.layout.RecordStart(user.infRecord);
    user.infName = ReadInfUserHead(board, start).InfUserName;
    user.bank = ReadTimeBankRecord(board, static_cast<std::int32_t>(start + board.layout.taltu.AppDataOffset));
    user.infRead = true;
  }
}

int ReadNameIndex(const Board& board, std::vector<ScannedUser>& users,
                  const std::function<void(const IndexProblem&)>& report) {
  // The host file behind each index path in use, resolved once per path.
  std::unordered_map<std::string, std::string> hostOf;
  const auto hostFor = [&hostOf](const std::string& dosPath) -> const std::string& {
    auto found = hostOf.find(dosPath);
    if (found == hostOf.end()) found = hostOf.emplace(dosPath, ResolveHostPath(dosPath)).first;
    return found->second;
  };

  // Every index file the lookup can open: one per first character, as the board chooses.
  std::vector<std::string> files;
  std::unordered_set<std::string> seenDos, seenHost;
  for (int c = 0x21; c <= 0xFF; ++c) {
    const char first = static_cast<char>(c);
    if (std::string_view("\\/:*?").find(first) != std::string_view::npos) continue;
    const std::string path = IndexFilePath(board.paths.indexPrefix, std::string_view(&first, 1)).Str();
    if (!seenDos.insert(path).second) continue;
    if (!IsFileAt(path)) continue;
    if (seenHost.insert(hostFor(path)).second) files.push_back(path);
  }

  std::array<std::uint8_t, kIndexEntrySize> bytes;
  for (const std::string& path : files) {
    RecordFile index;
    OpenRecordFile(index, path, 1, Access::ReadOnly);
    const std::string& host = hostFor(path);
    const std::string name = LastComponent(path);
    const std::int32_t size = RecordCount(index);
    const std::int32_t count = size / static_cast<std::int32_t>(kIndexEntrySize);
    for (std::int32_t e = 1; e <= count; ++e) {
      ReadBlock(index, bytes, kIndexEntrySize);
      const IndexEntry entry = DecodeIndexEntry(bytes);
      const auto problem = [&](IndexProblem::Kind kind) {
        report(IndexProblem{kind, name, static_cast<std::uint32_t>(e), entry});
      };
      if (entry.UserNumber == 0) {
        problem(IndexProblem::Kind::RecordZero);
      } else if (entry.UserNumber > users.size()) {
        problem(IndexProblem::Kind::PastEndOfUsers);
      } else if (ScannedUser& user = users[entry.UserNumber - 1u]; !EqualIgnoringCase(TextView(user.name), TextView(entry.IndexName))) {
        problem(IndexProblem::Kind::OtherName);
      } else if (!user.indexed) {
        const BoundedString home = IndexFilePath(board.paths.indexPrefix, TextView(user.name));
        user.indexed = home == path || hostFor(home.Str()) == host;
      }
    }
    if (const std::int32_t left = size % static_cast<std::int32_t>(kIndexEntrySize); left != 0) {
      IndexEntry partial;
      partial.UserNumber = static_cast<std::uint16_t>(left);
      report(IndexProblem{IndexProblem::Kind::PartialEntry, name, static_cast<std::uint32_t>(count + 1),
                          partial});
    }
    CloseFile(index);
  }
  return static_cast<int>(files.size());
}

}  // namespace taltu
