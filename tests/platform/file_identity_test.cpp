/*
 * Checks that identity belongs to the file and not to its name: first across paths that are links
 * to one file, then between a file held open and a path that another file takes over by rename.
 */
#include "platform/file_identity.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace taltu {
namespace {

namespace fs = std::filesystem;

TEST(FileIdentity, LinksShareItAndARenameOverReplacesIt) {
  const testing::TempDir temp("taltu-identity");
  const std::string& dir = temp.Path();
  std::ofstream(dir + "/USERS") << "0123456789";
  std::ofstream(dir + "/OTHER") << "x";
  fs::create_symlink(dir + "/USERS", dir + "/SOFT");
  fs::create_hard_link(dir + "/USERS", dir + "/HARD");

  const auto users = IdentityOfPath(dir + "/users");  // matched case-insensitively
  ASSERT_TRUE(users);
  EXPECT_EQ(IdentityOfPath(dir + "/SOFT"), users);
  EXPECT_EQ(IdentityOfPath(dir + "/HARD"), users);
  EXPECT_NE(IdentityOfPath(dir + "/OTHER"), users);
  EXPECT_FALSE(IdentityOfPath(dir + "/MISSING"));

  RecordFile file;
  OpenRecordFile(file, dir + "/USERS", 1, Access::ReadOnly);
  EXPECT_EQ(IdentityOfOpenFile(file), users);
  EXPECT_EQ(CurrentSizeOfOpenFile(file), 10);
  // The open file loses the name USERS but lives on through HARD and its descriptor, so the path
  // and the open file now differ.
  fs::rename(dir + "/OTHER", dir + "/USERS");
  EXPECT_NE(IdentityOfPath(dir + "/USERS"), IdentityOfOpenFile(file));
  EXPECT_EQ(IdentityOfOpenFile(file), users);
  CloseFile(file);
  // Once closed, the object gives no identity or size, not the last ones known.
  EXPECT_FALSE(IdentityOfOpenFile(file));
  EXPECT_FALSE(CurrentSizeOfOpenFile(file));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace taltu
