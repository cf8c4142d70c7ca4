// The userbase tests' fixture: a board's files opened the way start-up opens them, and
// the user loaded last.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "userbase/board.h"
#include "userbase/inf_layout.h"
#include "userbase/user_loading.h"

namespace taltu::testing {

// Opens USERS and USERS.INF of dir as start-up does; they close again at the end of the
// test.
class BoardFilesTest : public ::testing::Test {
 protected:
  void OpenFiles(const std::string& dir) {
    OpenRecordFile(board_.users, dir + "/USERS", 400, Access::ReadOnly);
    OpenRecordFile(board_.inf, dir + "/USERS.INF", 1, Access::ReadWrite);
  }
  // FindTaltuEntry on the open USERS.INF, its layout kept in the board when found.
  bool FindTaltu() {
    const auto layout = FindTaltuEntry(board_.inf);
    if (layout) board_.layout = *layout;
    return layout.has_value();
  }
  std::optional<InfLayoutProblem> CheckLayout() { return CheckInfLayout(board_.inf, board_.layout); }
  void Load(std::uint16_t n) { user_ = LoadUser(board_, n); }
  void CloseFiles() {
    CloseFile(board_.users);
    CloseFile(board_.inf);
  }
  void TearDown() override {
    if (board_.users.IsOpen()) CloseFile(board_.users);
    if (board_.inf.IsOpen()) CloseFile(board_.inf);
  }

  Board board_;
  LoadedUser user_;
};

}  // namespace taltu::testing
