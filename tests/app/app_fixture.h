// Boards in temporary directories and whole program runs through the scripted console.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "app/entry.h"
#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "userbase/board_builder.h"

namespace taltu::testing {

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The board of the typical run: 3 applications, per-user records of 128 bytes, TALTU
// second with its slice at 40, so InfDataStart is 118; user 1 has USERS.INF record 10
// (its head at 1270, its time bank at 1310). Every user's INF record differs from its
// USERS record number, and every byte of USERS.INF holds a known pattern.
inline SampleBoard TypicalBoard(std::uint32_t users = 12) {
  SampleBoard board = MakeSampleBoard({users, 7});
  board.apps = {MakeAppEntry("QMAIL", 60), MakeAppEntry("TALTU", 40), MakeAppEntry("BLTNS", 90)};
  board.header.AppCount = 3;
  board.header.InfRecordSize = 128;
  const std::uint32_t records = users + 9;
  board.infRecords.assign(records * 128, 0);
  for (std::size_t i = 0; i < board.infRecords.size(); ++i) {
    board.infRecords[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  for (std::uint32_t n = 1; n <= users; ++n) {
    board.users[n - 1].InfRecordNumber = static_cast<std::int32_t>(((n + 8) % records) + 1);
    InfUserHead head;
    SetText(head.InfUserName, TextView(board.users[n - 1].UserName));
    head.MessagesRead = static_cast<std::int32_t>(100 * n);
    head.MessagesLeft = static_cast<std::int32_t>(n);
    SetInfHead(board, static_cast<std::uint16_t>(n), head);
    TimeBankRecord bank = TimeBankOf(board, static_cast<std::uint16_t>(n));
    bank.BalanceMinutes = static_cast<std::int16_t>(10 * n);
    bank.LastVisitDay = static_cast<std::uint16_t>(32000 + n);
    SetTimeBank(board, static_cast<std::uint16_t>(n), bank);
  }
  return board;
}

// A key sequence written as keys and texts: Seq({"150", KeyEnter, 'Y', KeyEnter}).
inline std::vector<KeyCode> Seq(std::initializer_list<std::variant<KeyCode, std::string_view>> parts) {
  std::vector<KeyCode> keys;
  for (const auto& part : parts) {
    if (const KeyCode* k = std::get_if<KeyCode>(&part)) {
      keys.push_back(*k);
    } else {
      for (char c : std::get<std::string_view>(part)) keys.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return keys;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    // Short: the program cuts paths at 79 characters.
    dir = std::filesystem::temp_directory_path() /
          ("taltu-app-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Write(const SampleBoard& b) {
    board = b;
    WriteBoard(dir.string(), board);
    usersBefore = ReadAll(dir / "USERS");
    infBefore = ReadAll(dir / "USERS.INF");
  }

  // Runs the program on the board with the keys (after one key for the banner);
  // records the screen at every key wait of this run.
  int Run(const std::vector<KeyCode>& keys, std::vector<std::string> args = {}) {
    frames.clear();
    screens.clear();
    backend.Feed({' '});
    for (KeyCode k : keys) backend.Feed({k});
    backend.onKeyWait = [this] {
      frames.push_back(ScreenFrame());
      screens.push_back(ConScreenPeek());
    };
    if (args.empty()) args.push_back(dir.string());
    return RunProgram(args, backend);
  }

  // The first key wait from `from` on whose screen shows the text.
  int WaitShowing(std::string_view text, int from = 0) const {
    for (auto i = static_cast<std::size_t>(from); i < frames.size(); ++i) {
      if (frames[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no key wait shows \"" << text << "\"";
    return static_cast<int>(frames.size());  // FrameRow then throws
  }

  // Row r (1-based) of the screen as it stood at key wait i (negative: from the end).
  std::string FrameRow(int i, int r) const {
    const std::string& f = frames.at(static_cast<std::size_t>(i < 0 ? static_cast<int>(frames.size()) + i : i));
    return f.substr(static_cast<std::size_t>(r - 1) * 81, 80);
  }

  // The record counter ("Record n of m") shown at each key wait; empty where none is.
  std::vector<std::string> CountersShown() const {
    std::vector<std::string> counters;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::string row = FrameRow(static_cast<int>(i), 14);
      const std::size_t at = row.find("Record ");
      counters.push_back(at == std::string::npos ? "" : row.substr(at, row.find("  ", at) - at));
    }
    return counters;
  }

  std::vector<std::uint8_t> Inf() const { return ReadAll(dir / "USERS.INF"); }
  std::vector<std::uint8_t> Users() const { return ReadAll(dir / "USERS"); }
  int ErrorTones() const { return backend.CountTones(220, 100); }
  int FieldBeeps() const { return backend.CountTones(220, 200); }

  std::filesystem::path dir;
  SampleBoard board;
  std::vector<std::uint8_t> usersBefore, infBefore;
  ScriptedBackend backend;
  std::vector<std::string> frames;
  std::vector<ScreenMemory> screens;  // the same waits, characters and attributes
};

}  // namespace taltu::testing
