// Deterministic sample boards: the USERS file, USERS.INF and the name index files of a
// made-up board, built in memory and written with one write per file. Used by the
// mkboard tool and by tests that need a realistic board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "userbase/inf_format.h"
#include "userbase/name_index.h"
#include "userbase/user_record.h"

namespace taltu {

inline constexpr std::uint32_t kMaxBoardUsers = 65535;

struct BoardOptions {
  std::uint32_t users = 250;  // 0 to kMaxBoardUsers
  std::uint32_t seed = 1;     // the same options always give the same board
  bool shuffledInfRecords = false;  // USERS.INF records in random order instead of the users'
};

// A board in memory. The tests that need particular values change it before encoding.
struct SampleBoard {
  InfHeader header;                      // AppCount and InfRecordSize agree with the rest
  std::vector<AppEntry> apps;            // the application directory, in file order
  std::vector<UserRecord> users;         // USERS record n is users[n - 1]
  std::vector<std::uint8_t> infRecords;  // per-user records; record r at (r - 1) x size
};

SampleBoard MakeSampleBoard(const BoardOptions& options);

// Byte position of per-user record 1 in USERS.INF.
std::size_t InfDataStartOf(const SampleBoard& board);
// The directory entry named TALTU (the board always has one).
const AppEntry& TaltuEntryOf(const SampleBoard& board);

// What LoadUser finds for USERS record n; all zero for a user without a USERS.INF record.
InfUserHead InfHeadOf(const SampleBoard& board, std::uint16_t n);
TimeBankRecord TimeBankOf(const SampleBoard& board, std::uint16_t n);
// Stores into user n's USERS.INF record (which must exist).
void SetInfHead(SampleBoard& board, std::uint16_t n, const InfUserHead& head);
void SetTimeBank(SampleBoard& board, std::uint16_t n, const TimeBankRecord& bank);

// The name index: for each index file letter in use (IndexFileLetter of the name's first
// character), entries (UserNumber, name) sorted by name and then number. Users with a
// blank name are not indexed.
struct IndexFileImage {
  char firstChar = 0;  // the file's letter, A to Z
  std::vector<IndexEntry> entries;
};
std::vector<IndexFileImage> BuildNameIndex(const SampleBoard& board);

struct BoardFile {
  std::string name;  // "USERS", "USERS.INF", "PCBNDX.A", ...
  std::vector<std::uint8_t> bytes;
};
std::vector<BoardFile> EncodeBoard(const SampleBoard& board);

// The entries of dir that belong to a board, in any case: USERS, USERS.INF and every
// PCBNDX. name, sorted. Empty when dir does not exist; throws std::runtime_error when it
// cannot be read.
std::vector<std::string> ExistingBoardFiles(const std::string& dir);

// Creates dir when missing and writes the files into it, replacing files of the same
// name; name index files (PCBNDX.?) that are not among them are removed. Throws
// std::runtime_error naming the file and the reason on failure.
void WriteBoardFiles(const std::string& dir, const std::vector<BoardFile>& files);
void WriteBoard(const std::string& dir, const SampleBoard& board);
void WriteBoard(const std::string& dir, const BoardOptions& options);

}  // namespace taltu
