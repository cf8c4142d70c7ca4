// The userbase tests' fixture: the program-wide files opened the way start-up opens them.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "userbase/board.h"

namespace taltu::testing {

// Opens UsersFile and InfFile of dir as start-up does; closes them again at the end of
// the test.
class BoardFilesTest : public ::testing::Test {
 protected:
  void OpenBoard(const std::string& dir) {
    OpenRecordFile(UsersFile, dir + "/USERS", 400, Access::ReadOnly);
    OpenRecordFile(InfFile, dir + "/USERS.INF", 1, Access::ReadWrite);
  }
  void TearDown() override {
    if (UsersFile.IsOpen()) CloseFile(UsersFile);
    if (InfFile.IsOpen()) CloseFile(InfFile);
  }
};

}  // namespace taltu::testing
