// Boards in temporary directories and whole program runs through the scripted console.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/board_location.h"
#include "app/program.h"
#include "app/session.h"
#include "app/usage.h"
#include "platform/console.h"
#include "tests/support/file_bytes.h"
#include "tests/support/screen_frame.h"
#include "tests/support/scripted_backend.h"
#include "tests/support/temp_dir.h"
#include "tests/support/typical_board.h"
#include "tools/board_builder.h"

namespace taltu::testing {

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
  void Write(const SampleBoard& b) {
    board = b;
    WriteBoard(dir.string(), board);
    usersBefore = ReadAll(dir / "USERS");
    infBefore = ReadAll(dir / "USERS.INF");
  }

  // Writes the board with the index of the same board where user `left` has a blank
  // name: that user is on file but in no index.
  void WriteWithUserUnindexed(const SampleBoard& b, std::uint16_t left) {
    SampleBoard unindexed = b;
    SetText(unindexed.users[left - 1u].UserName, "");
    const auto isIndex = [](const BoardFile& f) { return f.name.rfind("PCBNDX.", 0) == 0; };
    std::vector<BoardFile> files;
    for (BoardFile& f : EncodeBoard(b)) {
      if (!isIndex(f)) files.push_back(std::move(f));
    }
    for (BoardFile& f : EncodeBoard(unindexed)) {
      if (isIndex(f)) files.push_back(std::move(f));
    }
    WriteBoardFiles(dir.string(), files);
    board = b;
    usersBefore = Users();
    infBefore = Inf();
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
    return RunSession(args);
  }

  // Runs the program over a new session, kept for a look at its board during the run
  // and after.
  int RunSession(std::vector<std::string> args) {
    session = std::make_unique<Session>();
    return RunProgram(std::move(args), backend, *session);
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

  // Empties the board's directory (links included) for the next case of a table.
  void ClearDir() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::filesystem::remove_all(entry.path());
    }
  }

  // A fresh console for another run in the same test; the files stay as they are.
  void NewConsole() {
    backend = ScriptedBackend{};
    frames.clear();
  }

  // The start of a table's next case: the typical board alone in an emptied directory,
  // and a fresh console.
  void FreshTypicalBoard() {
    ClearDir();
    NewConsole();
    Write(TypicalBoard());
  }

  std::vector<std::uint8_t> Inf() const { return ReadAll(dir / "USERS.INF"); }
  std::vector<std::uint8_t> Users() const { return ReadAll(dir / "USERS"); }
  int ErrorTones() const { return backend.CountTones(220, 100); }
  int FieldBeeps() const { return backend.CountTones(220, 200); }

  TempDir temp{"taltu-app"};
  std::filesystem::path dir = temp.Path();
  SampleBoard board;
  std::vector<std::uint8_t> usersBefore, infBefore;
  ScriptedBackend backend;
  std::unique_ptr<Session> session;  // of the last run through Run or RunSession
  std::vector<std::string> frames;
  std::vector<ScreenMemory> screens;  // the same waits, characters and attributes
};

}  // namespace taltu::testing
