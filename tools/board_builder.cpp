/*
 * Builds a made-up board in memory and writes it out as USERS, USERS.INF and the PCBNDX name
 * index. MakeSampleBoard draws everything from one seeded generator, EncodeBoard turns the board
 * into file images, and WriteBoardFiles puts them on disk after clearing old index files. The Set
 * and Get style helpers between them reach a user's part of the per-user records through that
 * user's InfRecordNumber. Since all draws share one sequence, adding, removing or moving a draw
 * changes the data that follows it.
 */
#include "tools/board_builder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "userbase/le.h"

namespace taltu {

namespace {

// splitmix64: tiny, and the same sequence on every platform (the standard library's
// distributions are not).
class Random {
 public:
  // Seed 0 starts from 0x1234567 rather than from zero.
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
  std::uint64_t Next() {
    // Only the sum is kept as state; the mixing works on a copy. The step is odd, so the state
    // runs through all 64-bit values before it repeats, and the overflow is ordinary unsigned
    // wrapping.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform enough in [lo, hi].
  std::int64_t Between(std::int64_t lo, std::int64_t hi) {
    // Both ends are included: Between(1, 6) takes a remainder of 0 to 5 and adds 1. hi must not be
    // below lo, as Between(0, -1) would divide by zero.
    return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // Takes one draw whatever the answer; 0 never succeeds and 100 always does.
  bool Percent(int p) { return Between(1, 100) <= p; }
  template <std::size_t N>
  const char* Pick(const std::array<const char*, N>& from) {
    return from[static_cast<std::size_t>(Between(0, N - 1))];
  }

 private:
  std::uint64_t state_;
};

// Names must fit the 25 bytes of UserName: the longest first name has 8 letters and the longest
// last name 11, so with a middle initial and the blanks a name reaches 22. The length of each
// table also enters the draw, so adding an entry changes which names a seed gives.
constexpr auto kFirstNames = std::to_array<const char*>({
    "JOHN",   "MARY",    "ROBERT", "LINDA",  "JAMES",  "SUSAN",   "MICHAEL", "KAREN",
    "DAVID",  "NANCY",   "WILLIAM", "BETTY", "RICHARD", "HELEN",  "THOMAS",  "SANDRA",
    "CHARLES", "DONNA",  "GARY",   "CAROL",  "DONALD", "RUTH",    "KENNETH", "SHARON",
    "STEVEN", "MICHELLE", "EDWARD", "LAURA", "BRIAN",  "SARAH",   "RONALD",  "ANN",
    "ANTHONY", "JESSICA", "KEVIN", "SHIRLEY", "JASON", "CYNTHIA", "JEFF",    "ANGELA",
    "FRANK",  "MELISSA", "SCOTT",  "BRENDA", "ERIC",   "AMY",     "LARRY",   "ZELDA"});
constexpr auto kLastNames = std::to_array<const char*>({
    "SMITH",   "JOHNSON",  "WILLIAMS", "JONES",    "BROWN",    "DAVIS",   "MILLER",
    "WILSON",  "MOORE",    "TAYLOR",   "ANDERSON", "THOMAS",   "JACKSON", "WHITE",
    "HARRIS",  "MARTIN",   "THOMPSON", "GARCIA",   "MARTINEZ", "ROBINSON", "CLARK",
    "LEWIS",   "LEE",      "WALKER",   "HALL",     "ALLEN",    "YOUNG",   "KING",
    "WRIGHT",  "LOPEZ",    "HILL",     "SCOTT",    "GREEN",    "ADAMS",   "BAKER",
    "NELSON",  "CARTER",   "MITCHELL", "PEREZ",    "ROBERTS",  "TURNER",  "PHILLIPS",
    "CAMPBELL", "PARKER",  "EVANS",    "EDWARDS",  "OSTROWSKI", "QUINTANILLA"});
constexpr auto kCities = std::to_array<const char*>({
    "DENVER, CO",      "BOULDER, CO",     "AUSTIN, TX",      "DALLAS, TX",
    "TUCSON, AZ",      "PHOENIX, AZ",     "SALT LAKE CITY, UT", "PORTLAND, OR",
    "SEATTLE, WA",     "SPOKANE, WA",     "CHICAGO, IL",     "PEORIA, IL",
    "DETROIT, MI",     "LANSING, MI",     "COLUMBUS, OH",    "DAYTON, OH",
    "ATLANTA, GA",     "MACON, GA",       "RALEIGH, NC",     "RICHMOND, VA",
    "ALBANY, NY",      "BUFFALO, NY",     "BANGOR, ME",      "SAN LUIS OBISPO, CA"});
// At most 8 characters here, because MakeUser may append two digits and the field holds 12.
constexpr auto kPasswords = std::to_array<const char*>({
    "SECRET",  "DRAGON", "MODEM",   "BAUD2400", "FIDO",   "ZMODEM", "KERMIT",
    "SYSOP",   "TIGER",  "PASSWORD", "RAINBOW", "ORANGE", "QWERTY", "ASDF",
    "GANDALF", "HACKER", "LETMEIN", "COMPUSRV", "ANSI",   "ROSEBUD"});
constexpr auto kComments = std::to_array<const char*>({
    "VERIFIED BY VOICE",        "SUBSCRIBER - PAID THRU 12/99", "ASKED FOR MORE TIME",
    "NEW USER, CALLBACK OK",    "CO-SYSOP",                  "UPLOADS SHAREWARE",
    "DOOR GAME CHAMPION",       "RUNS A BBS TOO",            "DO NOT UPGRADE",
    "TWIT - WATCH UPLOADS",     "FRIEND OF THE SYSOP",       "MAILED CHECK #1042",
    "time bank: owes 30 min",   "Prefers ANSI graphics",     "CALLS FROM WORK",
    "HAM RADIO KB0XYZ"});
constexpr std::array<char, 6> kProtocols = {'Z', 'X', 'Y', 'K', 'G', 'N'};

// The directory as the board's user manager writes it: the name in 15 bytes, then the
// application's version, the size of its per-user record and of its record per
// conference, its door keyword in 9 bytes, and at 30 the offset.
struct AppLayout {
  const char* name;
  std::uint16_t version;
  std::uint16_t width;          // the size of its slice in every per-user record
  std::uint16_t perConference;  // none of these keeps per-conference data
  const char* keyword;
};
// The slices follow the head and the conference information in this order, TALTU third.
constexpr std::array<AppLayout, 4> kApps = {{{"MSGPACK", 210, 24, 0, "QWK"},
                                             {"QCALLBK", 103, 16, 0, "CALLBACK"},
                                             {"TALTU", 100, 5, 0, "TALTU"},
                                             {"TRIVIA", 312, 18, 0, "TRIVIA"}}};
// The 15 name bytes, three 16-bit numbers at 15, 17 and 19, and 9 keyword bytes from 21 on end
// exactly at 30, where the offset begins.
constexpr std::size_t kAppNameBytes = 15;
constexpr std::size_t kAppKeywordBytes = 9;

// The header's leading bytes as the board writes them: its version, the number of
// extended conferences, the size of the per-user head and of the conference
// information that follows the head in every per-user record.
constexpr std::uint16_t kBoardVersion = 150;
constexpr std::uint16_t kExtendedConferences = 40;
constexpr std::int32_t kConferenceInfoSize = 185;
// The first application slice starts here. MSGPACK's 24 bytes and QCALLBK's 16 come first, which
// puts TALTU at kAppsStart + 40.
constexpr std::int32_t kAppsStart = static_cast<std::int32_t>(kInfUserHeadSize) + kConferenceInfoSize;
// Summed from the table at compile time, so that a changed width in kApps changes the record size
// with it: now kAppsStart + 24 + 16 + 5 + 18.
constexpr std::int32_t kInfRecordSize = [] {
  std::int32_t size = kAppsStart;
  for (const AppLayout& app : kApps) size += app.width;
  return size;
}();

AppEntry MakeDirectoryEntry(const AppLayout& app, std::int32_t offset) {
  AppEntry entry = MakeAppEntry("", offset);
  // The writes below run on past the name through the same pointer, so AppName has to be at least
  // 30 bytes wide.
  std::uint8_t* p = entry.AppName.data();
  // A short name leaves the remaining bytes as MakeAppEntry set them, and one of 15 characters has
  // no terminator.
  for (std::size_t i = 0; i < kAppNameBytes && app.name[i] != '\0'; ++i) {
    p[i] = static_cast<std::uint8_t>(app.name[i]);
  }
  le::WriteU16(p + 15, app.version);
  le::WriteU16(p + 17, app.width);
  le::WriteU16(p + 19, app.perConference);
  for (std::size_t i = 0; i < kAppKeywordBytes && app.keyword[i] != '\0'; ++i) {
    p[21 + i] = static_cast<std::uint8_t>(app.keyword[i]);
  }
  return entry;
}

// Names outside the letters, as gateways and callers choose them; the
// board files them in PCBNDX.A and PCBNDX.Z.
constexpr auto kOddNames = std::to_array<const char*>({
    "1ST CALLER", "~FIDO~ GATEWAY", "2400 BAUD BILL", "!NEW USER", "~ECHO~ MAIL", "4TH DIMENSION"});

// Gives YYMMDD, so year 99, month 2, day 5 becomes "990205". The month is drawn before the day
// because it sets the day's upper limit; February stops at 28 in every year, which keeps each date
// valid.
std::string DateText(Random& rng, int firstYear, int lastYear) {
  static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = static_cast<int>(rng.Between(firstYear, lastYear));
  const int month = static_cast<int>(rng.Between(1, 12));
  const int day = static_cast<int>(rng.Between(1, kMonthDays[month - 1]));
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", year % 100, month, day);
  return text;
}

std::string PhoneText(Random& rng) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d-%03d-%04d", static_cast<int>(rng.Between(201, 989)),
                static_cast<int>(rng.Between(200, 999)), static_cast<int>(rng.Between(0, 9999)));
  return text;
}

// Fills everything but InfRecordNumber, which the caller assigns once the per-user records have
// been numbered.
UserRecord MakeUser(Random& rng) {
  UserRecord u;
  std::string name = rng.Pick(kFirstNames);
  if (rng.Percent(8)) {
    name += ' ';
    name += static_cast<char>('A' + rng.Between(0, 25));
  }
  name += ' ';
  name += rng.Pick(kLastNames);
  SetText(u.UserName, name);
  SetText(u.City, rng.Percent(6) ? "" : rng.Pick(kCities));
  std::string password = rng.Pick(kPasswords);
  if (rng.Percent(40)) password += std::to_string(rng.Between(1, 99));
  SetText(u.Password, password);
  SetText(u.BusDataPhone, rng.Percent(4) ? "" : PhoneText(rng));
  SetText(u.HomeVoicePhone, rng.Percent(12) ? "" : PhoneText(rng));
  SetText(u.LastDateOn, DateText(rng, 87, 99));
  char time[8];
  std::snprintf(time, sizeof time, "%02d:%02d", static_cast<int>(rng.Between(0, 23)),
                static_cast<int>(rng.Between(0, 59)));
  SetText(u.LastTimeOn, time);
  u.ExpertMode = rng.Percent(35) ? 'Y' : 'N';
  u.Protocol = kProtocols[static_cast<std::size_t>(rng.Between(0, kProtocols.size() - 1))];
  SetText(u.LastDirListDate, rng.Percent(10) ? "" : DateText(rng, 87, 99));
  // 20 stands twice and so comes up in two draws of seven.
  static constexpr std::array<std::uint8_t, 7> kLevels = {10, 20, 20, 30, 50, 100, 110};
  u.SecurityLevel = kLevels[static_cast<std::size_t>(rng.Between(0, kLevels.size() - 1))];
  u.TimesOn = static_cast<std::uint16_t>(rng.Percent(1) ? 65535 : rng.Between(1, 2500));
  u.PageLength = static_cast<std::uint8_t>(rng.Percent(10) ? 0 : rng.Between(22, 24));
  u.UploadCount = static_cast<std::uint16_t>(rng.Percent(50) ? 0 : rng.Between(1, 400));
  u.DownloadCount = static_cast<std::uint16_t>(rng.Between(0, 4000));
  u.DailyDownload = LongToBasicDouble(static_cast<std::int32_t>(rng.Between(0, 1200000)));
  // Byte totals: a few heavy users are past what 32 bits hold.
  const double total = rng.Percent(2) ? static_cast<double>(rng.Between(2200000000LL, 9000000000LL))
                                      : static_cast<double>(rng.Between(0, 600000000));
  // The heavy totals start at 2200000000, above the 2147483647 that LongToBasicDouble's argument
  // can hold, hence the conversion from a double.
  u.TotalDownload = RealToBasicDouble(total);
  u.TotalUpload = LongToBasicDouble(static_cast<std::int32_t>(rng.Between(0, 80000000)));
  SetText(u.Comment1, rng.Percent(30) ? rng.Pick(kComments) : "");
  SetText(u.Comment2, rng.Percent(10) ? rng.Pick(kComments) : "");
  SetText(u.RegExpireDate, rng.Percent(15) ? "000000" : DateText(rng, 88, 99));
  u.ExpiredSecurity = static_cast<std::uint8_t>(rng.Percent(70) ? 10 : 0);
  // Unused bytes as a board leaves them: blanks in some, left-over values in others.
  u.Raw.fill(0);
  // Raw supplies only the bytes outside the fields, because EncodeUserRecord puts the fields over
  // it. Byte 100 lies between Protocol and LastDirListDate, 224 to 384 between TotalUpload and
  // InfRecordNumber, and the rest follows InfRecordNumber at 385 to 388.
  u.Raw[100] = ' ';
  for (std::size_t i = 224; i < 385; i += 7) u.Raw[i] = static_cast<std::uint8_t>(rng.Next());
  for (std::size_t i = 389; i < kUserRecordSize; ++i) u.Raw[i] = ' ';
  return u;
}

// Record numbers count from 1, so record 1 is at 0 and record 3 at twice the record size. r must
// be at least 1, since r - 1 is made unsigned.
std::size_t InfRecordPos(const SampleBoard& board, std::int32_t r) {
  return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(board.header.InfRecordSize);
}

// The offset of user n's per-user record in infRecords, or -1 when there is none.
std::int64_t InfRecordOf(const SampleBoard& board, std::uint16_t n) {
  // User numbers count from 1 too. For n = 0 the unsigned subtraction wraps to a huge index, and
  // at() throws.
  const std::int32_t r = board.users.at(n - 1u).InfRecordNumber;
  if (r < 1) return -1;
  const std::size_t pos = InfRecordPos(board, r);
  // A number below 1 is an ordinary "no record", but one whose record does not fit whole in
  // infRecords means a board put together inconsistently, so it throws.
  if (pos + static_cast<std::size_t>(board.header.InfRecordSize) > board.infRecords.size()) {
    throw std::out_of_range("sample board: USERS.INF record " + std::to_string(r) + " missing");
  }
  return static_cast<std::int64_t>(pos);
}

}  // namespace

// The order of the steps matters: SetTimeBank looks up TALTU in board.apps, and both setters find
// a user's record through board.users and board.infRecords, so all three must be filled before
// they are called.
SampleBoard MakeSampleBoard(const BoardOptions& options) {
  if (options.users > kMaxBoardUsers) throw std::invalid_argument("sample board: too many users");
  Random rng(options.seed);
  SampleBoard board;
  // Slices are laid end to end in table order, and after the last one offset equals
  // kInfRecordSize.
  std::int32_t offset = kAppsStart;
  for (const AppLayout& app : kApps) {
    board.apps.push_back(MakeDirectoryEntry(app, offset));
    offset += app.width;
  }
  const std::uint32_t users = options.users;
  // Records of users who have left the board stay behind, so there are more per-user
  // records than users: user n's record number is n plus the gaps before it, so it
  // differs from n for most users while the records keep the users' order, as a board
  // that appends both files writes them. Shuffled numbers are the worst case for a scan.
  const std::uint32_t infRecords = users + users / 16;
  board.header.AppCount = static_cast<std::uint16_t>(board.apps.size());
  board.header.InfRecordSize = kInfRecordSize;
  // The head size at 4 and the conference size at 6 must add up to kAppsStart, or the header would
  // contradict the slice offsets in the directory.
  le::WriteU16(board.header.Leading.data(), kBoardVersion);
  le::WriteU16(board.header.Leading.data() + 2, kExtendedConferences);
  le::WriteU16(board.header.Leading.data() + 4, static_cast<std::uint16_t>(kInfUserHeadSize));
  le::WriteU32(board.header.Leading.data() + 6, static_cast<std::uint32_t>(kConferenceInfoSize));

  std::vector<std::int32_t> numbers;
  numbers.reserve(users);
  // Selection sampling: every record is kept with the chance that still leaves enough.
  for (std::uint32_t r = 1, needed = users; r <= infRecords && needed > 0; ++r) {
    // left counts this record and those after it. With 32 users there are 34 records, and record 1
    // is kept if a draw from 1 to 34 is at most 32. Once two have been skipped, needed equals left
    // and every later draw succeeds, so exactly users numbers come out, in rising order.
    const std::uint32_t left = infRecords - r + 1;
    if (static_cast<std::uint32_t>(rng.Between(1, left)) <= needed) {
      numbers.push_back(static_cast<std::int32_t>(r));
      --needed;
    }
  }
  if (options.shuffledInfRecords) {
    // Fisher-Yates from the back: each place swaps with itself or one before it. These draws also
    // move the generator on, so with two or more users a shuffled board differs from the plain one
    // of the same seed in more than its record numbers.
    for (std::uint32_t i = users; i > 1; --i) {
      std::swap(numbers[i - 1], numbers[static_cast<std::size_t>(rng.Between(0, i - 1))]);
    }
  }

  board.infRecords.assign(static_cast<std::size_t>(infRecords) * kInfRecordSize, 0);
  // The conference information and every slice hold data, so a read at a wrong offset
  // shows.
  for (std::size_t pos = 0; pos < board.infRecords.size(); pos += kInfRecordSize) {
    // Starts behind the head, which is written separately below.
    for (std::size_t i = kInfUserHeadSize; i < kInfRecordSize; ++i) {
      board.infRecords[pos + i] = static_cast<std::uint8_t>(rng.Next());
    }
    // Every record first gets such a head. SetInfHead later overwrites those that belong to a
    // user, so the former names remain just in the gaps.
    InfUserHead former;  // a user who has left
    SetText(former.InfUserName, std::string(rng.Pick(kFirstNames)) + " " + rng.Pick(kLastNames));
    const auto bytes = EncodeInfUserHead(former);
    std::copy(bytes.begin(), bytes.end(), board.infRecords.begin() + static_cast<std::ptrdiff_t>(pos));
  }

  board.users.reserve(users);
  for (std::uint32_t n = 1; n <= users; ++n) {
    UserRecord u = MakeUser(rng);
    // Users 7, 44, 81 and so on get the odd names in turn: 7 / 37 is 0 for the first name, 44 / 37
    // is 1 for the second, and user 229 starts the list again. MakeUser has already made its
    // draws, so the other users are not affected.
    if (n % 37 == 7) SetText(u.UserName, kOddNames[(n / 37) % kOddNames.size()]);
    u.InfRecordNumber = numbers[n - 1];
    board.users.push_back(u);

    InfUserHead head;
    // Both files carry the same name for a user, while the record number usually differs from the
    // user number.
    head.InfUserName = u.UserName;
    head.MessagesRead = static_cast<std::int32_t>(rng.Between(0, 25000));
    head.MessagesLeft = static_cast<std::int32_t>(rng.Between(0, 600));
    SetInfHead(board, static_cast<std::uint16_t>(n), head);

    TimeBankRecord bank;
    // 1 January 1987 is day 31777, 31 December 1999 day 36524.
    bank.LastVisitDay = static_cast<std::uint16_t>(rng.Between(31777, 36524));
    bank.Kept = static_cast<std::uint8_t>(rng.Percent(80) ? 0x7F : rng.Next());
    // The second test applies to what the first leaves: 12% are overdrawn, 10% of the other 88%,
    // or 8.8%, are at zero, and about 79% have a positive balance.
    bank.BalanceMinutes = static_cast<std::int16_t>(rng.Percent(12) ? rng.Between(-600, -1)
                                                    : rng.Percent(10) ? 0
                                                                      : rng.Between(1, 3000));
    SetTimeBank(board, static_cast<std::uint16_t>(n), bank);
  }
  return board;
}

// The per-user records follow the header and the directory directly, so this moves with the number
// of entries.
std::size_t InfDataStartOf(const SampleBoard& board) {
  return kInfHeaderSize + board.apps.size() * kAppEntrySize;
}

// Returns the first match as a reference into board.apps, which lasts only while the board lives
// and its directory is not changed.
const AppEntry& TaltuEntryOf(const SampleBoard& board) {
  for (const AppEntry& app : board.apps) {
    if (AppNameOf(app) == "TALTU") return app;
  }
  throw std::logic_error("sample board without a TALTU entry");
}

// A user without a record reads as a default head, whereas SetInfHead throws for the same user.
InfUserHead InfHeadOf(const SampleBoard& board, std::uint16_t n) {
  const std::int64_t pos = InfRecordOf(board, n);
  if (pos < 0) return {};
  return DecodeInfUserHead(
      std::span<const std::uint8_t, kInfUserHeadSize>(board.infRecords.data() + pos, kInfUserHeadSize));
}

// The bank lies at the record's start plus TALTU's offset. InfRecordOf checks the record as a
// whole and not the slice, so the directory's offset plus kTimeBankRecordSize must stay within
// InfRecordSize.
TimeBankRecord TimeBankOf(const SampleBoard& board, std::uint16_t n) {
  const std::int64_t pos = InfRecordOf(board, n);
  if (pos < 0) return {};
  return DecodeTimeBankRecord(std::span<const std::uint8_t, kTimeBankRecordSize>(
      board.infRecords.data() + pos + TaltuEntryOf(board).AppDataOffset, kTimeBankRecordSize));
}

void SetInfHead(SampleBoard& board, std::uint16_t n, const InfUserHead& head) {
  const std::int64_t pos = InfRecordOf(board, n);
  // There is nowhere to store the head, and dropping it silently would leave the board without
  // data the caller counts on.
  if (pos < 0) throw std::out_of_range("sample board: user without a USERS.INF record");
  const auto bytes = EncodeInfUserHead(head);
  std::copy(bytes.begin(), bytes.end(), board.infRecords.begin() + pos);
}

void SetTimeBank(SampleBoard& board, std::uint16_t n, const TimeBankRecord& bank) {
  const std::int64_t pos = InfRecordOf(board, n);
  if (pos < 0) throw std::out_of_range("sample board: user without a USERS.INF record");
  const auto bytes = EncodeTimeBankRecord(bank);
  // Replaces the time bank's bytes alone; the neighbouring slices keep their random filling.
  std::copy(bytes.begin(), bytes.end(),
            board.infRecords.begin() + pos + TaltuEntryOf(board).AppDataOffset);
}

std::vector<IndexFileImage> BuildNameIndex(const SampleBoard& board) {
  std::vector<IndexEntry> all;
  all.reserve(board.users.size());
  for (std::size_t i = 0; i < board.users.size(); ++i) {
    const UserRecord& u = board.users[i];
    const char first = u.UserName[0];
    // A user with no name gets no index entry. The number comes from the position in board.users,
    // so those after such a user keep their own numbers.
    if (first == ' ' || first == '\0') continue;
    all.push_back(IndexEntry{static_cast<std::uint16_t>(i + 1), u.UserName});
  }
  // By file letter, then name and number: names before "A" and after "Z" share the
  // files of those letters.
  const auto key = [](const IndexEntry& e) {
    // The letter comes first because the loop below starts a new file whenever it changes, so all
    // entries of one file must stand together. The user number puts equal names in a fixed order.
    return std::tuple(IndexFileLetter(e.IndexName[0]), e.IndexName, e.UserNumber);
  };
  std::sort(all.begin(), all.end(),
            [&](const IndexEntry& a, const IndexEntry& b) { return key(a) < key(b); });
  std::vector<IndexFileImage> files;
  for (const IndexEntry& e : all) {
    // A file is made only once it has an entry, so a letter that nobody falls under yields no
    // file.
    const char letter = IndexFileLetter(e.IndexName[0]);
    if (files.empty() || files.back().firstChar != letter) {
      files.push_back(IndexFileImage{letter, {}});
    }
    files.back().entries.push_back(e);
  }
  return files;
}

// Writes the board as it stands: the header's AppCount is not recounted from board.apps, so
// whoever adds or removes entries must set it as well.
std::vector<BoardFile> EncodeBoard(const SampleBoard& board) {
  std::vector<BoardFile> files;

  BoardFile users{"USERS", {}};
  users.bytes.resize(board.users.size() * kUserRecordSize);
  for (std::size_t i = 0; i < board.users.size(); ++i) {
    const auto bytes = EncodeUserRecord(board.users[i]);
    // User n lands at (n - 1) * kUserRecordSize, so user 400 starts at 399 * 400 = 159600.
    std::copy(bytes.begin(), bytes.end(), users.bytes.begin() + static_cast<std::ptrdiff_t>(i * kUserRecordSize));
  }
  files.push_back(std::move(users));

  BoardFile inf{"USERS.INF", {}};
  inf.bytes.reserve(InfDataStartOf(board) + board.infRecords.size());
  const auto header = EncodeInfHeader(board.header);
  inf.bytes.insert(inf.bytes.end(), header.begin(), header.end());
  for (const AppEntry& app : board.apps) {
    const auto bytes = EncodeAppEntry(app);
    inf.bytes.insert(inf.bytes.end(), bytes.begin(), bytes.end());
  }
  inf.bytes.insert(inf.bytes.end(), board.infRecords.begin(), board.infRecords.end());
  files.push_back(std::move(inf));

  for (const IndexFileImage& index : BuildNameIndex(board)) {
    BoardFile file{std::string("PCBNDX.") + index.firstChar, {}};
    file.bytes.reserve(index.entries.size() * kIndexEntrySize);
    for (const IndexEntry& e : index.entries) {
      const auto bytes = EncodeIndexEntry(e);
      file.bytes.insert(file.bytes.end(), bytes.begin(), bytes.end());
    }
    files.push_back(std::move(file));
  }
  return files;
}

namespace {

// Seven characters in any case plus exactly one more: "pcbndx.a" matches, "PCBNDX.OLD" does not.
bool IsIndexFileName(const std::string& name) {
  if (name.size() != 8) return false;
  std::string head = name.substr(0, 7);
  // toupper is undefined for negative values, and char may be signed, so the cast comes first.
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return head == "PCBNDX.";
}

// Index files of an earlier board in the same directory would send name lookups to
// users that no longer exist.
void RemoveStaleIndexFiles(const std::string& dir, const std::vector<BoardFile>& files) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsIndexFileName(name) || !entry.is_regular_file(ec)) continue;
    // Here case counts: an old "pcbndx.a" is removed even when "PCBNDX.A" is about to be written,
    // as the two can exist side by side where file names are case-sensitive.
    const bool written = std::any_of(files.begin(), files.end(),
                                     [&](const BoardFile& f) { return f.name == name; });
    if (!written && !std::filesystem::remove(entry.path(), ec)) {
      throw std::runtime_error("cannot remove " + entry.path().string() + ": " + ec.message());
    }
  }
}

std::string UpperCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Returns the names as they are spelled on disk, or nothing for a directory that does not exist.
// Any ending after "PCBNDX." counts here, so the list can hold more than RemoveStaleIndexFiles
// would delete.
std::vector<std::string> ExistingBoardFiles(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) return found;
  std::filesystem::directory_iterator it(dir, ec);
  // increment(ec) records a failure where ++ would throw; the loop then ends and the check below
  // reports it.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string upper = UpperCased(name);
    if (upper == "USERS" || upper == "USERS.INF" || upper.starts_with("PCBNDX.")) {
      found.push_back(name);
    }
  }
  if (ec) throw std::runtime_error("cannot read directory " + dir + ": " + ec.message());
  // Directory order is unspecified, and sorting makes the list the same from run to run.
  std::sort(found.begin(), found.end());
  return found;
}

void WriteBoardFiles(const std::string& dir, const std::vector<BoardFile>& files) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::runtime_error("cannot create directory " + dir + ": " + ec.message());
  // Comes after the directory exists and before the writing, and needs the full list to know which
  // index files are about to be replaced.
  RemoveStaleIndexFiles(dir, files);
  for (const BoardFile& file : files) {
    const std::filesystem::path path = std::filesystem::path(dir) / file.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(file.bytes.data()),
                static_cast<std::streamsize>(file.bytes.size()));
      // Closing flushes the buffer, so a write that fails only then, as on a full disk, still sets
      // the stream's error state before it is tested below.
      out.close();
    }
    if (!out) {
      throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    }
  }
}

void WriteBoard(const std::string& dir, const SampleBoard& board) {
  WriteBoardFiles(dir, EncodeBoard(board));
}

// The board is not handed back; a caller who wants to compare the files with it builds it with
// MakeSampleBoard and uses the other overload.
void WriteBoard(const std::string& dir, const BoardOptions& options) {
  WriteBoard(dir, MakeSampleBoard(options));
}

}  // namespace taltu
