// Confirmed changes on a running board: a second process holds the user's record, or
// changes what the screen showed between the screen and the Y. Nothing may be written
// then, and the operator must see what is really on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "tests/app/app_fixture.h"
#include "tests/platform/second_process.h"
#include "tests/support/board_slice.h"

namespace taltu::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The typical board: user 1 has USERS.INF record 10 and balance 10; TALTU is entry 2,
// its offset field at byte 80.

class SafeEdit : public AppTest {
 protected:
  // Runs the keys; hook runs once, at the first key wait whose screen contains when.
  int RunWithHook(const std::vector<KeyCode>& keys, const std::string& when,
                  const std::function<void()>& hook) {
    bool done = false;
    // The first key wait comes before any record is on the screen, so a blank answers it and the
    // caller's keys start at user 1.
    backend.Feed({' '});
    for (KeyCode k : keys) backend.Feed({k});
    // The frame is saved first and the hook then runs while the program still waits, so it acts
    // after the screen was drawn and before the next key is taken.
    backend.onKeyWait = [&] {
      frames.push_back(ScreenFrame());
      if (!done && frames.back().find(when) != std::string::npos) {
        // Set before the call, because the text can show again in a later frame when the keys ask
        // the question twice.
        done = true;
        hook();
      }
    };
    return RunProgram({dir.string()}, backend);
  }
  bool Shown(const std::string& text) const {
    // Looks through the frames of the whole run, so a window that has been closed again still
    // counts.
    return std::any_of(frames.begin(), frames.end(),
                       [&](const std::string& f) { return f.find(text) != std::string::npos; });
  }
  std::string InfPath() const { return (dir / "USERS.INF").string(); }
  bool JournalHasLines() const { return !ReadAll(dir / "TALTUCHK.LOG").empty(); }
};

// Writes in place without O_TRUNC, so the file keeps its inode and the bytes around the patch. A
// failure ends the whole process, so call this only in a child; _exit skips the exit handlers
// inherited from the test program.
void PutBytes(const std::string& path, off_t at, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0 || ::pwrite(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size())) ::_exit(1);
  ::close(fd);
}

// In a second process: a new file with the bytes, renamed over path, as a tool that
// replaces the board's file does.
void RenameFreshOver(const std::string& path, const Bytes& bytes) {
  const std::string newName = path + ".NEW";
  const int fd = ::open(newName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ::_exit(1);
  ::close(fd);
  // From here the name leads to a new inode, while a descriptor opened earlier still reads and
  // writes the old file.
  if (::rename(newName.c_str(), path.c_str()) != 0) ::_exit(1);
}

// Low byte first: 120 gives 78 00 00 00.
Bytes Le32(int value) {
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
          static_cast<std::uint8_t>((value >> 16) & 0xFF), static_cast<std::uint8_t>((value >> 24) & 0xFF)};
}

// What a second process is told of the board.
struct BoardPlace {
  // The case lambdas capture nothing, so the fixture's directory and board reach them through this
  // struct.
  std::filesystem::path dir;
  SampleBoard board;
  std::string InfPath() const { return (dir / "USERS.INF").string(); }
};

const std::string kConfirm = "Write new record to disk?";
// The first Enter ends the field and brings up the question; the second confirms the Y.
const std::vector<KeyCode> kChangeTo150 = Seq({"150", KeyEnter, "Y", KeyEnter});

TEST_F(SafeEdit, AHeldRecordIsRefusedAndWrittenOnceFree) {
  struct Case {
    const char* what;
    const char* file;
    off_t start, length;
  };
  // User 1's USERS record is bytes 0 to 399, so the second case overlaps it by its last byte
  // alone. The third locks the last of the slice's five bytes, the high byte of the balance, and
  // leaves USERS free.
  const Case cases[] = {
      {"the board's lock on the user's USERS record", "USERS", 0, 400},
      {"a lock on part of the USERS record", "USERS", 399, 1},
      {"a write lock on the slice in USERS.INF", "USERS.INF",
       static_cast<off_t>(SliceOf(TypicalBoard(), 1).offset) + 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshTypicalBoard();
    LockHolder holder((dir / c.file).c_str(), c.start, c.length);
    ASSERT_TRUE(holder.Locked());
    Bytes afterRefusal;
    std::vector<KeyCode> keys = kChangeTo150;
    keys.push_back(' ');  // closes the In use window; the field is offered again
    keys.insert(keys.end(), kChangeTo150.begin(), kChangeTo150.end());
    keys.push_back(KeyEsc);
    // The window shows that the first attempt is over, so the bytes read here are what it left
    // while the lock still stood. Releasing the lock now lets the second round of the same keys
    // succeed.
    const int code = RunWithHook(keys, "( In use )", [&] {
      afterRefusal = Inf();
      holder.Release(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Shown("This user's record is in use by the board."));
    EXPECT_TRUE(Shown("Nothing was written. Try again in a moment."));
    // This also fails if the window never came up, as afterRefusal is then still empty.
    EXPECT_EQ(afterRefusal, infBefore) << "written while held";
    Bytes want = infBefore;
    SliceOf(usersBefore, infBefore, 1).PutBalance(want, 150);
    EXPECT_EQ(Inf(), want) << "written once the lock was gone";
  }
}

TEST_F(SafeEdit, ALockLetGoWithinTheRetriesIsWaitedFor) {
  Write(TypicalBoard());
  LockHolder holder((dir / "USERS").c_str(), 0, 400);
  ASSERT_TRUE(holder.Locked());
  std::vector<KeyCode> keys = kChangeTo150;
  keys.push_back(KeyEsc);
  // Let go 300 ms after the question is asked, well inside the 2 s of retries.
  EXPECT_EQ(RunWithHook(keys, kConfirm, [&] { holder.Release(30, false); }), 0);
  EXPECT_FALSE(Shown("( In use )"));
  // Byte 3 is the low byte of the balance, and 150 fits in it.
  EXPECT_EQ(SliceOf(dir, 1).bytes[3], 150);
}

TEST_F(SafeEdit, ABoardChangeBetweenScreenAndYesWritesNothing) {
  struct Case {
    const char* what;
    std::function<void(const BoardPlace&)> change;  // runs in a second process
    const char* onDisk;                       // the window's last line
    const char* shownAfter;                   // in the balance field afterwards
  };
  // The balance expected is the one the changed files lead to: with its record number set to user
  // 2's, user 1 shows 20. For the two layout changes no balance is named, so only the start of the
  // line is compared.
  const Case cases[] = {
      {"the door rewrote the slice",
       [](const BoardPlace& t) {
         // The last two bytes are the balance, low byte first: 09 03 is 0x0309, or 777.
         PutBytes(t.InfPath(), static_cast<off_t>(SliceOf(t.dir, 1).offset), {0x34, 0x12, 0x99, 0x09, 0x03});
       },
       "Balance on disk now: 777 Min.", "777"},
      {"the user's USERS.INF record number changed",
       [](const BoardPlace& t) { PutBytes((t.dir / "USERS").string(), 385, Le32(t.board.users[1].InfRecordNumber)); },
       "Balance on disk now: 20 Min.", "20"},
      {"the TALTU offset changed",
       [](const BoardPlace& t) { PutBytes(t.InfPath(), 80, Le32(44)); },
       "Balance on disk now: ", nullptr},
      {"the record size changed",
       [](const BoardPlace& t) { PutBytes(t.InfPath(), 12, Le32(120)); },
       "Balance on disk now: ", nullptr},
      {"the users were packed: user 1 deleted, the rest moved up",
       [](const BoardPlace& t) {
         const std::string path = (t.dir / "USERS").string();
         Bytes users = ReadAll(path);
         // User 2's record now stands where user 1's was and still points to its own USERS.INF
         // record, with balance 20.
         users.erase(users.begin(), users.begin() + 400);
         const int fd = ::open(path.c_str(), O_WRONLY);
         // The shorter content goes over the old in place and the tail is cut afterwards, so the
         // inode stays the same, unlike in the rename case.
         if (fd < 0 || ::pwrite(fd, users.data(), users.size(), 0) != static_cast<ssize_t>(users.size()) ||
             ::ftruncate(fd, static_cast<off_t>(users.size())) != 0) {
           ::_exit(1);
         }
         ::close(fd);
       },
       "Balance on disk now: 20 Min.", "20"},
      {"a fresh USERS.INF was renamed over the old one",
       [](const BoardPlace& t) {
         Bytes fresh = ReadAll(t.InfPath());
         SliceOf(t.dir, 1).PutBalance(fresh, 555);
         RenameFreshOver(t.InfPath(), fresh);
       },
       "Balance on disk now: 555 Min.", "555"},
      {"USERS.INF was cut short before the slice",
       [](const BoardPlace& t) {
         // The first 100 bytes still hold the TALTU offset field at byte 80, so the slice can be
         // located but not read. The field is expected to show the earlier 10.
         if (::truncate(t.InfPath().c_str(), 100) != 0) ::_exit(1);
       },
       "The record now lies beyond the end of USERS.INF.", "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshTypicalBoard();
    Bytes boardLeft, usersLeft;  // the files as the second process left them
    std::vector<KeyCode> keys = kChangeTo150;
    keys.push_back(' ');
    keys.push_back(KeyEsc);
    const int code = RunWithHook(keys, kConfirm, [&] {
      // ASSERT_TRUE leaves only this lambda, not the test. If the child fails, both copies stay
      // empty and the comparisons below fail too.
      ASSERT_TRUE(RunInChild([&] { c.change(BoardPlace{dir, board}); }));
      boardLeft = Inf();
      usersLeft = Users();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Inf(), boardLeft) << "written after the board's change";
    EXPECT_EQ(Users(), usersLeft);
    EXPECT_TRUE(Shown("( Changed )"));
    EXPECT_TRUE(Shown("The board changed this user's record while you were editing it."));
    EXPECT_TRUE(Shown(c.onDisk));
    EXPECT_GE(ErrorTones(), 1);
    EXPECT_FALSE(JournalHasLines()) << "a journal line for a change not made";
    if (c.shownAfter != nullptr) {
      // Shown afresh: the field holds the balance on disk.
      std::string field = FrameRow(-1, 20).substr(48, 6);
      // "777   " becomes "777". In a blank field npos + 1 is 0, so everything is erased.
      field.erase(field.find_last_not_of(' ') + 1);
      EXPECT_EQ(field, c.shownAfter) << FrameRow(-1, 20);
    }
  }
}

TEST_F(SafeEdit, AfterAReplacedFileTheNextChangeGoesIntoTheLiveFile) {
  Write(TypicalBoard());
  // Opened before the rename, this descriptor keeps the replaced file readable after its name has
  // gone to the new one.
  const int oldFile = ::open(InfPath().c_str(), O_RDONLY);
  ASSERT_GE(oldFile, 0);
  std::vector<KeyCode> keys = kChangeTo150;
  keys.push_back(' ');
  keys.insert(keys.end(), kChangeTo150.begin(), kChangeTo150.end());
  keys.push_back(KeyEsc);
  // fresh will differ from infBefore only in the balance, so this slice's offset holds for both.
  const Slice slice = SliceOf(usersBefore, infBefore, 1);
  Bytes fresh = infBefore;
  slice.PutBalance(fresh, 77);
  const int code = RunWithHook(keys, kConfirm, [&] {
    ASSERT_TRUE(RunInChild([&] { RenameFreshOver(InfPath(), fresh); }));
  });
  EXPECT_EQ(code, 0);
  Bytes want = fresh;
  slice.PutBalance(want, 150);
  EXPECT_EQ(Inf(), want);
  Bytes old(infBefore.size());
  ASSERT_EQ(::pread(oldFile, old.data(), old.size(), 0), static_cast<ssize_t>(old.size()));
  EXPECT_EQ(old, infBefore) << "the replaced file was written";
  ::close(oldFile);
}

TEST_F(SafeEdit, AReplacementThatCannotBeUsedEndsTheProgramAsAtStartUp) {
  Write(TypicalBoard());
  Bytes fresh = infBefore;
  fresh[50] = 'X';  // the TALTU entry renamed: the board no longer lists the door
  ::testing::internal::CaptureStderr();
  const int code = RunWithHook(Seq({"150", KeyEnter, "Y", KeyEnter, " ", KeyEsc}), kConfirm, [&] {
    ASSERT_TRUE(RunInChild([&] { RenameFreshOver(InfPath(), fresh); }));
  });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 63);
  EXPECT_NE(err.find("no longer lists the TALTU application"), std::string::npos) << err;
  // The replacement is as the child left it; the confirmed 150 went nowhere.
  EXPECT_EQ(Inf(), fresh);
  EXPECT_TRUE(backend.finished) << "terminal not restored";
}

}  // namespace
}  // namespace taltu::testing
