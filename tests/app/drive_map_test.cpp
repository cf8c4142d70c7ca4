/*
 * Checks how DriveMap turns a DOS path into a path under the directory mapped to its drive letter,
 * or gives an error text and an empty path when it cannot.
 */
#include "app/drive_map.h"

#include <gtest/gtest.h>

namespace taltu {
namespace {

TEST(DriveMap, DosPathsOnMappedDrives) {
  // Letters match in either case, so the entry for 'c' replaces the one for 'C'. A directory joins
  // with a single slash whether or not it is given with one at its end.
  const DriveMap map({{'C', "/srv/bbs"}, {'D', "/mnt/d/"}, {'E', "/"}, {'c', "/srv/bbs2"}});
  struct Case {
    const char* dos;
    const char* path;
  } cases[] = {
      {"C:\\PCB\\MAIN\\USERS", "/srv/bbs2/PCB/MAIN/USERS"},  // the later C wins
      {"c:\\pcb\\main\\users", "/srv/bbs2/pcb/main/users"},
      {"D:\\INF\\USERS.INF", "/mnt/d/INF/USERS.INF"},
      {"D:\\PCB\\NDX\\", "/mnt/d/PCB/NDX/"},
      {"D:PCB\\USERS", "/mnt/d/PCB/USERS"},
      {"E:\\USERS", "/USERS"},
      {"D:\\", "/mnt/d"},
      {"C:/PCB/USERS", "/srv/bbs2/PCB/USERS"},
  };
  for (const Case& c : cases) {
    const DriveMap::Mapped mapped = map.Map(c.dos);
    EXPECT_EQ(mapped.path, c.path) << c.dos;
    EXPECT_EQ(mapped.error, "") << c.dos;
  }
}

TEST(DriveMap, UnmappedDrivesAndPathsWithoutALetterAreRefused) {
  const DriveMap map({{'C', "/srv/bbs"}});
  EXPECT_EQ(map.Map("F:\\PCB\\USERS").error, "drive F: has no mapping; give --drive F=DIRECTORY");
  EXPECT_EQ(map.Map("f:\\PCB\\USERS").error, "drive F: has no mapping; give --drive F=DIRECTORY");
  // A digit before the colon does not count as a drive letter, and an empty path fails like a
  // relative one.
  for (const char* path : {"\\PCB\\USERS", "USERS", "1:\\USERS", ":\\USERS", ""}) {
    const DriveMap::Mapped mapped = map.Map(path);
    EXPECT_EQ(mapped.path, "") << path;
    EXPECT_NE(mapped.error.find("does not begin with a drive letter"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace taltu
