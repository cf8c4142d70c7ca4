// The index files found by one listing of their directory: for every suffix, the same
// file (or none) as the lookup of the whole path finds.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/directory_names.h"
#include "platform/host_paths.h"
#include "tests/support/temp_dir.h"
#include "userbase/index_files.h"

namespace taltu {
namespace {

using testing::TempDir;

// What the lookup of the whole path makes of it: the resolved path when a file is there.
std::optional<std::string> FileByWholePath(const std::string& dosPath) {
  const std::string host = ResolveHostPath(CutPath(dosPath));
  if (!IsFileAtHostPath(host)) return std::nullopt;
  return host;
}

void ExpectSameAsWholePaths(const std::string& prefix) {
  IndexFiles files(prefix);
  for (int c = 32; c <= 127; ++c) {
    if (c == '/' || c == '\\') continue;
    const std::string suffix(1, static_cast<char>(c));
    EXPECT_EQ(files.FileOf(suffix), FileByWholePath(prefix + suffix)) << prefix << " suffix " << suffix;
  }
}

TEST(IndexFilesTest, FindsWhatTheWholePathLookupFinds) {
  const TempDir dir;
  dir.Write("BOARD/PCBNDX.A", "a");   // exact
  dir.Write("BOARD/pcbndx.b", "b");   // another case
  dir.Write("BOARD/PCBNDX.C", "c");   // exact beside another case: exact wins
  dir.Write("BOARD/pcbndx.c", "c");
  dir.Write("BOARD/pcbndx.D", "d");   // two in other cases: the smallest name
  dir.Write("BOARD/Pcbndx.d", "d");
  dir.MakeDir("BOARD/PCBNDX.E");      // a directory is no index file
  std::filesystem::create_symlink(dir / "BOARD/PCBNDX.A", dir / "BOARD/PCBNDX.F");  // a link to a file
  std::filesystem::create_symlink(dir / "nowhere", dir / "BOARD/PCBNDX.G");         // a link to nothing
  dir.Write("BOARD/PCBNDX.1", "1");   // not a letter: a name a typed text can still reach
  dir.Write("BOARD/PCBNDX.AA", "x");  // another name altogether

  IndexFiles files(dir.Path() + "\\BOARD\\PCBNDX.");
  EXPECT_EQ(files.FileOf("A"), dir / "BOARD/PCBNDX.A");
  EXPECT_EQ(files.FileOf("B"), dir / "BOARD/pcbndx.b");
  EXPECT_EQ(files.FileOf("C"), dir / "BOARD/PCBNDX.C");
  EXPECT_EQ(files.FileOf("D"), dir / "BOARD/Pcbndx.d");
  EXPECT_EQ(files.FileOf("E"), std::nullopt);
  EXPECT_EQ(files.HostPathOf("E"), dir / "BOARD/PCBNDX.E");
  EXPECT_EQ(files.FileOf("F"), dir / "BOARD/PCBNDX.F");
  EXPECT_EQ(files.FileOf("G"), std::nullopt);
  EXPECT_EQ(files.FileOf("H"), std::nullopt);

  // The directory in another case, a directory that is not there, and prefixes cut at the
  // path limit (the suffix cut off, the name cut part-way), all as the whole path.
  ExpectSameAsWholePaths(dir.Path() + "\\BOARD\\PCBNDX.");
  ExpectSameAsWholePaths(dir.Path() + "/board/pcbndx.");
  ExpectSameAsWholePaths(dir.Path() + "\\MISSING\\PCBNDX.");
  const std::string longDir = "BOARD/" + std::string(64 - dir.Path().size(), 'X');
  const std::string fullPrefix = dir.Path() + "/" + longDir + "/PCBNDX.";
  ASSERT_EQ(fullPrefix.size(), kMaxPathLength);
  dir.Write(longDir + "/PCBNDX.", "every suffix cut off");
  ExpectSameAsWholePaths(fullPrefix);
  EXPECT_EQ(IndexFiles(fullPrefix).FileOf("A"), fullPrefix);
  dir.Write(longDir + "XX/PCBND", "the name cut part-way");
  ExpectSameAsWholePaths(dir.Path() + "/" + longDir + "XX/PCBNDX.");
  EXPECT_EQ(IndexFiles(dir.Path() + "/" + longDir + "XX/PCBNDX.").FileOf("A"), dir / (longDir + "XX/PCBND"));
}

}  // namespace
}  // namespace taltu
