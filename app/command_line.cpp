#include "app/command_line.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace taltu {

namespace {

bool ParseInteger(std::string_view text, std::int64_t& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last;
}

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
      if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
        Positional(word);
      } else if (word == "--") {
        optionsEnded = true;
      } else {
        Option(word);
      }
    }
    return result_;
  }

 private:
  void Fail(std::string message) {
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
    if (inline_) return inline_;
    if (index_ + 1 >= args_.size()) {
      Fail("option '" + std::string(name) + "' needs a value");
      return std::nullopt;
    }
    return args_[++index_];
  }

  std::optional<std::int64_t> Number(std::string_view name, std::optional<std::string> inline_) {
    const auto text = Value(name, std::move(inline_));
    if (!text) return std::nullopt;
    std::int64_t value = 0;
    if (!ParseInteger(*text, value)) {
      Fail("option '" + std::string(name) + "' needs a whole number, not '" + *text + "'");
      return std::nullopt;
    }
    return value;
  }

  void SetCommand(Command command, std::string_view name) {
    if (result_.command != Command::Screen && result_.command != command) {
      Fail("option '" + std::string(name) + "' cannot be combined with another command");
      return;
    }
    result_.command = command;
  }

  void Option(const std::string& word) {
    std::string name = word;
    std::optional<std::string> inline_;
    if (word.rfind("--", 0) == 0) {
      if (const auto eq = word.find('='); eq != std::string::npos) {
        name = word.substr(0, eq);
        inline_ = word.substr(eq + 1);
      }
    }
    const bool takesValue = name == "--inf" || name == "--index" || name == "--config" ||
                            name == "--drive" || name == "--journal" || name == "--min" ||
                            name == "--max" || name == "--set" || name == "--expect" ||
                            name == "--revert";
    if (inline_ && !takesValue) {
      Fail("option '" + name + "' takes no value");
      return;
    }

    if (name == "--help" || name == "-h") {
      SetCommand(Command::Help, name);
    } else if (name == "--version") {
      SetCommand(Command::Version, name);
    } else if (name == "--list") {
      SetCommand(Command::List, name);
    } else if (name == "--check") {
      SetCommand(Command::Check, name);
    } else if (name == "--history") {
      SetCommand(Command::History, name);
    } else if (name == "--csv") {
      result_.listFormat = ListFormat::Csv;
    } else if (name == "--json") {
      result_.listFormat = ListFormat::Json;
    } else if (name == "--notes") {
      result_.notesOnly = true;
    } else if (name == "--read-only" || name == "-r") {
      result_.readOnly = true;
    } else if (name == "--no-journal") {
      result_.noJournal = true;
    } else if (name == "--inf") {
      if (auto v = Value(name, inline_)) result_.infFile = *v;
    } else if (name == "--index") {
      if (auto v = Value(name, inline_)) result_.indexDir = *v;
    } else if (name == "--config") {
      if (auto v = Value(name, inline_)) result_.configFile = *v;
    } else if (name == "--journal") {
      if (auto v = Value(name, inline_)) result_.journalFile = *v;
    } else if (name == "--drive") {
      Drive(name, inline_);
    } else if (name == "--min") {
      if (auto v = Number(name, inline_)) result_.minBalance = *v;
    } else if (name == "--max") {
      if (auto v = Number(name, inline_)) result_.maxBalance = *v;
    } else if (name == "--expect") {
      if (auto v = Number(name, inline_)) result_.expect = *v;
    } else if (name == "--set") {
      Set(name, inline_);
    } else if (name == "--revert") {
      SetCommand(Command::Revert, name);
      if (auto v = Number(name, inline_)) {
        if (*v < 1 || *v > 0xFFFFFFFFLL) {
          Fail("option '--revert' needs a journal entry number of 1 or more");
        } else {
          result_.revertEntry = static_cast<std::uint32_t>(*v);
        }
      }
    } else {
      Fail("unknown option '" + name + "'");
    }
  }

  void Drive(std::string_view name, std::optional<std::string> inline_) {
    const auto text = Value(name, std::move(inline_));
    if (!text) return;
    const unsigned char letter = text->empty() ? 0 : static_cast<unsigned char>((*text)[0]);
    if (text->size() < 3 || !std::isalpha(letter) || (*text)[1] != '=') {
      Fail("option '--drive' needs LETTER=DIRECTORY, not '" + *text + "'");
      return;
    }
    result_.drives.emplace_back(static_cast<char>(std::toupper(letter)), text->substr(2));
  }

  void Set(std::string_view name, std::optional<std::string> inline_) {
    SetCommand(Command::Set, name);
    const auto text = Value(name, std::move(inline_));
    if (!text) return;
    const auto eq = text->find('=');
    std::int64_t record = 0;
    std::int64_t minutes = 0;
    if (eq == std::string::npos || !ParseInteger(std::string_view(*text).substr(0, eq), record) ||
        !ParseInteger(std::string_view(*text).substr(eq + 1), minutes) || record < 1 ||
        record > 0xFFFFFFFFLL) {
      Fail("option '--set' needs RECORD=MINUTES, not '" + *text + "'");
      return;
    }
    result_.changes.push_back({static_cast<std::uint32_t>(record), minutes});
  }

  const std::vector<std::string>& args_;
  std::optional<CommandLineError>& error_;
  CommandLine result_;
  std::size_t index_ = 0;
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::optional<CommandLineError>& error) {
  error.reset();
  return Parser(args, error).Run();
}

std::string LinuxHelpText() {
  return "Usage: taltuchk [OPTION]... PATH\n"
         "Shows the users of a board one per screen and edits their time-bank balance;\n"
         "with a command option, reports on or changes the board without a screen.\n"
         "PATH is the board's USERS file or the directory that holds it. Options may\n"
         "stand before or after PATH; '--' ends them, so that a PATH may begin with '-'.\n"
         "Without any argument the program shows its usage text.\n"
         "\n"
         "Commands (at most one; without one the screen opens):\n"
         "      --list              list every user: record, name, city, last visit,\n"
         "                          balance, USERS.INF record and notes\n"
         "      --check             report everything on the board that would trip the\n"
         "                          program up; exit 1 when anything was found\n"
         "      --set N=MINUTES     set the balance of USERS record N with the checks,\n"
         "                          lock and journal of a change on the screen\n"
         "                          (repeatable; one line per change)\n"
         "      --history           show the journal: each change, and whether the\n"
         "                          balance on disk is still the one it wrote\n"
         "      --revert ENTRY      put back the bytes that journal entry ENTRY\n"
         "                          replaced, only while the balance on disk is still\n"
         "                          the one it wrote\n"
         "  -h, --help              show this help and exit\n"
         "      --version           show the version and exit\n"
         "\n"
         "Options of --list:\n"
         "      --csv               comma-separated values (RFC 4180) with a header row;\n"
         "                          a text cell that begins with = + - @ TAB or CR gets\n"
         "                          a leading ' (spreadsheets read it as text)\n"
         "      --json              one JSON object per line\n"
         "      --min N             only users whose balance is N minutes or more\n"
         "      --max N             only users whose balance is N minutes or less\n"
         "      --notes             only users with a note\n"
         "\n"
         "Options of --set:\n"
         "      --expect OLD        change only when the balance is OLD now (with a\n"
         "                          single --set)\n"
         "\n"
         "Where the board's files are:\n"
         "      --inf FILE          the USERS.INF file\n"
         "      --index DIR         the directory of the name index files\n"
         "      --config FILE       the board's configuration file\n"
         "      --drive L=DIR       drive letter L of the board's paths is directory DIR\n"
         "                          (repeatable)\n"
         "\n"
         "Changes:\n"
         "  -r, --read-only         open USERS.INF for reading only; changes are refused\n"
         "      --journal FILE      the journal of changes is FILE (default:\n"
         "                          TALTUCHK.LOG beside USERS.INF), also for\n"
         "                          --history and --revert\n"
         "      --no-journal        keep no journal (not with --history or --revert)\n"
         "A change is journalled first, then made under locks on the user's USERS\n"
         "record and balance and a lock of this program's own, so that another\n"
         "taltuchk, or a door that locks the balance, waits or is waited for. A writer\n"
         "that takes no lock cannot be kept out: its bytes, found right after the\n"
         "write, are left alone and reported (exit 1).\n"
         "\n"
         "Results go to standard output, messages to standard error. Exit status: 0 on\n"
         "success, 1 when --check found something, a change was refused or the\n"
         "journal could not be read, 127 when no USERS file is found, 63 when the door\n"
         "is not installed on the board, 65-68 when USERS.INF cannot be used, 69 when\n"
         "the board's USERS file is encrypted, 255 for a wrong command line, and the\n"
         "number of a run-time error. See taltuchk(1).\n";
}

}  // namespace taltu
