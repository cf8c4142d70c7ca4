// Runs a program in a real terminal (a private tmux server) for end-to-end tests.
//
//   TmuxSession s({"/path/to/program", "arg"});     // 80 x 25 pane, TERM tmux-256color
//   ASSERT_TRUE(s.Started()) << s.Error();
//   ASSERT_TRUE(s.WaitForText("Ready")) << s.Capture();
//   s.SendKeys({"Down", "M-f", "Escape"});          // tmux key names, one send-keys
//   s.SendText("abc");                               // literal text
//   std::string screen = s.Capture();               // 25 lines of the pane
//   std::string coloured = s.Capture(true);         // with SGR escapes (capture-pane -e)
//   std::optional<int> code = s.WaitForExit();      // the program's exit status
//
// Every session has its own server (tmux -L <unique name>) with escape-time 0,
// remain-on-exit on (the dead pane keeps its last screen, no "Pane is dead" line) and no
// status line. The program runs under a small shell wrapper that records its pid and
// exit status in a private directory, because tmux does not always record the status
// under load. The destructor stops only this server and removes its socket and files;
// a watchdog process does the same if the test process dies first (killed by a timeout).
// With Options::stderrToFile the program's standard error goes to a file (Stderr())
// instead of the pane. No standard input or terminal is needed by the test itself.
//
// Tests should call TmuxSession::Available() first and GTEST_SKIP when it is false.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taltu::e2e {

using std::chrono::milliseconds;

inline constexpr milliseconds kDefaultWait{10000};

class TmuxSession {
 public:
  struct Options {
    int columns = 80;
    int rows = 25;
    std::string term = "tmux-256color";   // TERM inside the pane
    std::string locale = "C.UTF-8";        // LANG and LC_ALL inside the pane
    std::string workingDirectory;          // "" for the test's own
    std::vector<std::string> environment;  // extra NAME=value entries
    bool stderrToFile = false;
  };

  // True when a tmux binary can be run.
  static bool Available();

  explicit TmuxSession(std::vector<std::string> argv);
  TmuxSession(std::vector<std::string> argv, Options options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return started_; }
  const std::string& Error() const { return error_; }

  // Keys by tmux name ("Enter", "Escape", "BTab", "PPage", "DC", "IC", "BSpace", "M-f",
  // "C-c", "F1"...), sent in one send-keys (so "Escape", "f" arrives as one read).
  bool SendKeys(const std::vector<std::string>& keys);
  bool SendText(std::string_view text);  // literal characters (send-keys -l)

  // The visible pane, one line per row joined by '\n' (trailing blanks trimmed by tmux).
  std::string Capture(bool withEscapes = false);
  // Polls the pane until it contains text (or, with the predicate, until it returns true).
  bool WaitForText(std::string_view text, milliseconds timeout = kDefaultWait);
  bool WaitFor(const std::function<bool(const std::string&)>& done, milliseconds timeout = kDefaultWait,
               bool withEscapes = false);

  // The program's exit status once it has ended (128 + n after signal n), or nothing
  // when it has not ended within the timeout.
  std::optional<int> WaitForExit(milliseconds timeout = kDefaultWait);
  // The program's pid (0 until the wrapper has recorded it).
  int Pid(milliseconds timeout = kDefaultWait);
  // True while the program's process exists and is not a zombie.
  bool ProgramAlive();
  std::string Stderr() const;  // with Options::stderrToFile

  bool Resize(int columns, int rows);
  // Ends the session as a closed terminal would (tmux sends SIGHUP).
  bool KillSession();

  // Runs a tmux command on this session's server; output in *output when given.
  bool Tmux(const std::vector<std::string>& args, std::string* output = nullptr);

 private:
  void StartWatchdog();

  std::string socketName_;
  std::string directory_;
  int watchdogFd_ = -1;  // write end; the watchdog cleans up when it closes without a word
  int watchdogPid_ = -1;
  bool started_ = false;
  bool serverRunning_ = false;
  std::string error_;
};

}  // namespace taltu::e2e
