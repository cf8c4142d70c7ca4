// The command line: the commands and options the program takes, parsed once at the
// entry into the run's Session. The one positional argument (the board's PATH) is handed on
// to the process services, so that the file location sees only it, as argument 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace taltu {

enum class Command {
  Screen,   // the full-screen browser (no command option)
  Help,     // --help, -h
  Version,  // --version
  List,     // --list
  Check,    // --check
  Set,      // --set N=MINUTES, --add N=+-MINUTES (repeatable), --apply FILE, --all
  History,  // --history
  Revert,   // --revert ENTRY
  Stats,    // --stats
};

enum class ListFormat { Text, Csv, Json };

struct BalanceChange {
  std::uint32_t record = 0;  // USERS record number; 0 for every user (--all)
  std::int64_t minutes = 0;  // as given; the range is checked where it is applied
  bool relative = false;     // --add: minutes added to the balance on disk
};

struct CommandLine {
  Command command = Command::Screen;
  std::vector<std::string> positional;  // PATH; at most one

  // Where the board's files are.
  std::optional<std::string> infFile;     // --inf FILE
  std::optional<std::string> indexDir;    // --index DIR
  std::optional<std::string> configFile;  // --config FILE
  std::vector<std::pair<char, std::string>> drives;  // --drive C=/dir, letter upper-cased

  // Safe edits.
  bool readOnly = false;                   // --read-only, -r
  bool noJournal = false;                  // --no-journal
  std::optional<std::string> journalFile;  // --journal FILE

  // The commands without a screen.
  ListFormat listFormat = ListFormat::Text;  // --csv, --json (--stats: --json)
  std::optional<std::int64_t> minBalance;    // --min N
  std::optional<std::int64_t> maxBalance;    // --max N
  bool notesOnly = false;                    // --notes
  std::vector<BalanceChange> changes;        // --set N=MINUTES, --add N=+-MINUTES, in order
  std::optional<BalanceChange> everyone;     // --set MINUTES, --add +-MINUTES (with --all)
  bool all = false;                          // --all
  std::optional<std::string> applyFile;      // --apply FILE ("-": standard input)
  bool partial = false;                      // --partial
  bool dryRun = false;                       // --dry-run
  std::optional<std::int64_t> expect;        // --expect OLD
  std::uint32_t revertEntry = 0;             // --revert ENTRY
  std::string revertBatch;                   // --revert BATCH
};

// Parsing failure: one line naming the option, for standard error.
struct CommandLineError {
  std::string message;
};

// Parses args (args[0] is the first argument). Options are taken wherever they stand,
// before or after the PATH, as GNU tools take them: a word that does not begin with "-"
// (or a lone "-", or anything after "--") is the PATH. A second such word is refused,
// as is any option that is wrong. On failure error is set.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::optional<CommandLineError>& error);

// The --help text in the usual Linux form.
std::string LinuxHelpText();

}  // namespace taltu
