// A whole board as input, driven through a typical session: start-up, every user paged
// through, one confirmed balance change, a Find User and a Locate Text, Esc. A run-time
// error or refusal is a fine outcome; a crash, undefined behaviour, a leak, a broken
// report, a terminal left in screen mode or a byte changed outside the Taltu balance
// of the user being edited is not.
#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/session.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "screen/windows.h"
#include "tests/fuzz/board_input.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_test_hooks.h"
#include "tests/support/scripted_backend.h"
#include "userbase/board.h"
#include "userbase/name_index.h"

namespace {

using taltu::KeyCode;
using taltu::fuzz::Require;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kUsersRecordSize = 400;
constexpr std::size_t kMaxPagedUsers = 40;
constexpr std::int16_t kNewBalance = 4321;

const std::string& BoardDir() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string& dir = *new std::string([] {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    // Boards left by runs that crashed (their process is gone) are removed first.
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(base, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!name.starts_with("taltu-fuzz-")) continue;
      const std::string pid = name.substr(11);
      if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos &&
          !std::filesystem::exists("/proc/" + pid)) {
        std::filesystem::remove_all(it->path(), ec);
        ec.clear();
      }
    }
    const std::filesystem::path d = base / ("taltu-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(BoardDir(), ignored);
    });
    return d.string();
  }());
  return dir;
}

// Sanitizer reports must reach the real standard error while the program's is captured.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

// Standard output or error goes to a memory file while the program runs, so that the
// reports can be checked (and the fuzzer's output stays readable).
class OutputCapture {
 public:
  explicit OutputCapture(int fd) : fd_(fd) {
    static const bool reportsKept = [] {
      if (__sanitizer_set_report_fd != nullptr) {
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(::dup(2))));
      }
      return true;
    }();
    (void)reportsKept;
    std::fflush(nullptr);
    memfd_ = ::memfd_create("taltu-fuzz-output", MFD_CLOEXEC);
    saved_ = ::dup(fd_);
    if (memfd_ >= 0 && saved_ >= 0) ::dup2(memfd_, fd_);
  }
  ~OutputCapture() {
    Restore();
    if (memfd_ >= 0) ::close(memfd_);
  }
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  std::string Text() {
    Restore();
    std::string text;
    if (memfd_ < 0) return text;
    char buffer[4096];
    ::lseek(memfd_, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(memfd_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      std::fflush(nullptr);
      ::dup2(saved_, fd_);
      ::close(saved_);
      saved_ = -1;
    }
  }
  int fd_;
  int memfd_ = -1;
  int saved_ = -1;
};

// Typed into Find User: the index character, then what follows in the first entry's
// name, so that a well-formed index finds its first user.
std::string FindText(const taltu::fuzz::BoardInput& board) {
  std::string text(1, board.indexChar);
  for (std::size_t i = 3; i < board.index.size() && i < 2 + 8; ++i) {
    const auto c = static_cast<char>(board.index[i]);
    if (c == ' ') break;
    text += c;
  }
  return text;
}

// The keys of the session. The fixed start (banner, paging, the balance change) is fed
// at once; then, at each key wait with no key left, the next step follows from what
// is on the screen: Esc leaves a dialog that is still open (nothing found), otherwise
// Locate Text, then Find User, then Esc to end.
class Session {
 public:
  Session(const taltu::fuzz::BoardInput& board, taltu::ScriptedBackend& backend) : backend_(backend) {
    std::vector<KeyCode> start = {' '};
    const std::size_t users = std::min(board.users.size() / kUsersRecordSize, kMaxPagedUsers);
    for (std::size_t i = 1; i < users; ++i) start.push_back(taltu::KeyPgDn);
    for (char c : std::to_string(kNewBalance)) start.push_back(static_cast<std::uint8_t>(c));
    start.insert(start.end(), {taltu::KeyEnter, 'Y', taltu::KeyEnter});
    for (KeyCode k : start) backend_.Feed({k});

    steps_.push_back({taltu::KeyAltL, 'A', taltu::KeyEnter});
    std::vector<KeyCode> find = {taltu::KeyAltF};
    for (char c : FindText(board)) find.push_back(static_cast<std::uint8_t>(c));
    find.push_back(taltu::KeyEnter);
    steps_.push_back(find);
    steps_.push_back({taltu::KeyEsc});
    backend_.onKeyWait = [this] { Next(); };
  }

 private:
  void Next() {
    if (backend_.KeysLeft() > 0 || ++waits_ > kMaxWaits) return;
    const taltu::WindowStack& stack = taltu::TheWindowStack();
    if (stack.Top() != stack.Bottom()) {
      backend_.Feed({taltu::KeyEsc});
    } else if (step_ < steps_.size()) {
      for (KeyCode k : steps_[step_]) backend_.Feed({k});
      ++step_;
    }
  }

  static constexpr int kMaxWaits = 64;
  taltu::ScriptedBackend& backend_;
  std::vector<std::vector<KeyCode>> steps_;
  std::size_t step_ = 0;
  int waits_ = 0;
};

bool IsExpectedExit(int code) {
  switch (code) {
    case 0:    // normal end
    case 63:   // no TALTU entry
    case 65:   // directory too long
    case 66:   // slice outside the user record
    case 67:   // user records too short
    case 100:  // short read
    case 255:  // keys ran out: a hang-up
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const taltu::fuzz::BoardInput board = taltu::fuzz::UnpackBoard({data, size});
  const std::string dir = BoardDir();
  // Where the board files names of that first character (digits go to PCBNDX.A).
  const std::string indexName = std::string("PCBNDX.") + taltu::IndexFileLetter(board.indexChar);
  std::error_code ec;
  std::vector<std::filesystem::path> stale;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator(); ++it) {
    stale.push_back(it->path());
  }
  for (const auto& p : stale) std::filesystem::remove(p, ec);
  Require(taltu::testing::TryWriteAll(dir + "/USERS", board.users) &&
              taltu::testing::TryWriteAll(dir + "/USERS.INF", board.inf) &&
              taltu::testing::TryWriteAll(dir + "/" + indexName, board.index),
          "cannot write the board into " + dir);

  // Where each write to USERS.INF lands (the file's position at the operation).
  std::vector<std::int64_t> infWrites;
  taltu::Session run;  // the program's, for where its writes land
  int otherWrites = 0;
  const taltu::ScopedFileFaultInjector injector([&](taltu::FileOp op, const std::string& path) {
    if (op == taltu::FileOp::Write) {
      if (path == run.board.inf.Path()) {
        infWrites.push_back(run.board.inf.Position());
      } else {
        ++otherWrites;
      }
    }
    return 0;
  });

  taltu::ScriptedBackend backend;
  Session session(board, backend);
  int code;
  std::string report, detail;
  {
    OutputCapture out(1), err(2);
    code = taltu::RunProgram({dir}, backend, run);
    report = out.Text();
    detail = err.Text();
  }

  if (std::getenv("TALTU_FUZZ_VERBOSE") != nullptr) {
    std::fprintf(stderr, "exit %d, %zu write(s) to USERS.INF, %d keys left\n", code, infWrites.size(),
                 static_cast<int>(backend.KeysLeft()));
  }
  Require(IsExpectedExit(code), "unexpected exit code " + std::to_string(code));
  if (code >= 100 && code <= 101) {
    static const std::regex kReport("Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");
    Require(std::regex_match(report, kReport), "bad run-time error report: " + report);
    Require(report.substr(14, 3) == std::to_string(code), "report names another number: " + report);
    Require(detail.size() > 1 && detail.find('\n') == detail.size() - 1 && (detail.find("USERS") != std::string::npos || detail.find("PCBNDX") != std::string::npos),
            "the detail line does not name the file: " + detail);
  } else {
    Require(report.empty() && detail.empty(), "output without a run-time error: " + report + detail);
  }
  Require(backend.screenMode && backend.finished, "screen mode not ended");

  Bytes users, inf, index;
  Require(taltu::testing::TryReadAll(dir + "/USERS", users) && users == board.users, "USERS changed");
  Require(taltu::testing::TryReadAll(dir + "/" + indexName, index) && index == board.index,
          "the index file changed");
  Require(taltu::testing::TryReadAll(dir + "/USERS.INF", inf) && inf.size() == board.inf.size(),
          "USERS.INF changed its size");
  Require(otherWrites == 0, "a write to a file other than USERS.INF");
  Require(infWrites.size() <= 1, "more than one write for one confirmed change");

  // Only the balance of the slice written may differ; the first three bytes of the
  // slice go back as they were read.
  const std::int64_t at = infWrites.empty() ? -1 : infWrites.front();
  for (std::size_t i = 0; i < inf.size(); ++i) {
    if (inf[i] == board.inf[i]) continue;
    const std::int64_t offset = static_cast<std::int64_t>(i) - at;
    Require(at >= 0 && offset >= 3 && offset < 5,
            "USERS.INF byte " + std::to_string(i) + " changed outside the balance written at " +
                std::to_string(at));
  }
  if (at >= 0 && code == 0) {
    const auto p = static_cast<std::size_t>(at);
    Require(p + 5 <= inf.size() && inf[p + 3] == (kNewBalance & 0xFF) && inf[p + 4] == (kNewBalance >> 8),
            "the balance written is not the one typed");
  }

  // The journal is the one file the program may create, and it holds a line for each
  // write, recorded before it.
  std::size_t entries = 0;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator(); ++it) {
    if (it->path().filename() != "TALTUCHK.LOG") ++entries;
  }
  Require(entries == 3, "the program created a file");
  Bytes journal;
  const bool journalled = taltu::testing::TryReadAll(dir + "/TALTUCHK.LOG", journal);
  Require(infWrites.empty() || (journalled && std::count(journal.begin(), journal.end(), '\n') == 1),
          "a write without its journal line");
  return 0;
}
