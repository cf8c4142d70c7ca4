/*
 * Turns the program's arguments into a CommandLine and makes the help text, both from the option
 * tables. Parser reads the words in order, storing values as it goes and noting each known option
 * in seen_; which options may stand together is judged only after the last word. The first error
 * stops the reading and is the one reported, so a caller must look at the error before using the
 * result. The help walks the same tables, so an option added there shows up in its rows.
 */
#include "app/command_line.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "app/command_table.h"

namespace taltu {

namespace {

class Parser {
 public:
  Parser(const std::vector<std::string>& args, std::optional<CommandLineError>& error)
      : args_(args), error_(error) {}

  // Options stand anywhere, before or after PATH, as GNU tools take them; "--" ends
  // them. An option after PATH is never dropped: an ignored -r would write.
  CommandLine Run() {
    bool optionsEnded = false;
    for (index_ = 0; index_ < args_.size() && !error_; ++index_) {
      const std::string& word = args_[index_];
      // An empty word and a lone "-" count as PATH, not as options.
      if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
        Positional(word);
      } else if (word == "--") {
        optionsEnded = true;
      } else {
        Option(word);
      }
    }
    // Left until the end because an option may stand before the command it belongs to, as in
    // "--partial --apply FILE". After an error its loop does not start.
    CheckOptionsTogether();
    return result_;
  }

 private:
  void Fail(std::string message) {
    // Keeps the first message: steps that go on after a failure may fail again, and that must not
    // replace the cause.
    if (!error_) error_ = CommandLineError{std::move(message) + "; see 'taltuchk --help'"};
  }

  // One board per run: a second PATH is refused rather than left unread.
  void Positional(const std::string& word) {
    if (!result_.positional.empty()) {
      Fail("a second PATH '" + word + "' after '" + result_.positional.front() + "'");
      return;
    }
    result_.positional.push_back(word);
  }

  // The value of an option: "--name=value" or the next word.
  std::optional<std::string> Value(std::string_view name, std::optional<std::string> inline_) {
    // An empty value after "=" is still a value, so "--name=" does not take the next word.
    if (inline_) return inline_;
    if (index_ + 1 >= args_.size()) {
      Fail("option '" + std::string(name) + "' needs a value");
      return std::nullopt;
    }
    // The next word is taken whatever it looks like, even "--" or one that begins with "-", such
    // as a negative number. Moving index_ on keeps Run from reading the word again as an option or
    // PATH.
    return args_[++index_];
  }

  void SetCommand(Command command, std::string_view name) {
    // Screen stands for no command yet. The same command given twice passes here; only a different
    // one is refused.
    if (result_.command != Command::Screen && result_.command != command) {
      Fail("option '" + std::string(name) + "' cannot be combined with another command");
      return;
    }
    result_.command = command;
  }

  void Option(const std::string& word) {
    std::string name = word;
    std::optional<std::string> inline_;
    // Only long options are split, and at the first "=": "--name=a=b" has the value "a=b". A short
    // option is looked up as the whole word.
    if (word.rfind("--", 0) == 0) {
      if (const auto eq = word.find('='); eq != std::string::npos) {
        name = word.substr(0, eq);
        inline_ = word.substr(eq + 1);
      }
    }
    Command command = Command::Screen;
    const OptionEntry* option = FindOption(name, command);
    // Also answers an unknown name with "=", so the message for unknown options below is for words
    // without one.
    if (inline_ && (option == nullptr || !option->TakesValue())) {
      Fail("option '" + name + "' takes no value");
      return;
    }
    if (option == nullptr) {
      Fail("unknown option '" + name + "'");
      return;
    }
    // A command left at Screen by the lookup means an option that picks no command. After a
    // refusal here the rest still runs, but Fail keeps this message.
    if (command != Command::Screen) SetCommand(command, name);
    seen_.push_back({option, name});
    std::string value;
    if (option->TakesValue()) {
      auto text = Value(name, std::move(inline_));
      if (!text) return;
      value = std::move(*text);
    }
    if (option->store == nullptr) return;
    // The store function checks the value and returns the reason when it refuses it.
    if (auto why = option->store(result_, value)) Fail(std::move(*why));
  }

  // In the order given: an option of a command's own without that command, then two of
  // one form. The table says which options are whose (an option may be the own of more
  // than one command: --json of --list and --stats).
  void CheckOptionsTogether() {
    for (std::size_t i = 0; i < seen_.size() && !error_; ++i) {
      const Seen& option = seen_[i];
      // Every option that asks for an owning command: --partial names --set, --add,
      // --apply and --all, not --set alone.
      std::vector<std::string_view> owners;
      // Stays false when the run's command is none of the owners. An option that no command owns
      // leaves owners empty and goes with anything.
      bool withOwner = false;
      for (const CommandEntry& command : CommandTable()) {
        if (!Owns(command, option.entry->name)) continue;
        withOwner = withOwner || command.command == result_.command;
        owners.push_back(command.option.name);
        for (const OptionEntry& asking : command.alsoAskedBy) owners.push_back(asking.name);
      }
      if (!owners.empty() && !withOwner) {
        // Null when the run has no command to name; the message then lists the commands that would
        // take the option.
        const CommandEntry* given = FindCommand(result_.command);
        Fail(given == nullptr ? "option '" + option.name + "' goes only with " + QuotedList(owners)
                              : "option '" + option.name + "' does not go with '" +
                                    std::string(given->option.name) + "'");
        return;
      }
      // Looks only at earlier options, so each pair is tested once and the message names the two
      // in the order given. An empty form clashes with nothing, and repeating one option is
      // allowed because both point to the same entry.
      for (std::size_t j = 0; j < i; ++j) {
        const Seen& earlier = seen_[j];
        if (!option.entry->form.empty() && earlier.entry->form == option.entry->form &&
            earlier.entry != option.entry) {
          Fail("options '" + earlier.name + "' and '" + option.name + "' cannot be combined");
          return;
        }
      }
    }
  }

  // 'a', 'b' or 'c'
  static std::string QuotedList(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
      text += "'" + std::string(names[i]) + "'";
    }
    return text;
  }

  // Compared by name and not by address, because an option owned by two commands may have an entry
  // under each, while FindOption returns just one.
  static bool Owns(const CommandEntry& command, std::string_view name) {
    return std::any_of(command.options.begin(), command.options.end(),
                       [name](const OptionEntry& own) { return own.name == name; });
  }

  struct Seen {
    // Points to the option's table entry, which must stay in place while the parser runs.
    const OptionEntry* entry;
    std::string name;  // as given, without its value
  };

  const std::vector<std::string>& args_;
  std::optional<CommandLineError>& error_;
  CommandLine result_;
  // Shared by Run and Value, which moves it past a value taken from the next word.
  std::size_t index_ = 0;
  std::vector<Seen> seen_;
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::optional<CommandLineError>& error) {
  // An error left from before would keep Run's loop from starting.
  error.reset();
  return Parser(args, error).Run();
}

namespace {

// "  -h, --help              show this help and exit": the help starts in column 27 and
// goes on there.
void AppendRows(std::string& text, std::span<const OptionEntry> options) {
  constexpr std::size_t kHelpColumn = 26;
  for (const OptionEntry& option : options) {
    // Six spaces are as wide as "  -h, ", so long names line up whether or not there is a short
    // one.
    std::string head = option.shortName.empty() ? "      " : "  " + std::string(option.shortName) + ", ";
    head += option.name;
    if (option.TakesValue()) head += " " + std::string(option.valueName);
    // At least one space follows the head: "  -h, --help" is 12 characters and is padded to 26,
    // while a head of 30 becomes 31 and pushes its first help line to the right.
    head.resize(std::max(head.size() + 1, kHelpColumn), ' ');
    std::string_view help = option.help;
    // Runs at least once, so an option with empty help still gets its row. Each line break in the
    // help starts a new row, and one at the very end adds none.
    for (bool first = true; first || !help.empty(); first = false) {
      const auto end = help.find('\n');
      text += first ? head : std::string(kHelpColumn, ' ');
      text.append(help.substr(0, end)).push_back('\n');
      help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
    }
  }
}

}  // namespace

std::string LinuxHelpText() {
  std::string text =
      "Usage: taltuchk [OPTION]... PATH\n"
      "Shows the users of a board one per screen and edits their time-bank balance;\n"
      "with a command option, reports on or changes the board without a screen.\n"
      "PATH is the board's USERS file or the directory that holds it. Options may\n"
      "stand before or after PATH; '--' ends them, so that a PATH may begin with '-'.\n"
      "Without any argument the program shows its usage text. The options listed\n"
      "under a command go only with it.\n"
      "\n"
      "Commands (at most one; without one the screen opens):\n";
  for (const CommandEntry& command : CommandTable()) {
    // A span of one entry, so that a command's own row is laid out like the others.
    AppendRows(text, {&command.option, 1});
    AppendRows(text, command.alsoAskedBy);
  }
  for (const CommandEntry& command : CommandTable()) {
    if (command.options.empty()) continue;
    text += "\nOptions of " + std::string(command.option.name) + ":\n";
    AppendRows(text, command.options);
  }
  for (const OptionSection& section : OptionSections()) {
    text += "\n" + std::string(section.title) + ":\n";
    AppendRows(text, section.options);
    text += section.after;
  }
  // The keys and exit statuses below are fixed text, not made from the tables, and have to be
  // changed by hand along with the code they describe.
  return text +
         "\n"
         "On the record screen: PgDn, PgUp the next, previous user; Ctrl-Home, Ctrl-End\n"
         "the first, last user; Alt-F Find User (a name's beginning, or #N for USERS\n"
         "record N); Alt-L Locate Text; F3 search again (searches ignore the case of\n"
         "letters); type a balance, then Enter and Y write it; Esc ends.\n"
         "\n"
         "Results go to standard output, messages to standard error. Exit status: 0 on\n"
         "success, 1 when --check found something, a change was refused or the\n"
         "journal could not be read, 127 when no USERS file is found, 63 when the door\n"
         "is not installed on the board, 65-68 when USERS.INF cannot be used, 69 when\n"
         "the board's USERS file is encrypted, 255 for a wrong command line, and the\n"
         "number of a run-time error. See taltuchk(1).\n";
}

}  // namespace taltu
