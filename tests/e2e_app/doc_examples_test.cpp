// The documents' examples run: every fenced example of the README and of the man pages
// that begins with "$ taltuchk" (or "$ taltuchk-mkboard") is run in a fresh directory
// and its output compared with the text shown; the README's screens are typed in tmux
// and compared whole. The rules (what is run, how it is marked, what is normalised)
// are in HACKING.md, "The documents' examples".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_driver.h"

namespace taltu::testing {
namespace {

using e2e::TmuxSession;

// One fenced block of a document.
struct Example {
  int line = 0;                    // of its first line in the document
  std::vector<std::string> lines;  // its text
  std::string skip;                // the name it is skipped by, if any
  bool screen = false;             // a screen typed in tmux
  std::vector<std::string> argv;   // screen: the command
  std::vector<std::string> keys;   // screen: the tmux keys typed
  int firstRow = 1, lastRow = 25;  // screen: the rows shown
};

struct Document {
  std::vector<Example> examples;
  std::vector<std::string> faults;  // examples neither run nor skipped by name, stray markers
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

bool IsExampleStart(const std::string& line) {
  return StartsWith(line, "$ taltuchk ") || line == "$ taltuchk" || StartsWith(line, "$ taltuchk-mkboard");
}

// A block that is not run must say so by name: one whose first line is a command of
// this program, or any line that looks like a prompt, is an example.
void Classify(Example& example, const std::string& marker, const std::string& where, Document& doc) {
  static const std::regex skip("^example: skip ([a-z0-9-]+)$");
  static const std::regex screen("^example: screen (.+) \\| keys(( [^ |]+)*)(?: \\| rows (\\d+)-(\\d+))?$");
  std::smatch m;
  if (std::regex_match(marker, m, skip)) {
    example.skip = m[1];
  } else if (std::regex_match(marker, m, screen)) {
    example.screen = true;
    example.argv = Words(m[1]);
    example.keys = Words(m[2]);
    if (m[4].matched) {
      example.firstRow = std::stoi(m[4]);
      example.lastRow = std::stoi(m[5]);
    }
  } else if (!marker.empty()) {
    doc.faults.push_back(where + ": a marker this test does not know: " + marker);
    return;
  } else if (example.lines.empty() || !IsExampleStart(example.lines.front())) {
    for (const std::string& line : example.lines) {
      if (StartsWith(line, "$ ")) {
        doc.faults.push_back(where + ": a block with a prompt that is neither an example nor skipped by name");
        return;
      }
    }
    return;  // text, not an example
  }
  doc.examples.push_back(example);
}

Document ReadMarkdown(const std::string& name, const std::string& text) {
  Document doc;
  const std::vector<std::string> lines = Lines(text);
  static const std::regex marker("^<!-- (example: .*) -->$");
  std::string pending;
  int pendingLine = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_match(lines[i], m, marker)) {
      if (!pending.empty()) doc.faults.push_back(name + ":" + std::to_string(pendingLine) + ": a marker before no block");
      pending = m[1];
      pendingLine = static_cast<int>(i + 1);
      continue;
    }
    if (StartsWith(lines[i], "```")) {
      Example example;
      example.line = static_cast<int>(i + 1);
      for (++i; i < lines.size() && !StartsWith(lines[i], "```"); ++i) example.lines.push_back(lines[i]);
      Classify(example, pending, name + ":" + std::to_string(example.line), doc);
      pending.clear();
      continue;
    }
    if (!pending.empty()) {
      doc.faults.push_back(name + ":" + std::to_string(pendingLine) + ": a marker not right before its block");
      pending.clear();
    }
    const std::size_t indent = lines[i].find_first_not_of(' ');
    if (indent != std::string::npos && IsExampleStart(lines[i].substr(indent))) {
      doc.faults.push_back(name + ":" + std::to_string(i + 1) + ": an example outside a fenced block");
    }
  }
  return doc;
}

// The text of a roff line in a no-fill block: the escapes the pages use.
std::string Unroff(const std::string& line) {
  static const std::pair<const char*, const char*> kEscapes[] = {
      {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\(rs", "\\"}, {"\\e", "\\"}, {"\\(ti", "~"}, {"\\(ha", "^"},
      {"\\&", ""},  {"\\(ga", "`"}};
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    bool matched = false;
    for (const auto& [from, to] : kEscapes) {
      if (line.compare(i, std::strlen(from), from) == 0) {
        out += to;
        i += std::strlen(from);
        matched = true;
        break;
      }
    }
    if (!matched) out += line[i++];
  }
  return out;
}

Document ReadRoff(const std::string& name, const std::string& text) {
  Document doc;
  const std::vector<std::string> lines = Lines(text);
  static const std::regex marker("^\\.\\\\\" (example: .*)$");
  std::string pending;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_match(lines[i], m, marker)) {
      pending = m[1];
      continue;
    }
    if (lines[i] == ".nf" || lines[i] == ".EX") {
      Example example;
      example.line = static_cast<int>(i + 1);
      for (++i; i < lines.size() && lines[i] != ".fi" && lines[i] != ".EE"; ++i) {
        if (StartsWith(lines[i], ".")) continue;  // a request inside the block (.in, .br)
        example.lines.push_back(Unroff(lines[i]));
      }
      Classify(example, pending, name + ":" + std::to_string(example.line), doc);
    } else if (!pending.empty()) {
      doc.faults.push_back(name + ":" + std::to_string(i + 1) + ": a marker not right before its block");
    }
    pending.clear();
  }
  return doc;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// What differs from run to run is written the same on both sides: times, change and
// batch names, the build date; CR LF line ends as LF; trailing blanks and trailing empty
// lines dropped.
std::string Normalise(std::string text) {
  // A change's name (time, process, count) and a run's batch name (time, process).
  static const std::regex changeId("\\d{8}T\\d{6}\\.\\d{6}Z-\\d+(?:-\\d+)?");
  static const std::regex isoTime("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ");
  static const std::regex localTime("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
  static const std::regex buildDate("Compiled on [A-Z][a-z]{2} [ 0-9]\\d \\d{4}");
  text = std::regex_replace(text, changeId, "<change>");
  text = std::regex_replace(text, isoTime, "YYYY-MM-DDTHH:MM:SSZ");
  text = std::regex_replace(text, localTime, "YYYY-MM-DD HH:MM:SS");
  text = std::regex_replace(text, buildDate, "Compiled on <date>");
  std::string out;
  for (std::string line : Lines(Replace(text, "\r\n", "\n"))) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  return out == "\n" ? "" : out;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t from = 0) {
  std::string text;
  for (std::size_t i = from; i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

// Where the examples run and what they run: taltuchk and taltuchk-mkboard are the built
// binaries, found through PATH; the directory is written as /home/sysop.
class Runner {
 public:
  Runner() {
    const std::string built = TALTU_BINARY_DIR;
    EXPECT_EQ(::symlink(TALTUCHK_PATH, (bin_ / "taltuchk").c_str()), 0);
    EXPECT_EQ(::symlink((built + "/mkboard").c_str(), (bin_ / "taltuchk-mkboard").c_str()), 0);
  }

  static constexpr const char* kShownDirectory = "/home/sysop";

  // One command through /bin/sh, after the status of the one before it, so that
  // "$ echo $?" shows that status; standard output and standard error together.
  std::string Run(const std::string& command) {
    const std::string outPath = scratch_ / "out";
    const std::string script = "(exit " + std::to_string(status_) + "); " + command;
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || ::chdir(run_.Path().c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      const std::string path = "PATH=" + bin_.Path() + ":/usr/bin:/bin";
      const std::string home = "HOME=" + run_.Path();
      const char* env[] = {path.c_str(), home.c_str(), "TZ=UTC", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                           "SUDO_USER=sysop", "USER=sysop", "LOGNAME=sysop",
                           "TALTUCHK_TODAY=2026-12-24", nullptr};
      ::execle("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr), env);
      ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
      ADD_FAILURE() << "cannot run " << command;
      return {};
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return Replace(ReadAllText(outPath), run_.Path(), kShownDirectory);
  }

  // A screen example: the program in an 80 x 25 tmux pane, the keys typed, the pane
  // compared whole, then the program ended (Esc, or the pane closed).
  void Screen(const Example& example, const std::string& where) {
    if (!TmuxSession::Available()) {
      ADD_FAILURE() << where << ": tmux is needed for the screen examples";
      return;
    }
    std::vector<std::string> argv = example.argv;
    if (argv.empty() || argv[0] != "taltuchk") {
      ADD_FAILURE() << where << ": a screen example runs taltuchk";
      return;
    }
    argv[0] = TALTUCHK_PATH;
    TmuxSession::Options options;
    options.workingDirectory = run_.Path();
    options.environment = {"TZ=UTC", "SUDO_USER=sysop", "TALTUCHK_TODAY=2026-12-24"};
    options.stderrToFile = true;
    TmuxSession session(argv, options);
    ASSERT_TRUE(session.Started()) << session.Error();
    ASSERT_TRUE(session.WaitForText("(press any key to proceed)")) << where << "\n" << session.Capture();
    const std::string expected = Normalise(Joined(example.lines));
    if (!example.keys.empty()) {
      ASSERT_TRUE(session.SendKeys(example.keys));
    }
    auto rows = [&](const std::string& screen) {
      const std::vector<std::string> lines = Lines(screen);
      std::string text;
      for (int row = example.firstRow; row <= example.lastRow; ++row) {
        if (row >= 1 && row <= static_cast<int>(lines.size())) text += lines[static_cast<std::size_t>(row - 1)];
        text += "\n";
      }
      return Normalise(text);
    };
    const bool shown = session.WaitFor([&](const std::string& screen) { return rows(screen) == expected; });
    EXPECT_TRUE(shown) << where << ": the screen after the keys\n" << rows(session.Capture()) << "\nis not\n"
                       << expected;
    for (int i = 0; i < 3 && session.ProgramAlive(); ++i) {
      session.SendKeys({"Escape"});
      if (session.WaitForExit(std::chrono::milliseconds(2000))) return;
    }
    session.KillSession();
  }

  const std::string& Directory() const { return run_.Path(); }

 private:
  TempDir run_{"docex"};
  TempDir bin_{"docbin"};
  TempDir scratch_{"docout"};
  int status_ = 0;
};

// Runs a document's examples in order in one fresh directory: its first example makes
// the board the others use.
// Returns what the examples printed.
std::string RunDocument(const std::string& name, const Document& doc, std::set<std::string>* skipped = nullptr) {
  for (const std::string& fault : doc.faults) ADD_FAILURE() << fault;
  Runner runner;
  int run = 0;
  std::string printed;
  bool boardMade = false;
  std::vector<const Example*> waiting;
  for (const Example& example : doc.examples) {
    const std::string where = name + ":" + std::to_string(example.line);
    if (!example.skip.empty()) {
      if (skipped != nullptr) skipped->insert(example.skip);
      continue;
    }
    ++run;
    if (example.screen) {
      // A screen shown before the board is made (the README's first) waits for it.
      if (boardMade) {
        runner.Screen(example, where);
      } else {
        waiting.push_back(&example);
      }
      continue;
    }
    // A block is its commands ("$ " lines), each followed by its output.
    std::string shown, got;
    for (const std::string& line : example.lines) {
      shown += line + "\n";
      if (!StartsWith(line, "$ ")) continue;
      std::string output = runner.Run(line.substr(2));
      if (!output.empty() && output.back() != '\n') output += '\n';
      got += line + "\n" + output;
      printed += output;
    }
    EXPECT_EQ(Normalise(got), Normalise(shown)) << where << ": the example's output differs";
    if (!boardMade) {
      boardMade = true;
      for (const Example* screen : waiting) runner.Screen(*screen, name + ":" + std::to_string(screen->line));
      waiting.clear();
    }
  }
  EXPECT_TRUE(waiting.empty()) << name << ": a screen without an example before or after it that makes the board";
  EXPECT_GT(run, 0) << name << " has no example that runs";
  return printed;
}

std::string Source(const std::string& relative) { return ReadAllText(std::string(TALTU_SOURCE_DIR) + "/" + relative); }

// Every message Troubleshooting quotes is one the program prints: each text in double
// quotes there is in what the README's examples printed, or in the binary of taltuchk
// or of the sample-board maker ("..." stands for what the program fills in).
void ExpectQuotesPrinted(const std::string& readme, const std::string& printed) {
  const auto start = readme.find("\n## Troubleshooting\n");
  ASSERT_NE(start, std::string::npos);
  const auto end = readme.find("\n## ", start + 1);
  const std::string section = readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::string binaries = ReadAllText(TALTUCHK_PATH) + ReadAllText(std::string(TALTU_BINARY_DIR) + "/mkboard");
  ASSERT_FALSE(binaries.empty());
  static const std::regex quoted("\"([^\"\\n]+)\"");
  int quotes = 0;
  for (std::sregex_iterator it(section.begin(), section.end(), quoted), last; it != last; ++it) {
    ++quotes;
    const std::string message = (*it)[1];
    for (std::size_t from = 0; from < message.size();) {
      std::size_t to = message.find("...", from);
      if (to == std::string::npos) to = message.size();
      std::string piece = message.substr(from, to - from);
      from = to + 3;
      piece.erase(0, piece.find_first_not_of(' '));
      while (!piece.empty() && piece.back() == ' ') piece.pop_back();
      if (piece.empty()) continue;
      EXPECT_TRUE(printed.find(piece) != std::string::npos || binaries.find(piece) != std::string::npos)
          << "Troubleshooting quotes \"" << message << "\", which the program does not print";
    }
  }
  EXPECT_GT(quotes, 3);
}

TEST(DocExamples, TheReadmeRunsAsShown) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  std::set<std::string> skipped;
  const std::string readme = Source("README.md");
  const std::string printed = RunDocument("README.md", ReadMarkdown("README.md", readme), &skipped);
  // What cannot run on a sample board in a fresh directory, by name.
  EXPECT_EQ(skipped, (std::set<std::string>{"install", "live-board"}));
  ExpectQuotesPrinted(readme, printed);
}

TEST(DocExamples, TheManPagesRunAsShown) {
  for (const char* page : {"man/taltuchk.1", "man/taltuchk-mkboard.1"}) {
    SCOPED_TRACE(page);
    RunDocument(page, ReadRoff(page, Source(page)));
  }
}

// The reader's own checks, on small documents: a block with a prompt must run or be
// skipped by name, a marker must stand right before its block.
TEST(DocExamples, BlocksNotRunAreSkippedByNameOnly) {
  const Document doc = ReadMarkdown("t.md",
                                    "```\n$ make demo\n```\n"
                                    "<!-- example: skip install -->\n```\n$ sudo make install\n```\n"
                                    "<!-- example: skip live -->\n\n```\n$ taltuchk x\n```\n"
                                    "```\nplain text\n```\n"
                                    "    $ taltuchk --list board\n"
                                    "<!-- example: screen taltuchk board | keys Space -->\n```\nscreen\n```\n"
                                    "<!-- example: screen taltuchk board | keys M-f M A | rows 4-12 -->\n```\nx\n```\n");
  EXPECT_EQ(doc.faults.size(), 3u);  // the prompt, the marker apart from its block, the indented example
  ASSERT_EQ(doc.examples.size(), 4u);
  EXPECT_EQ(doc.examples[0].skip, "install");
  EXPECT_EQ(doc.examples[1].lines.front(), "$ taltuchk x");
  EXPECT_TRUE(doc.examples[2].screen);
  EXPECT_EQ(doc.examples[2].keys, std::vector<std::string>{"Space"});
  EXPECT_EQ(doc.examples[3].keys, (std::vector<std::string>{"M-f", "M", "A"}));
  EXPECT_EQ(doc.examples[3].firstRow, 4);
  EXPECT_EQ(doc.examples[3].lastRow, 12);

  const Document page = ReadRoff("t.1",
                                 ".\\\" example: skip live-board\n.nf\n$ taltuchk /srv/bbs\n.fi\n"
                                 ".nf\n$ taltuchk \\-\\-list board\n\\&.x \\(aqq\\(aq\n.fi\n");
  EXPECT_TRUE(page.faults.empty());
  ASSERT_EQ(page.examples.size(), 2u);
  EXPECT_EQ(page.examples[0].skip, "live-board");
  EXPECT_EQ(Joined(page.examples[1].lines), "$ taltuchk --list board\n.x 'q'\n");
}

}  // namespace
}  // namespace taltu::testing
