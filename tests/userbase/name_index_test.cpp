/*
 * Checks how a caller's name is looked up in the board's index files, one file per letter, each a
 * run of fixed-size entries pairing a user number with a blank-padded name. The tests write such
 * files into a temporary directory and search them through LookupIndexedName, or through
 * LookupIndexedNameFrom when the search starts at a given entry. The first character of the text
 * picks the file, and the entries are then compared in file order. Hooks on the file operations
 * show which files are opened and make an open fail, and ExitCodeOf catches the run-time errors.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/exit_code.h"
#include "tests/support/file_test_hooks.h"
#include "tests/support/unprivileged.h"
#include "tests/userbase/userbase_fixture.h"
#include "userbase/board.h"
#include "userbase/name_index.h"

namespace taltu {
namespace {

using testing::Append;
using testing::Bytes;
using testing::WriteFile;

// Keeps the entries in the order given, without sorting them. The tests depend on that, because
// the first match in the file decides the result.
Bytes IndexBytes(const std::vector<std::pair<std::uint16_t, std::string>>& entries) {
  Bytes bytes;
  for (const auto& [number, name] : entries) {
    Append(bytes, EncodeIndexEntry(IndexEntry{number, MakeText<kIndexNameWidth>(name)}));
  }
  return bytes;
}

// Prefix() joins directory and file name with a backslash while WriteIndex uses the host's
// separator, so each lookup that finds its file also shows that the board's form of path is
// translated.
class NameIndexTest : public ::testing::Test {
 protected:
  // As file location builds it: the directory, a backslash, "PCBNDX.".
  std::string Prefix() const { return dir_.Path() + "\\PCBNDX."; }
  // The letter has to be the one the lookup derives from its text; entries put under another
  // letter are not seen by that search.
  void WriteIndex(char first, const Bytes& bytes) {
    WriteFile(dir_ / (std::string("PCBNDX.") + first), bytes);
  }

  testing::TempDir dir_{"taltu-ub"};
};

// The text is compared as a prefix of the padded name. "SM" stops at entry 0 and gives 12,
// although SMALL ANN fits too; "SMA" passes over entry 0 and gives 3.
TEST_F(NameIndexTest, FirstEntryWhoseNameBeginsWithTheTextWins) {
  WriteIndex('S', IndexBytes({{12, "SMITH JOHN"}, {3, "SMALL ANN"}, {40, "SMITH JOHN"}}));
  struct Case {
    std::string text;
    std::optional<std::uint16_t> result;
  } cases[] = {
      {"SM", 12},
      {"SMA", 3},
      {"SMITH JOHN", 12},
      {"SMITH JOHN ", 12},  // the blank padding takes part
      {"SMITH JOHNX", std::nullopt},
      {"SMALL ANN" + std::string(16, ' '), 3},            // all 25 characters
      {"SMALL ANN" + std::string(17, ' '), std::nullopt},  // 26 can never match
      {"SX", std::nullopt},
      {"S", 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupIndexedName(Prefix(), c.text), c.result) << '"' << c.text << '"';
  }
}

// Entries are counted from 0 and the match reports its place in the whole file, so a caller goes
// on from Entry + 1. For "SMITH", starting at 0 gives entry 0, starting at 1 skips SMALL ANN and
// gives entry 2, and starting at 3 gives entry 3. A start beyond the end is simply not found.
TEST_F(NameIndexTest, LookupFromAnEntryGoesOnAfterTheMatchBefore) {
  WriteIndex('S', IndexBytes({{12, "SMITH JOHN"}, {3, "SMALL ANN"}, {40, "SMITH JOHN"}, {8, "SMITH JOE"}}));
  struct Case {
    std::string text;
    std::size_t from;
    std::optional<std::pair<std::uint16_t, std::size_t>> result;
  } cases[] = {
      {"SMITH", 0, {{12, 0}}}, {"SMITH", 1, {{40, 2}}}, {"SMITH", 3, {{8, 3}}}, {"SMITH", 4, std::nullopt},
      {"SMITH JOHN", 3, std::nullopt}, {"SMA", 2, std::nullopt}, {"S", 1000000, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto match = LookupIndexedNameFrom(Prefix(), c.text, c.from);
    // Once both sides agree on whether there is a match, c.result can be dereferenced wherever
    // match holds one.
    ASSERT_EQ(match.has_value(), c.result.has_value()) << c.text << " from " << c.from;
    if (match) {
      EXPECT_EQ(match->UserNumber, c.result->first) << c.text << " from " << c.from;
      EXPECT_EQ(match->Entry, c.result->second) << c.text << " from " << c.from;
    }
  }
}

TEST_F(NameIndexTest, SingleLetterOpensThatLettersFileAndMatchesItsFirstEntry) {
  WriteIndex('A', IndexBytes({{7, "ADAMS AMY"}, {2, "ALLEN BOB"}}));
  WriteIndex('B', IndexBytes({{9, "BAKER ZED"}}));
  EXPECT_EQ(LookupIndexedName(Prefix(), "A"), 7);
  EXPECT_EQ(LookupIndexedName(Prefix(), "B"), 9);
  EXPECT_EQ(LookupIndexedName(Prefix(), "AL"), 2);
}

// The character is upper-cased and then held within A to Z. Bytes from 80 up must count as large:
// taken as signed characters they would be negative and end up in A instead of Z.
TEST(IndexFileLetter, NamesBeforeAAndAfterZShareThoseLettersFiles) {
  struct Case {
    char first;
    char letter;
  } cases[] = {
      {'A', 'A'}, {'a', 'A'}, {'1', 'A'}, {'0', 'A'}, {'!', 'A'}, {' ', 'A'}, {'@', 'A'},
      {'\0', 'A'}, {'B', 'B'}, {'m', 'M'}, {'Y', 'Y'}, {'Z', 'Z'}, {'z', 'Z'}, {'[', 'Z'},
      {'_', 'Z'}, {'`', 'Z'}, {'~', 'Z'}, {'\x7F', 'Z'}, {'\x80', 'Z'}, {'\xFF', 'Z'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IndexFileLetter(c.first), c.letter) << "byte " << int{static_cast<unsigned char>(c.first)};
  }
}

TEST_F(NameIndexTest, NamesOutsideTheLettersAreFoundWhereTheBoardFilesThem) {
  WriteIndex('A', IndexBytes({{4, "!BANG"}, {8, "1ST CALLER"}, {2, "ADAMS AMY"}, {6, "aardvark"}}));
  // The literal is split because B and E are hexadecimal digits and would otherwise be read as
  // part of the \x9A escape.
  WriteIndex('Z', IndexBytes({{9, "ZELDA KING"}, {5, "~FIDO~"}, {3, "\x9A" "BERT"}}));
  std::vector<std::string> opened;
  // Notes the last eight characters of each opened path, the length of "PCBNDX.A". Returning 0
  // injects no fault, so the open goes ahead.
  const ScopedFileFaultInjector injector([&](FileOp op, const std::string& path) {
    if (op == FileOp::Open) opened.push_back(path.substr(path.size() - 8));
    return 0;
  });
  struct Case {
    std::string text;
    std::optional<std::uint16_t> result;
    const char* file;
  } cases[] = {
      {"1ST", 8, "PCBNDX.A"},  {"!", 4, "PCBNDX.A"},      {"~FIDO~", 5, "PCBNDX.Z"},
      {"~", 5, "PCBNDX.Z"},    {"aa", 6, "PCBNDX.A"},     {"A", 2, "PCBNDX.A"},
      {"\x9A", 3, "PCBNDX.Z"}, {"\x81", 3, "PCBNDX.Z"}, {"7", std::nullopt, "PCBNDX.A"}, {"ZELDA", 9, "PCBNDX.Z"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that the comparison below proves exactly one open, of the expected
    // file. The text \x81 finds the entry beginning with \x9A because they are the small and
    // capital form of one code page letter.
    opened.clear();
    EXPECT_EQ(LookupIndexedName(Prefix(), c.text), c.result) << '"' << c.text << '"';
    EXPECT_EQ(opened, std::vector<std::string>{c.file}) << '"' << c.text << '"';
  }
}

// Boards that keep names in mixed case file them under the upper-case letter's index.
TEST_F(NameIndexTest, EntriesMatchRegardlessOfCaseCodePageLettersIncluded) {
  // 82 and 90 are the two cases of one accented letter, A4 and A5 those of another. Folding
  // changes case only and keeps the accent, so "JOSE" with a plain E does not find user 7.
  WriteIndex('J', IndexBytes({{5, "john smith"}, {6, "jOHN DOE"}, {7, "Jos\x82 N\xA4" "ez"}}));
  EXPECT_EQ(LookupIndexedName(Prefix(), "JOHN"), 5);
  EXPECT_EQ(LookupIndexedName(Prefix(), "JOHN D"), 6);
  EXPECT_EQ(LookupIndexedName(Prefix(), "john d"), 6);
  EXPECT_EQ(LookupIndexedName(Prefix(), "JOS\x90 N\xA5"), 7);
  EXPECT_EQ(LookupIndexedName(Prefix(), "JOSE"), std::nullopt);
  const auto after = LookupIndexedNameFrom(Prefix(), "J", 1);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->UserNumber, 6);
  EXPECT_EQ(after->Entry, 1u);
}

// A stored 0 is a match whose number is 0, not the same as std::nullopt. The lookup does not judge
// the number; that is left to its caller.
TEST_F(NameIndexTest, EntriesHoldingZeroOrAnyNumberAreReturnedAsTheyStand) {
  WriteIndex('Z', IndexBytes({{0, "ZERO"}, {65535, "ZMAX"}}));
  EXPECT_EQ(LookupIndexedName(Prefix(), "ZE"), 0);
  EXPECT_EQ(LookupIndexedName(Prefix(), "ZM"), 65535);
}

TEST_F(NameIndexTest, EmptyFileIsOpenedAndClosedAndGivesNotFound) {
  WriteIndex('E', {});
  // Created after the index is written, so the counts are those of the lookup. No read is
  // attempted on an empty file, which is why it gives not found and not a short read.
  const FileOperationCounts counts;
  EXPECT_EQ(LookupIndexedName(Prefix(), "EVANS"), std::nullopt);
  EXPECT_EQ(counts.Of(FileOp::Open), 1u);
  EXPECT_EQ(counts.Of(FileOp::Close), 1u);
  EXPECT_EQ(counts.Of(FileOp::Read), 0u);
}

// The index is opened for reading only: a lookup works in a file nobody may write.
TEST_F(NameIndexTest, OpensReadOnly) {
  WriteIndex('S', IndexBytes({{12, "SMITH JOHN"}}));
  ASSERT_EQ(::chmod((dir_ / "PCBNDX.S").c_str(), 0444), 0);
  // Permission bits do not hold root back, so the lookup has to run without privileges to prove
  // anything. The verdict is handed out as 0 or 1; an exit code of -1 means that no run-time error
  // ended the lookup.
  EXPECT_EQ(testing::AsUnprivileged([&] {
              std::optional<std::uint16_t> found;
              const int code = ExitCodeOf([&] { found = LookupIndexedName(Prefix(), "SMITH"); });
              return code == -1 && found == 12 ? 0 : 1;
            }),
            0);
}

TEST_F(NameIndexTest, NoIndexFileForTheFirstCharacterIsNotFound) {
  WriteIndex('S', IndexBytes({{12, "SMITH JOHN"}}));
  std::filesystem::create_directory(dir_ / "PCBNDX.D");  // a directory is no index file
  const FileOperationCounts counts;
  // QUINN needs file Q and DAVIS file D, while the digit and the punctuation marks all lead to
  // file A. None of these exists as a regular file, and the absence is noticed without trying to
  // open one.
  for (const char* text : {"QUINN", "7 OF NINE", "!BANG", "DAVIS", ".", "-"}) {
    EXPECT_EQ(LookupIndexedName(Prefix(), text), std::nullopt) << text;
  }
  EXPECT_EQ(counts.Of(FileOp::Open), 0u);
}

TEST_F(NameIndexTest, IndexFileFoundUnderAnotherCaseIsUsed) {
  WriteFile(dir_ / "pcbndx.k", IndexBytes({{21, "KING LEE"}}));
  EXPECT_EQ(LookupIndexedName(Prefix(), "KING"), 21);
}

// The file is read only as far as needed. "SMI" matches the intact first entry and returns before
// the damage; "SMA" and "SX" must go on to the second entry, which lacks its last byte, and end
// with the short read error.
TEST_F(NameIndexTest, ShortLastEntryIsAShortReadUnlessAnEarlierEntryMatched) {
  Bytes bytes = IndexBytes({{12, "SMITH JOHN"}, {3, "SMALL ANN"}});
  bytes.resize(bytes.size() - 1);
  WriteIndex('S', bytes);
  EXPECT_EQ(LookupIndexedName(Prefix(), "SMI"), 12);
  EXPECT_EQ(ExitCodeOf([&] { LookupIndexedName(Prefix(), "SMA"); }), kErrShortRead);
  EXPECT_EQ(ExitCodeOf([&] { LookupIndexedName(Prefix(), "SX"); }), kErrShortRead);
}

TEST_F(NameIndexTest, IndexFileThatCannotBeOpenedIsARunTimeError) {
  WriteIndex('S', IndexBytes({{12, "SMITH JOHN"}}));
  // The fault is injected, so the refusal happens even for root. A file that exists but cannot be
  // opened must end in an error and not pass for a name that is not found.
  const ScopedFileFaultInjector injector(
      [](FileOp op, const std::string&) { return op == FileOp::Open ? EACCES : 0; });
  EXPECT_EQ(ExitCodeOf([&] { LookupIndexedName(Prefix(), "SMITH"); }), kErrAccessDenied);
}

}  // namespace
}  // namespace taltu
