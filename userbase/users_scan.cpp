#include "userbase/users_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>

#include "platform/record_blocks.h"
#include "userbase/le.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

// 326 records: a block larger than the read-ahead's 64 KiB halves the system calls, and
// past this size the reads hardly get cheaper. In static storage, as the read-ahead's
// windows are: touched once, not allocated afresh for every search.
constexpr std::size_t kBlockUsers = 326;
std::array<std::uint8_t, kBlockUsers * kUserRecordSize> g_block;

constexpr std::int64_t kLastPosition = std::numeric_limits<std::int32_t>::max();

std::array<FieldPlace, 6> SearchedFields() {
  static constexpr std::array<std::uint8_t, kUserRecordSize> kRecord{};
  const auto texts = SearchableTexts(std::span<const std::uint8_t, kUserRecordSize>(kRecord));
  std::array<FieldPlace, 6> places;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    places[i] = {static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(texts[i].data()) - kRecord.data()),
                 texts[i].size()};
  }
  return places;
}

// Whether record r's head and time bank start within what file positions reach (else
// LoadUser ends the program), and whether what LoadUser reads of it lies wholly inside
// USERS.INF as well (then it reads none of it for a scan).
bool Reachable(const InfLayout& layout, std::int32_t r) {
  const std::int64_t start = layout.RecordStart(r);
  return start <= kLastPosition && start + layout.taltu.AppDataOffset <= kLastPosition;
}
bool LiesInside(const InfLayout& layout, std::int32_t r, std::int32_t infSize) {
  return Reachable(layout, r) && layout.RecordStart(r) + layout.BytesLoaded() <= infSize;
}

// The highest record number r for which LiesInside holds of 1 to r, found once for a
// scan (the records lie further on as their number grows); 0 for none, or where the
// records do not grow.
std::int32_t LastInside(const InfLayout& layout, std::int32_t infSize) {
  if (layout.header.InfRecordSize <= 0 || !LiesInside(layout, 1, infSize)) return 0;
  std::int32_t inside = 1, outside = std::numeric_limits<std::int32_t>::max();
  if (LiesInside(layout, outside, infSize)) return outside;
  while (outside - inside > 1) {
    const std::int32_t middle = inside + (outside - inside) / 2;
    (LiesInside(layout, middle, infSize) ? inside : outside) = middle;
  }
  return inside;
}

}  // namespace

RecordFieldsSearch SearchOfUsersFields(std::string_view text) {
  static const std::array<FieldPlace, 6> kFields = SearchedFields();
  return RecordFieldsSearch(text, kFields, kUserRecordSize);
}

TextScanStop ScanUsersForText(const Board& board, const RecordFieldsSearch& search, std::uint16_t after) {
  TextScanStop stop;
  std::uint16_t& current = stop.number;
  current = after;
  std::array<std::uint8_t, kUserRecordSize> bytes;
  // The USERS record of the last user looked at, while that user is not in stop.user.
  const std::uint8_t* undecoded = nullptr;
  std::optional<std::int32_t> infSize;  // RecordCount(board.inf), once asked for
  std::int32_t lastInside = 0;          // LastInside for it

  // What LoadUser does after reading the USERS record of the user record.
  const auto afterRead = [&](const std::uint8_t* record) {
    undecoded = record;
    const std::int32_t r = le::ReadI32(record + user_offset::kInfRecordNumber);
    if (r < 1) return;
    if (r <= lastInside) {
      CountServedOperation(FileOp::Size, board.inf);
      return;
    }
    std::memcpy(bytes.data(), record, kUserRecordSize);
    undecoded = bytes.data();
    if (!Reachable(board.layout, r)) {
      // Beyond what file positions reach: LoadUser's report.
      stop.user = CompleteUsersRecordOnly(board, current, bytes);
    } else {
      if (infSize) {
        CountServedOperation(FileOp::Size, board.inf);
      } else {
        infSize = RecordCount(board.inf);
        lastInside = LastInside(board.layout, *infSize);
      }
      // Not wholly inside USERS.INF: read with its USERS.INF part, as LoadUser reads it.
      if (!LiesInside(board.layout, r, *infSize)) stop.user = UsersRecordWithInfPart(board, current, bytes);
    }
    if (stop.user) undecoded = nullptr;
  };

  while (!stop.found) {
    const std::int32_t count = RecordCount(board.users);
    if (!(current < 0xFFFF && current + 1 <= count)) break;
    const std::int32_t last = std::min<std::int32_t>({count, 0xFFFF, current + static_cast<std::int32_t>(kBlockUsers)});
    std::size_t held = 0;
    if (RecordBlocksAllowed()) {
      const auto wanted = static_cast<std::size_t>(last - current) * kUserRecordSize;
      held = ReadRecordBlock(board.users, static_cast<std::int64_t>(current) * kUserRecordSize,
                             std::span<std::uint8_t>(g_block.data(), wanted)) /
             kUserRecordSize;
    }
    if (held == 0) {
      // One user as LoadUser reads it: where the block could not be read, that read meets
      // the refusal and reports it at this user.
      ++current;
      stop.user = ReadUsersRecordOnly(board, current, bytes);
      undecoded = stop.user ? nullptr : bytes.data();
      stop.found = search.In(bytes.data());
      continue;
    }
    // The search has no effects: the users up to the first that holds the text are
    // then gone through in order, as LoadUser reads them, up to that one.
    const std::size_t first = search.FirstIn(g_block.data(), held);
    const std::size_t through = std::min(first + 1, held);
    for (std::size_t i = 0; i < through; ++i) {
      // The first user's bound was asked of the file above; the others' is the same size.
      if (i > 0) CountServedOperation(FileOp::Size, board.users);
      ++current;
      CountServedOperation(FileOp::Seek, board.users);
      CountServedOperation(FileOp::Read, board.users);
      afterRead(g_block.data() + i * kUserRecordSize);
    }
    stop.found = first < held;
    // The next block goes over this one.
    if (undecoded != nullptr && undecoded != bytes.data()) {
      std::memcpy(bytes.data(), undecoded, kUserRecordSize);
      undecoded = bytes.data();
    }
  }
  if (undecoded != nullptr) stop.user = UsersRecordOnlyUser(current, bytes);
  return stop;
}

}  // namespace taltu
