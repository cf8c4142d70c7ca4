#include "userbase/board_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/byte_words.h"
#include "platform/dos_errors.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/process.h"
#include "userbase/user_loading.h"
#include "userbase/index_files.h"
#include "userbase/le.h"
#include "userbase/name_check.h"
#include "userbase/name_fold.h"

namespace taltu {

namespace {

constexpr std::int64_t kLastPosition = std::numeric_limits<std::int32_t>::max();

std::string LastComponent(std::string_view path) {
  const auto last = path.find_last_of("\\/:");
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

// A file read in blocks of up to 64 KiB, each a whole number of its records, the bytes
// asked for served from the block held: one checked read per block, not per record.
class BlockReader {
 public:
  // size: the bytes of the file that may be asked for.
  BlockReader(RecordFile& file, std::int64_t size)
      : file_(file), size_(size), block_(65535 / file.RecordSize() * file.RecordSize()) {}

  // The count bytes at position when the block held has them, or null (nothing is read).
  const std::uint8_t* Held(std::int64_t position, std::size_t count) const {
    if (position < start_ || position + static_cast<std::int64_t>(count) > start_ + static_cast<std::int64_t>(held_)) {
      return nullptr;
    }
    return block_.data() + (position - start_);
  }

  // The count bytes at position (a record's start); they must lie inside size.
  const std::uint8_t* At(std::int64_t position, std::size_t count) {
    if (position < start_ || position + static_cast<std::int64_t>(count) > start_ + static_cast<std::int64_t>(held_)) {
      const std::int64_t recordSize = file_.RecordSize();
      start_ = position - position % recordSize;
      held_ = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block_.size()), size_ - start_));
      SeekRecord(file_, static_cast<std::int32_t>(start_ / recordSize));
      ReadBlock(file_, block_, static_cast<std::uint16_t>(held_));
    }
    return block_.data() + (position - start_);
  }

 private:
  RecordFile& file_;
  std::int64_t size_;
  std::vector<std::uint8_t> block_;
  std::int64_t start_ = 0;
  std::size_t held_ = 0;
};

// Whether the users' USERS.INF record numbers rise (or stay) in USERS order, as boards
// that append to both files keep them: then the users are already in file order.
bool InfRecordsInOrder(const std::vector<ScannedUser>& users) {
  std::int32_t highest = 0;
  for (const ScannedUser& user : users) {
    if (user.infRecord < 1) continue;
    if (user.infRecord < highest) return false;
    highest = user.infRecord;
  }
  return true;
}

// The users with a USERS.INF record number, ordered by it (users sharing one in USERS
// order): a stable counting sort, at most 16 bits of the number at a time, so linear in
// the users whatever the numbers. Index must hold every place in users.
template <typename Index>
std::vector<Index> OrderByInfRecord(const std::vector<ScannedUser>& users) {
  std::uint32_t highest = 0;
  std::size_t count = 0;
  for (const ScannedUser& user : users) {
    if (user.infRecord < 1) continue;
    highest = std::max(highest, static_cast<std::uint32_t>(user.infRecord));
    ++count;
  }
  std::vector<Index> order;
  order.reserve(count);
  for (std::uint32_t i = 0; i < users.size(); ++i) {
    if (users[i].infRecord >= 1) order.push_back(static_cast<Index>(i));
  }
  // Two passes of half the bits each (one for the smallest numbers): the counters stay
  // few, 256 for the numbers of a board of 65,535 users, 512 just past them.
  const int bits = std::bit_width(highest);
  const int digitBits = bits <= 8 ? bits : (bits + 1) / 2;
  const std::uint32_t digitMask = (std::uint32_t{1} << digitBits) - 1;
  std::vector<Index> sorted(order.size());
  std::vector<std::uint32_t> start;
  for (int shift = 0; shift < bits; shift += digitBits) {
    const auto digit = [&](Index i) { return (static_cast<std::uint32_t>(users[i].infRecord) >> shift) & digitMask; };
    start.assign(std::size_t{digitMask} + 2, 0);
    for (const Index i : order) ++start[digit(i) + 1];
    for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (const Index i : order) sorted[start[digit(i)]++] = i;
    order.swap(sorted);
  }
  return order;
}

}  // namespace

bool IsBlankName(const FixedText<25>& name) { return words::TrimmedLength(TextView(name)) == 0; }

BoardScan ReadAllUsers(const Board& board, bool withCities) {
  const std::int32_t count = RecordCount(board.users);
  BoardScan scan;
  scan.names.resize(static_cast<std::size_t>(count) + BoardScan::kNameSlack);
  scan.users.resize(static_cast<std::size_t>(count));
  // Room for every city whole; only the pages the trimmed cities fill are ever touched.
  if (withCities) scan.cities.reserve(static_cast<std::size_t>(count) * 24 + BoardScan::kTextSlack);
  BlockReader reader(board.users, static_cast<std::int64_t>(count) * kUserRecordSize);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* bytes = reader.At(static_cast<std::int64_t>(i) * kUserRecordSize, kUserRecordSize);
    CopyText(bytes + user_offset::kUserName, scan.names[i]);
    // Measured in the record, not in the copy just stored (whose bytes are not yet in
    // place to be read back a word at a time).
    const std::string_view name(reinterpret_cast<const char*>(bytes + user_offset::kUserName), 25);
    scan.users[i].nameLength = static_cast<std::uint8_t>(words::TrimmedLength(name));
    scan.users[i].infRecord = le::ReadI32(bytes + user_offset::kInfRecordNumber);
    const std::string_view city(reinterpret_cast<const char*>(bytes + user_offset::kCity), 24);
    const std::size_t cityLength = words::TrimmedLength(city);
    scan.users[i].cityLength = static_cast<std::uint8_t>(cityLength);
    if (withCities) scan.cities.insert(scan.cities.end(), city.begin(), city.begin() + cityLength);
  }
  if (withCities) scan.cities.resize(scan.cities.size() + BoardScan::kTextSlack);
  return scan;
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

void ReadInfRecords(const Board& board, BoardScan& scan, bool stopAtPastEnd, bool withOwners) {
  std::vector<ScannedUser>& users = scan.users;
  const InfExtent extent = InfFileExtent(board);
  const std::int64_t span = board.layout.BytesLoaded();
  for (std::uint32_t i = 0; i < users.size(); ++i) {
    ScannedUser& user = users[i];
    if (user.infRecord < 1) continue;
    const std::int64_t start = board.layout.RecordStart(user.infRecord);
    user.infPastEnd = start > kLastPosition || start + span > extent.fileSize;
    if (user.infPastEnd && stopAtPastEnd) {
      // The very failure the screen shows for this user, from the same reads.
      if (i < 0xFFFF) LoadUser(board, static_cast<std::uint16_t>(i + 1));
      RunError(kErrShortRead, "read of USERS.INF record " + std::to_string(user.infRecord) +
                                  " of USERS record " + std::to_string(i + 1) + ": past the end of the file");
    }
  }
  BlockReader reader(board.inf, extent.fileSize);
  // One user, after the user before it in file order (previous; none: users.size()).
  const auto read = [&](std::uint32_t i, std::uint32_t previous) {
    ScannedUser& user = users[i];
    if (withOwners && previous < users.size() && users[previous].infRecord == user.infRecord) {
      // Made at the first record shared: on most boards none is, and the 4 bytes per user
      // are never touched.
      if (scan.firstOwner.empty()) scan.firstOwner.assign(users.size(), 0);
      scan.firstOwner[i] = scan.firstOwner[previous] != 0 ? scan.firstOwner[previous] : previous + 1;
    }
    if (user.infPastEnd) return;
    const std::int64_t start = board.layout.RecordStart(user.infRecord);
    const InfUserHead head = DecodeInfUserHead(
        std::span<const std::uint8_t, kInfUserHeadSize>(reader.At(start, kInfUserHeadSize), kInfUserHeadSize));
    const FixedText<25>& infName = head.InfUserName;
    const TimeBankRecord bank = DecodeTimeBankRecord(std::span<const std::uint8_t, kTimeBankRecordSize>(
        reader.At(start + board.layout.taltu.AppDataOffset, kTimeBankRecordSize), kTimeBankRecordSize));
    // Most records hold the very bytes of the user's name.
    user.infOtherName = !SameNameBytes(infName, scan.names[i]) && !InfNameMatches(infName, scan.names[i]);
    if (user.infOtherName) scan.otherInfNames.emplace(i, infName);
    user.lastVisitDay = bank.LastVisitDay;
    user.balance = bank.BalanceMinutes;
    user.infRead = true;
  };
  const auto none = static_cast<std::uint32_t>(users.size());
  // In file order, so that the read-ahead brings the file in front to back; the users of
  // one record stand together, the first of them first. With the records in the users'
  // order already, no order is made (it would be 4 bytes more per user to touch).
  if (InfRecordsInOrder(users)) {
    std::uint32_t previous = none;
    for (std::uint32_t i = 0; i < users.size(); ++i) {
      if (users[i].infRecord < 1) continue;
      read(i, previous);
      previous = i;
    }
    return;
  }
  const auto inFileOrder = [&](const auto& order) {
    for (std::size_t k = 0; k < order.size(); ++k) {
      // With the records in another order than the users, each user is a jump: the users
      // a few places on are asked for now (see ReadNameIndex).
      constexpr std::size_t kAhead = 32;
      if (k + kAhead < order.size()) {
        const std::uint32_t later = order[k + kAhead];
        __builtin_prefetch(&users[later]);
        __builtin_prefetch(scan.names[later].data());  // a name may lie across two lines
        __builtin_prefetch(scan.names[later].data() + 24);
      }
      read(order[k], k > 0 ? std::uint32_t{order[k - 1]} : none);
    }
  };
  // Places of 16 bits where the users allow: half the memory to touch.
  if (users.size() <= 0x10000) {
    inFileOrder(OrderByInfRecord<std::uint16_t>(users));
  } else {
    inFileOrder(OrderByInfRecord<std::uint32_t>(users));
  }
}

int ReadNameIndex(const Board& board, BoardScan& scan, const std::function<void(const IndexProblem&)>& report) {
  const NameFolding folding;
  std::vector<bool> indexed(scan.size());  // a bit per user

  // Every index file the lookup can open, one per letter the board files names under,
  // found by one listing of the index directory.
  IndexFiles directory(board.paths.indexPrefix.View());
  struct Found {
    std::string dosPath;
    std::string hostPath;
  };
  std::vector<Found> files;
  std::array<int, 26> fileOfLetter;  // the place in files of each letter's file; -1: none
  fileOfLetter.fill(-1);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string_view suffix(&letter, 1);
    const std::optional<std::string> host = directory.FileOf(suffix);
    if (!host) continue;
    auto same = std::find_if(files.begin(), files.end(), [&](const Found& f) { return f.hostPath == *host; });
    if (same == files.end()) same = files.insert(files.end(), Found{directory.DosPathOf(suffix), *host});
    fileOfLetter[letter - 'A'] = static_cast<int>(same - files.begin());
  }

  for (int f = 0; f < static_cast<int>(files.size()); ++f) {
    const Found& file = files[f];
    RecordFile index;
    OpenRecordFile(index, file.dosPath, 1, Access::ReadOnly);
    const std::string name = LastComponent(file.dosPath);
    const std::int32_t size = RecordCount(index);
    const std::int32_t count = size / static_cast<std::int32_t>(kIndexEntrySize);
    BlockReader reader(index, size);
    for (std::int32_t e = 1; e <= count; ++e) {
      // The entries name the users in name order, not record order: the name a few
      // entries on is asked for now, so that it is at hand when its turn comes.
      constexpr std::int32_t kAhead = 32;
      if (const std::uint8_t* later = reader.Held(static_cast<std::int64_t>(e - 1 + kAhead) * kIndexEntrySize, 2)) {
        if (const std::uint16_t n = le::ReadU16(later); n >= 1 && n <= scan.size()) {
          __builtin_prefetch(scan.names[n - 1u].data());
          __builtin_prefetch(scan.names[n - 1u].data() + 24);
        }
      }
      const IndexEntry entry = DecodeIndexEntry(std::span<const std::uint8_t, kIndexEntrySize>(
          reader.At(static_cast<std::int64_t>(e - 1) * kIndexEntrySize, kIndexEntrySize), kIndexEntrySize));
      const auto problem = [&](IndexProblem::Kind kind) {
        report(IndexProblem{kind, name, static_cast<std::uint32_t>(e), entry});
      };
      if (entry.UserNumber == 0) {
        problem(IndexProblem::Kind::RecordZero);
      } else if (entry.UserNumber > scan.size()) {
        problem(IndexProblem::Kind::PastEndOfUsers);
      } else if (!folding.Equal(scan.names[entry.UserNumber - 1u], entry.IndexName)) {
        problem(IndexProblem::Kind::OtherName);
      } else if (fileOfLetter[IndexFileLetter(entry.IndexName[0]) - 'A'] == f) {
        indexed[entry.UserNumber - 1u] = true;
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
  for (std::size_t i = 0; i < scan.size(); ++i) scan.users[i].indexed = indexed[i];
  return static_cast<int>(files.size());
}

}  // namespace taltu
