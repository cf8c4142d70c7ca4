/*
 * Appends lines to a journal file and reads it back, checking that a failed append returns a
 * reason and leaves the stored bytes as they were. The fixture gives each test a temporary
 * directory with a journal path in it, and BoardPlace describes a board around that path for the
 * checks on planted files. Failures are brought about by injected faults, by odd files put at the
 * path, or by real limits, locks and truncations. Those that would affect the whole process, such
 * as a file-size limit, are set in a forked child, which reports through its exit status or a
 * pipe.
 */
#include "platform/journal_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/journal_read.h"
#include "tests/platform/second_process.h"
#include "tests/support/file_test_hooks.h"
#include "tests/support/temp_dir.h"

namespace taltu {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// must tell the two apart has to check existence itself.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the bytes can be seen by the next call or by another process.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Holds the temporary directory and the paths in it. The members depend on their order: dir is
// initialised from temp, so temp has to be declared first, while path is filled in by SetUp.
class JournalFileTest : public ::testing::Test {
 protected:
  void SetUp() override { path = dir + "/TALTUCHK.LOG"; }

  // The default journal of a board in dir, with its USERS, USERS.INF, an index file and a
  // configuration file.
  JournalPlace BoardPlace(bool named = false, std::string at = {}) const {
    JournalPlace place(at.empty() ? path : at);
    place.named = named;
    place.boardFiles = {{"USERS", dir + "/USERS", nullptr},
                        {"USERS.INF", dir + "/USERS.INF", nullptr},
                        {"configuration file", dir + "/PCBOARD.DAT", nullptr}};
    place.indexDir = dir;
    return place;
  }
  // Gives each board file different contents, so that BoardBytes shows a stray write to any of the
  // four.
  void WriteBoard() const {
    Put(dir + "/USERS", "users bytes");
    Put(dir + "/USERS.INF", "inf bytes");
    Put(dir + "/pcbndx.b", "index bytes");
    Put(dir + "/PCBOARD.DAT", "config bytes");
  }
  std::map<std::string, std::string> BoardBytes() const {
    std::map<std::string, std::string> bytes;
    for (const char* name : {"USERS", "USERS.INF", "pcbndx.b", "PCBOARD.DAT"}) bytes[name] = Contents(dir + "/" + name);
    return bytes;
  }
  testing::TempDir temp{"taltu-journal"};
  std::string dir = temp.Path(), path;
};

TEST_F(JournalFileTest, LinesAreAppendedToANewOrAnExistingFile) {
  // The result holds a reason on failure and is empty on success, hence EXPECT_FALSE for an append
  // that worked.
  EXPECT_FALSE(AppendJournalLine(JournalPlace{path}, "{\"a\":1}\n"));
  EXPECT_FALSE(AppendJournalLine(JournalPlace{path}, "{\"a\":2}\n"));
  EXPECT_EQ(Contents(path), "{\"a\":1}\n{\"a\":2}\n");
  // A last line cut off before (by hand, or by a crash) is ended first, so that the new
  // line stays a line of its own.
  Put(path, "{\"a\":1}\n{\"a\":");
  // The file ends in an unfinished {"a": with no newline. The append has to put a newline before
  // its own text, giving three lines rather than {"a":{"b":3} run together.
  EXPECT_FALSE(AppendJournalLine(JournalPlace{path}, "{\"b\":3}\n"));
  EXPECT_EQ(Contents(path), "{\"a\":1}\n{\"a\":\n{\"b\":3}\n");
}

TEST_F(JournalFileTest, FailuresGiveTheReasonAndLeaveNoPartOfTheLine) {
  const auto missing = AppendJournalLine(JournalPlace{dir + "/none/J.LOG"}, "x\n");
  ASSERT_TRUE(missing);
  // rfind with position 0 can match only at the start, so this tests for a prefix; whatever
  // follows the path in the message is left open.
  EXPECT_EQ(missing->rfind("No such file or directory (opening " + dir + "/none/J.LOG)", 0), 0u) << *missing;

  ASSERT_FALSE(AppendJournalLine(JournalPlace{path}, "first\n"));
  struct Case {
    FileOp op;
    int fault;
    const char* reason;
  };
  const Case cases[] = {
      {FileOp::JournalOpen, EACCES, "Permission denied (opening "},
      {FileOp::JournalWrite, ENOSPC, "No space left on device (writing "},
      {FileOp::JournalWrite, kInjectShortTransfer, "stored only part of the line ("},
      {FileOp::JournalSync, EIO, "Input/output error (forcing to disk "},
      {FileOp::JournalLock, ENOLCK, "No locks available (locking "},
  };
  for (const Case& c : cases) {
    // Returning 0 lets an operation go ahead, so just the step under test fails. The injector
    // lasts for one pass of the loop, and the next case starts without this fault.
    const ScopedFileFaultInjector injector([&](FileOp op, const std::string&) { return op == c.op ? c.fault : 0; });
    const auto failure = AppendJournalLine(JournalPlace{path}, "second\n");
    ASSERT_TRUE(failure) << c.reason;
    EXPECT_EQ(failure->rfind(c.reason, 0), 0u) << *failure;
    // This holds for the sync case too: a line that could not be forced to disk must not stay in
    // the journal, since the caller is told that the append failed.
    EXPECT_EQ(Contents(path), "first\n") << c.reason;
  }
}

// Journals planted where the journal goes: each refused, for an append and for reading
// it back alike, without blocking and with every file as it was; or, where it is
// allowed, the line in the right file.
TEST_F(JournalFileTest, APlantedJournalIsRefusedAndNothingIsWritten) {
  const std::string elsewhere = dir + "/elsewhere";
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool named;          // given as --journal FILE
    const char* reason;  // nullptr: accepted
    std::string lineIn;  // accepted: the file that holds the line
  };
  // The same planted file can have two outcomes. A link to an ordinary file is refused for the
  // default journal but followed when the journal was named; a named link is still refused if it
  // leads to a board file, a device or nothing.
  const Case cases[] = {
      {"a FIFO", [&] { ::mkfifo(path.c_str(), 0600); }, false, "a FIFO, not a regular file", ""},
      {"a FIFO named", [&] { ::mkfifo(path.c_str(), 0600); }, true, "a FIFO, not a regular file", ""},
      {"a directory", [&] { fs::create_directory(path); }, false, "a directory, not a regular file", ""},
      {"a character device", [&] { fs::create_symlink("/dev/null", path); }, true,
       "a character device, not a regular file", ""},
      {"a socket",
       [&] {
         // Binding creates a socket node at path, and that node stays in the directory after the
         // descriptor is closed.
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
         ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
         ::close(s);
       },
       false, "a socket, not a regular file", ""},
      {"a symbolic link", [&] { Put(elsewhere, "mine\n"), fs::create_symlink(elsewhere, path); }, false,
       "a symbolic link, not a file of its own", ""},
      {"a symbolic link named", [&] { Put(elsewhere, "mine\n"), fs::create_symlink(elsewhere, path); }, true, nullptr,
       elsewhere},
      {"a dangling symbolic link", [&] { fs::create_symlink(elsewhere, path); }, false,
       "a symbolic link, not a file of its own", ""},
      {"a dangling symbolic link named", [&] { fs::create_symlink(elsewhere, path); }, true,
       "a link to a missing file, not a file of its own", ""},
      {"a hard link", [&] { Put(elsewhere, "mine\n"), fs::create_hard_link(elsewhere, path); }, false,
       "a file with 2 names (hard links)", ""},
      {"USERS through a link", [&] { fs::create_symlink(dir + "/USERS", path); }, true,
       "the board's USERS, not a file of its own", ""},
      {"USERS.INF through a link", [&] { fs::create_symlink(dir + "/USERS.INF", path); }, true,
       "the board's USERS.INF, not a file of its own", ""},
      {"an index file through a link", [&] { fs::create_symlink(dir + "/pcbndx.b", path); }, true,
       "the board's the index file pcbndx.b, not a file of its own", ""},
      {"the configuration file through a link", [&] { fs::create_symlink(dir + "/PCBOARD.DAT", path); }, true,
       "the board's configuration file, not a file of its own", ""},
      {"two case variants", [&] { Put(dir + "/taltuchk.log", "old\n"), Put(path, ""); }, false,
       "more than one journal: TALTUCHK.LOG, taltuchk.log; keep one", ""},
      {"one variant in another case", [&] { Put(dir + "/TaltuChk.Log", "old\n"); }, false, nullptr,
       dir + "/TaltuChk.Log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty directory. remove_all deletes a symbolic link itself and not
    // its target, so /dev/null is left alone.
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    WriteBoard();
    c.plant();
    // Empty when there is no such file, as with the dangling links; a target created there with
    // the line in it then shows up as a change in the comparison below.
    const std::string before = fs::is_regular_file(elsewhere) ? Contents(elsewhere) : "";
    const auto board = BoardBytes();
    // symlink_status does not follow links, so this is true just for a regular file at path
    // itself. The test matters for the FIFO, where opening it in Contents would block.
    const bool plainFile = fs::is_regular_file(fs::symlink_status(path));
    const std::string pathBefore = plainFile ? Contents(path) : "";
    // Both branches lead to the same path, because BoardPlace replaces an empty one with it; the
    // cases differ in the named flag alone.
    const JournalPlace place = BoardPlace(c.named, c.named ? path : std::string());

    // Reading comes before the append, so it meets the file as planted and not one that already
    // has the new line.
    const JournalFileText read = ReadJournalFile(place);
    const auto failure = AppendJournalLine(place, "line\n");
    EXPECT_EQ(BoardBytes(), board);
    if (c.reason == nullptr) {
      EXPECT_FALSE(failure) << *failure;
      EXPECT_FALSE(read.failure) << *read.failure;
      // For the named link this is "mine\n" followed by "line\n" in the target; for the variant in
      // another case it is "old\n" followed by "line\n".
      EXPECT_EQ(Contents(c.lineIn), (c.lineIn == elsewhere ? before : std::string("old\n")) + "line\n");
      continue;
    }
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find(c.reason), std::string::npos) << *failure;
    ASSERT_TRUE(read.failure);
    EXPECT_NE(read.failure->find(c.reason), std::string::npos) << *read.failure;
    EXPECT_FALSE(fs::exists(elsewhere) && Contents(elsewhere) != before) << "the link's target changed";
    if (plainFile) {
      EXPECT_EQ(Contents(path), pathBefore);
    }
  }
}

// Another run appending under the journal's lock while this one's appends are cut off
// by a file-size limit: a cut never takes another run's line with it.
TEST_F(JournalFileTest, ACutOffAppendKeepsTheLinesOfAConcurrentRun) {
  Put(path, "");
  // Tells the other process when to stop: nothing is ever sent, and closing the write end is the
  // signal.
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    ::close(stop[1]);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    char byte;
    // While the pipe is open and empty, the non-blocking read fails with EAGAIN and the loop goes
    // on. Once the last write end is closed, read returns 0 and the loop ends. The child closes
    // its own copy of that end first, or it would never see this.
    for (int n = 1; ::read(stop[0], &byte, 1) < 0 && errno == EAGAIN; ++n) {
      if (AppendJournalLine(JournalPlace{path}, "other " + std::to_string(n) + "\n")) ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(stop[0]);
  const std::string ours(300, 'x');
  int written = 0;
  for (int round = 0; round < 300; ++round) {
    // The size limit and the ignored signal belong to the child, so neither the test process nor
    // the other run is affected. With SIGXFSZ ignored, a write past the limit fails with an error
    // instead of killing the child.
    const bool ok = testing::RunInChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      struct stat status {};
      if (::stat(path.c_str(), &status) != 0) ::_exit(2);
      // Most rounds end inside our line; some leave room for all of it.
      const rlim_t room = round % 5 == 0 ? 100000 : 150;
      // The limit is counted from the size just read. In round 7 the line has 303 bytes and room
      // for at most 150, so it is cut; round 10 has room for 100000. The other run may append in
      // between, which leaves less room still.
      const rlimit limit{static_cast<rlim_t>(status.st_size) + room, RLIM_INFINITY};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const auto failure = AppendJournalLine(JournalPlace{path}, ours + " " + std::to_string(round) + "\n");
      ::_exit(failure ? 3 : 0);
    });
    written += ok;
  }
  ASSERT_EQ(::close(stop[1]), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::istringstream lines(Contents(path));
  int expectedOther = 1, ourLines = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("other ", 0) == 0) {
      // The other run numbers its lines without gaps, so a single line lost to a cut shows as a
      // jump in the numbers.
      EXPECT_EQ(line, "other " + std::to_string(expectedOther)) << "another run's line lost";
      ++expectedOther;
    } else {
      EXPECT_EQ(line.rfind(ours + " ", 0), 0u) << "a part of a line: " << line.substr(0, 40);
      ++ourLines;
    }
  }
  EXPECT_GT(expectedOther, 100) << "the other run appended throughout";
  // An append that reported success must have left exactly one line, and one that reported failure
  // none.
  EXPECT_EQ(ourLines, written);
  EXPECT_LT(written, 300) << "some appends were cut off";
  // getline returns a last line the same way with or without its newline, so the ending is checked
  // separately.
  EXPECT_EQ(Contents(path).back(), '\n');
}

// An append-only journal (chattr +a) cannot be cut back: the reason says so, and the
// change it stands for is not to be made.
TEST_F(JournalFileTest, ACutBackThatFailsIsReported) {
  Put(path, "first\n");
  // Setting the attribute needs privileges and a file system that supports it, so the test is
  // skipped where the command fails.
  if (std::system(("chattr +a " + path + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no chattr +a here";
  int reasonPipe[2];
  ASSERT_EQ(::pipe(reasonPipe), 0);
  const bool ok = testing::RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The file has 6 bytes, so 10 of the 101 bytes of the new line fit. That leaves a part to cut
    // back, which the append-only attribute forbids.
    const rlimit limit{6 + 10, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto failure = AppendJournalLine(JournalPlace{path}, std::string(100, 'y') + "\n");
    const std::string text = failure ? *failure : "";
    if (::write(reasonPipe[1], text.data(), text.size()) < 0) ::_exit(1);
  });
  ::close(reasonPipe[1]);
  char buffer[1024];
  // The parent's write end is closed by now and the child has ended, so this returns 0 instead of
  // blocking if no reason was sent.
  const ssize_t n = ::read(reasonPipe[0], buffer, sizeof buffer);
  ::close(reasonPipe[0]);
  // Comes before the fatal assertions, because an append-only file cannot be deleted and would
  // keep the temporary directory from being removed.
  EXPECT_EQ(std::system(("chattr -a " + path).c_str()), 0);
  ASSERT_TRUE(ok);
  const std::string reason(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(reason.rfind("File too large (writing " + path + "); Operation not permitted (cutting back", 0), 0u)
      << reason;
}

// A journal another process keeps locked is given up after the patience, not waited for
// without end.
TEST_F(JournalFileTest, AJournalLockedElsewhereIsGivenUp) {
  Put(path, "first\n");
  testing::LockHolder holder(path.c_str(), 0, 0);
  ASSERT_TRUE(holder.Locked());
  JournalPlace place(path);
  // Keeps the wait short, as the holder does not let go of the lock while the append is trying.
  place.lockPatience = std::chrono::milliseconds(50);
  const auto failure = AppendJournalLine(place, "second\n");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("in use by another process"), std::string::npos) << *failure;
  EXPECT_EQ(Contents(path), "first\n");
}

// A journal held for reading, cut short by another process after it was opened, read in
// place or a block at a time: either way the read is told it is not the journal's, with
// the sizes; one left whole is read whole and its lock let go (another process may then
// take the journal's lock at once).
TEST_F(JournalFileTest, AJournalCutShortWhileHeldForReadingIsTold) {
  // 12298 bytes, ending 10 bytes into a fourth page. After the cut to 100 bytes, the later pages
  // lie wholly past the end of the file, where touching a plain mapping would raise SIGBUS.
  const std::string text(3 * 4096 + 10, 'x');
  {
    Put(path, text);
    JournalForReading whole(JournalPlace{path});
    ASSERT_FALSE(whole.Failure());
    ASSERT_EQ(whole.Size(), text.size());
    EXPECT_EQ(whole.Mapped(), text);
    EXPECT_TRUE(whole.ReadWhole());
    whole.Close();
    // A write lock conflicts with a read lock as well, so it can be had only if Close has released
    // the journal's.
    testing::LockHolder writer(path.c_str(), 0, 0, F_WRLCK, true);
    EXPECT_TRUE(writer.Locked());
  }
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "a block at a time");
    Put(path, text);
    JournalForReading journal(JournalPlace{path});
    ASSERT_FALSE(journal.Failure());
    const std::string at = path;
    ASSERT_TRUE(testing::RunInChild([&at] {
      if (::truncate(at.c_str(), 100) != 0) ::_exit(1);
    }));
    std::string read(text.size(), '\0');
    if (inPlace) {
      const std::string_view mapped = journal.Mapped();
      // The view keeps the size the journal had when it was opened; the cut shows in the bytes,
      // which are zero from position 100 on.
      ASSERT_EQ(mapped.size(), text.size());
      std::copy(mapped.begin(), mapped.end(), read.begin());
      EXPECT_EQ(read.substr(0, 100), text.substr(0, 100));
      EXPECT_EQ(read.find_first_not_of('\0', 100), std::string::npos);
    } else {
      // A read of 12298 bytes gives the 100 that are left as a short count, not as a failed read.
      EXPECT_EQ(journal.ReadAt(read.data(), read.size(), 0, true), std::optional<std::size_t>(100));
    }
    // Neither way of reading fails by itself, so a caller must ask ReadWhole before relying on
    // what it read; the reason is then in Failure.
    EXPECT_FALSE(journal.ReadWhole());
    ASSERT_TRUE(journal.Failure());
    EXPECT_EQ(*journal.Failure(), "it was cut short while it was read, from " + std::to_string(text.size()) +
                                      " bytes to 100 (" + path + ")");
  }
}

}  // namespace
}  // namespace taltu
