// USERS.INF: the header, the directory of installed applications and the per-user
// records, in each of which the Taltu door owns a 5-byte time-bank slice. Also the
// loading of one user (USERS record and USERS.INF data together) and the write-back of
// the time-bank record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "userbase/fixed_text.h"
#include "userbase/layout_exit_codes.h"
#include "userbase/user_record.h"

namespace taltu {

inline constexpr std::size_t kInfHeaderSize = 16;
inline constexpr std::size_t kAppEntrySize = 34;
inline constexpr std::size_t kInfUserHeadSize = 33;
inline constexpr std::size_t kTimeBankRecordSize = 5;
inline constexpr std::size_t kAppNameWidth = 30;
// InfDataStart is 16-bit; the directory is limited to 1926 entries (1926 x 34 + 16 =
// 65500).
inline constexpr std::uint16_t kMaxAppCount = 1926;
static_assert(kMaxAppCount * kAppEntrySize + kInfHeaderSize <= 0xFFFF);

struct InfHeader {
  std::array<std::uint8_t, 10> Leading{};  // not used by this program
  std::uint16_t AppCount = 0;
  std::int32_t InfRecordSize = 0;
};

struct AppEntry {
  std::array<std::uint8_t, kAppNameWidth> AppName{};  // name before the first zero byte
  std::int32_t AppDataOffset = 0;
};

struct InfUserHead {
  FixedText<25> InfUserName{};
  std::int32_t MessagesRead = 0;
  std::int32_t MessagesLeft = 0;
};

struct TimeBankRecord {
  std::uint16_t LastVisitDay = 0;  // a DayNumber
  std::uint8_t Kept = 0;           // not ours: written back as it was read
  std::int16_t BalanceMinutes = 0;
};

InfHeader DecodeInfHeader(std::span<const std::uint8_t, kInfHeaderSize> bytes);
std::array<std::uint8_t, kInfHeaderSize> EncodeInfHeader(const InfHeader& header);
AppEntry DecodeAppEntry(std::span<const std::uint8_t, kAppEntrySize> bytes);
std::array<std::uint8_t, kAppEntrySize> EncodeAppEntry(const AppEntry& entry);
InfUserHead DecodeInfUserHead(std::span<const std::uint8_t, kInfUserHeadSize> bytes);
std::array<std::uint8_t, kInfUserHeadSize> EncodeInfUserHead(const InfUserHead& head);
TimeBankRecord DecodeTimeBankRecord(std::span<const std::uint8_t, kTimeBankRecordSize> bytes);
std::array<std::uint8_t, kTimeBankRecordSize> EncodeTimeBankRecord(const TimeBankRecord& record);

// The name bytes before the first zero byte.
BoundedString AppNameOf(const AppEntry& entry);
// An entry whose name field holds name, zero-filled behind it (cut at 30 bytes).
AppEntry MakeAppEntry(std::string_view name, std::int32_t dataOffset);

// The board's user manager fills the entry's first 30 bytes as the name in 15 bytes,
// the application's version, the size of its slice in every per-user record (16-bit at
// byte 17), the size of its record per conference and its door keyword.
std::uint16_t DeclaredSliceSize(const AppEntry& entry);
// An entry named name (cut at 15 bytes) that declares a slice of sliceSize bytes.
AppEntry MakeAppEntry(std::string_view name, std::int32_t dataOffset, std::uint16_t sliceSize);

// Bytes [begin, end) of every per-user record.
struct RecordSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  bool Overlaps(const RecordSpan& other) const {
    return begin < end && other.begin < other.end && begin < other.end && other.begin < end;
  }
};
// The conference information of every per-user record: it follows the user head, whose
// size the header's leading bytes give (16-bit at 4), and is as long as they say
// (32-bit at 6). Empty when they give no size.
RecordSpan ConferenceArea(const InfHeader& header);

// Program-wide state: one copy each. The header and the TALTU entry are set by
// FindTaltuEntry at start-up; the rest is replaced together by every LoadUser.
extern InfHeader InfFileHeader;
extern AppEntry TaltuEntry;
extern std::uint16_t TaltuEntryIndex;  // 0-based place of TaltuEntry in the directory
extern std::uint16_t InfDataStart;  // byte position of per-user record 1
extern UserRecord LoadedUser;
extern InfUserHead LoadedInfHead;
extern TimeBankRecord LoadedTimeBank;
extern std::int32_t TimeBankPos;  // byte position of LoadedTimeBank in USERS.INF; -1: none
// All of the above as before start-up (part of ResetBoardState).
void ResetInfState();

// Byte position in USERS.INF of per-user record r (r >= 1); 64-bit, so that no record
// number and size can overflow into another user's record.
std::int64_t InfRecordStart(std::int32_t r);
// How many bytes from a record's start LoadUser reads: the head, and the time bank.
std::int64_t InfBytesLoaded();

// The head of the per-user record at start, and the time bank at position, read from
// InfFile (both positions inside what file positions reach); a failure names the
// caller's check site.
InfUserHead ReadInfUserHead(std::int64_t start, const Site& site = Site::current());
TimeBankRecord ReadTimeBankRecord(std::int32_t position, const Site& site = Site::current());

// Reads the header and the directory from the current position of InfFile (its start)
// up to the first entry named exactly "TALTU". True when there is one; then TaltuEntry
// and InfDataStart are set. A file that ends early is a run-time error 100.
bool FindTaltuEntry();

// Refusal of a USERS.INF layout that this program cannot use without reading one user's
// data as another's or writing outside the Taltu slice.
struct InfLayoutProblem {
  int exitCode = 0;
  std::string message;  // one line, under 80 characters for the usual names and offsets
};

// Checks the header and TALTU entry that FindTaltuEntry has just found, then TALTU's
// 5 bytes against its declared size, the conference information and the slices of the
// other applications (the directory read again from InfFile: slice_check.h).
std::optional<InfLayoutProblem> CheckInfLayout();
// The first part alone: the header's sizes and TALTU's offset, from the values given.
std::optional<InfLayoutProblem> RecordLayoutProblem(const InfHeader& header, const AppEntry& taltu);

// Loads USERS record n (1-based) and that user's USERS.INF head and time-bank record.
// A user whose InfRecordNumber is below 1 has no USERS.INF data: nothing is read from
// USERS.INF, the head and time-bank record are all zero and TimeBankPos is -1.
void LoadUser(std::uint16_t n);

// While one of these exists, LoadUser reads only the USERS record of a user whose
// USERS.INF record lies wholly inside the file, as its size tells: the head and the
// time bank are then left zero and TimeBankPos -1, as for a user without a record,
// until a LoadUser outside it. A record that does not lie inside is
// read as always, so that such a load fails where and as it always did. For a scan that
// tests the USERS fields alone; whoever shows or changes the user loads it again.
class UsersRecordOnlyLoads {
 public:
  UsersRecordOnlyLoads();
  ~UsersRecordOnlyLoads();
  UsersRecordOnlyLoads(const UsersRecordOnlyLoads&) = delete;
  UsersRecordOnlyLoads& operator=(const UsersRecordOnlyLoads&) = delete;

 private:
  bool kept_;
};

// Writes LoadedTimeBank back at TimeBankPos, unchecked and unlocked. False, with nothing
// written, for a user without a USERS.INF record. Confirmed changes go through
// SafeSaveTimeBank (safe_save.h) instead, which checks, locks and journals.
bool SaveTimeBank();

}  // namespace taltu
