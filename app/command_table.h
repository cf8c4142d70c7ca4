// The commands and options the program takes, as one table: each command's option,
// handler, board access, the options that are its alone and its help; then the options
// every command and the screen take. The parser, --help, the commands' own option
// checks and the dispatch of the commands without a screen all read it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "userbase/inf_layout.h"

namespace taltu {

class OutputStream;
struct Session;

struct OptionEntry {
  std::string_view name;       // "--min"
  std::string_view shortName;  // "-h", or empty
  std::string_view valueName;  // "N" as --help shows it; empty: the option takes no value
  // Stores the option and its value (empty for one that takes none) in the command
  // line, or says why the value is wrong; nullptr: nothing to store (a command).
  std::optional<std::string> (*store)(CommandLine& line, const std::string& value);
  std::string_view help;  // lines joined by '\n'
  // Options that name the same form ("--csv" and "--json") exclude one another; empty:
  // the option excludes none.
  std::string_view form = {};

  bool TakesValue() const { return !valueName.empty(); }
};

enum class BoardAccess {
  None,     // no board: --help, --version
  Report,   // read only; a board the screen refuses is refused the same way
  Inspect,  // read only, opened as far as it can be: what makes the screen refuse the
            // board is the command's to report (--check)
  Change,   // USERS.INF for writing (for reading with --read-only), the run's save settings
};

// What a command without a screen is given.
struct CommandContext {
  // The run: its board, opened as the row's access says, and its save settings (Change).
  Session& session;
  const CommandLine& options;  // session.options
  OutputStream& out;  // its results: standard output
  OutputStream& err;  // its messages: standard error (WriteCommandMessage)
  // With Inspect: why the board cannot be used as the screen uses it; its files are
  // then open as far as they could be (not at all for kExitSameFile).
  std::optional<InfLayoutProblem> boardProblem;
};

using CommandHandler = int (*)(CommandContext& context);
// A refusal of the command line (exit 255, "; see 'taltuchk --help'" included) that
// only this command makes, before its board is looked for.
using OptionCheck = std::optional<std::string> (*)(const CommandLine& line);

struct CommandEntry {
  Command command;
  OptionEntry option;                    // the option that asks for the command
  CommandHandler run;                   // nullptr: written through the console (--help, --version)
  BoardAccess access;
  std::span<const OptionEntry> options;  // the options that are its alone ("Options of --list:")
  OptionCheck check;                    // nullptr: none
  // Other options that ask for the same command (--add, --apply and --all for --set),
  // listed among the commands by --help.
  std::span<const OptionEntry> alsoAskedBy{};
};

// A group of the options that every command and the screen take, as --help shows it.
struct OptionSection {
  std::string_view title;
  std::span<const OptionEntry> options;
  std::string_view after;  // lines after the rows, each ending with '\n'
};

// In the order --help lists them.
std::span<const CommandEntry> CommandTable();
std::span<const OptionSection> OptionSections();

// The row of a command; nullptr for Command::Screen.
const CommandEntry* FindCommand(Command command);
// The option of that name or short name, with the command it asks for (Command::Screen
// when it asks for none); nullptr when there is no such option. An option in a
// command's own options goes only with that command (the parser refuses it elsewhere).
const OptionEntry* FindOption(std::string_view name, Command& command);

}  // namespace taltu
