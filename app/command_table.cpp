/*
 * Turns one option and its value into fields of the CommandLine. FindOption looks a word up and
 * yields its row; the row's store function writes the value, or returns the text of a refusal, an
 * empty optional meaning success. A store function judges its own option as it is met, while
 * options may stand in any order, so rules that join several options sit in the Check functions,
 * which need a line with every option already stored. The lookup takes the first row with a
 * matching name, so rows that repeat a name under another command must store into the same field.
 */
#include "app/command_table.h"

#include <cctype>
#include <charconv>
#include <cstdint>

#include "app/check_command.h"
#include "app/history_command.h"
#include "app/list_command.h"
#include "app/revert_command.h"
#include "app/set_command.h"
#include "app/stats_command.h"

namespace taltu {

namespace {

using Stored = std::optional<std::string>;

// Succeeds only when the whole text is one number: "12x" stops before the end and is refused, and
// so are an empty text, a lone "+" and a number beyond 64 bits. std::from_chars takes a leading
// minus but no plus, which is why a plus is stepped over first.
bool ParseInteger(std::string_view text, std::int64_t& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last;
}

// The value of a number option, or why it is none.
Stored WholeNumber(std::string_view option, const std::string& text, std::int64_t& value) {
  // The text goes into the message as it was typed, so that the user can see which word was
  // refused.
  if (ParseInteger(text, value)) return std::nullopt;
  return "option '" + std::string(option) + "' needs a whole number, not '" + text + "'";
}

// The field is a template argument, so each option gets its own function without a table of
// setters. The value is parsed into a local first: a refused text leaves the field as it was, and
// a stored one makes the optional non-empty, which is how a given 0 differs from no option.
template <std::optional<std::int64_t> CommandLine::*field>
Stored StoreNumber(std::string_view option, CommandLine& line, const std::string& text) {
  std::int64_t value = 0;
  if (Stored why = WholeNumber(option, text, value)) return why;
  line.*field = value;
  return std::nullopt;
}

// "N=MINUTES" for one user, or "MINUTES" alone for every user (with --all); --add
// takes a sign, which may be left off for an addition.
Stored StoreChange(std::string_view option, bool relative, CommandLine& line, const std::string& text) {
  // The first '=' divides the text. For "12=-30" the record is 12 and the value "-30"; without '='
  // the whole text is the value and record stays 0, the number BalanceChange uses for every user.
  const auto eq = text.find('=');
  std::int64_t record = 0;
  std::int64_t minutes = 0;
  std::string_view value = eq == std::string::npos ? std::string_view(text) : std::string_view(text).substr(eq + 1);
  const bool negative = value.starts_with('-');
  // The sign is taken off here and put back after parsing, so that what remains can be held to
  // digits alone.
  if (negative || value.starts_with('+')) value.remove_prefix(1);
  // The upper bound is what a 32-bit record number holds, so the cast further down loses nothing.
  // Whether the board has such a record is not known at this point.
  const bool recordOk = eq == std::string::npos ||
                        (ParseInteger(std::string_view(text).substr(0, eq), record) && record >= 1 && record <= 0xFFFFFFFFLL);
  // The digits test is stricter than ParseInteger, which would accept a second sign: "5=+-3"
  // leaves "-3" here and is refused. "5=" leaves nothing and is refused too.
  if (!recordOk || value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos ||
      !ParseInteger(value, minutes)) {
    const std::string minutesName = relative ? "+-MINUTES" : "MINUTES";
    return "option '" + std::string(option) + "' needs RECORD=" + minutesName + " (or " + minutesName +
           " with '--all'), not '" + text + "'";
  }
  // Cannot overflow: minutes was parsed from digits alone, so it lies between 0 and the largest
  // 64-bit value, and the negative of that fits.
  if (negative) minutes = -minutes;
  if (eq == std::string::npos) {
    // --set and --add share this one field, so "--set 10 --add +5" without record numbers is
    // refused as well, instead of the later one replacing the earlier.
    if (line.everyone) return "option '" + std::string(option) + "' for every user is given twice";
    line.everyone = BalanceChange{0, minutes, relative};
  } else {
    // Changes are kept in the order typed, and a record named twice stays in the list twice.
    line.changes.push_back({static_cast<std::uint32_t>(record), minutes, relative});
  }
  return std::nullopt;
}

// Thin wrappers with the signature that OptionEntry::store asks for; they supply the option's name
// for messages and whether the minutes are relative.
Stored StoreSet(CommandLine& line, const std::string& text) { return StoreChange("--set", false, line, text); }
Stored StoreAdd(CommandLine& line, const std::string& text) { return StoreChange("--add", true, line, text); }

// A journal entry's number, or a run's batch name (which is never a number alone).
Stored StoreRevert(CommandLine& line, const std::string& text) {
  std::int64_t value = 0;
  // A batch name must hold something other than digits and signs, and no blank, tab or newline. A
  // mistyped number therefore never passes as a name: "12-3" and a number too long for 64 bits
  // fail to parse but consist of digits and signs alone, so they fall through to the number error
  // below.
  if (!text.empty() && !ParseInteger(text, value) && text.find_first_of(" \t\n") == std::string::npos &&
      text.find_first_not_of("0123456789+-") != std::string::npos) {
    line.revertBatch = text;
    return std::nullopt;
  }
  if (Stored why = WholeNumber("--revert", text, value)) return why;
  // 0 is refused because it is the value revertEntry has when no entry was given; the upper bound
  // keeps the cast to 32 bits exact.
  if (value < 1 || value > 0xFFFFFFFFLL) return std::string("option '--revert' needs a journal entry number of 1 or more");
  line.revertEntry = static_cast<std::uint32_t>(value);
  return std::nullopt;
}

// Needs a letter, '=' and at least one character of directory: "c=/bbs" is stored as 'C' and
// "/bbs". The length is tested first, so text[1] is read only when it exists. The letter is held
// as unsigned char because std::isalpha and std::toupper are undefined for negative values. Each
// use adds a pair, also for a letter given before.
Stored StoreDrive(CommandLine& line, const std::string& text) {
  const unsigned char letter = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  if (text.size() < 3 || !std::isalpha(letter) || text[1] != '=') {
    return "option '--drive' needs LETTER=DIRECTORY, not '" + text + "'";
  }
  line.drives.emplace_back(static_cast<char>(std::toupper(letter)), text.substr(2));
  return std::nullopt;
}

// Stores the text unchecked, even an empty one; the optional then counts as given. When the option
// is repeated, the last value stays.
template <std::optional<std::string> CommandLine::*field>
Stored StoreText(CommandLine& line, const std::string& text) {
  line.*field = text;
  return std::nullopt;
}

// The unused value is there only so that the function fits OptionEntry::store.
template <bool CommandLine::*field>
Stored StoreFlag(CommandLine& line, const std::string&) {
  line.*field = true;
  return std::nullopt;
}

// One function per format. Without such an option listFormat keeps its default, Text.
template <ListFormat format>
Stored StoreFormat(CommandLine& line, const std::string&) {
  line.listFormat = format;
  return std::nullopt;
}

// Adds the pointer to --help that a refusal by an OptionCheck must carry itself.
std::optional<std::string> Refusal(std::string_view text) { return std::string(text) + "; see 'taltuchk --help'"; }

// Refuses combinations that the store functions cannot see. The order decides which message
// appears when several rules are broken, and later tests lean on earlier ones: after the two on
// --all and everyone, either both are given or neither is.
std::optional<std::string> CheckSet(const CommandLine& line) {
  // An expected old balance makes sense for one absolute change only, so "--expect 60 --set 5=90"
  // passes, while two --set, an --add, --all or --apply beside it are refused.
  const bool single = line.changes.size() == 1 && !line.changes.front().relative && !line.all && !line.applyFile;
  if (line.expect && !single) return Refusal("option '--expect' goes with a single '--set'");
  if (line.all && !line.everyone) return Refusal("option '--all' needs '--set MINUTES' or '--add +-MINUTES'");
  if (line.everyone && !line.all) {
    return Refusal("'--set MINUTES' or '--add +-MINUTES' without a record number goes with '--all'");
  }
  if (line.all && (!line.changes.empty() || line.applyFile)) {
    return Refusal("option '--all' changes every user: no RECORD=MINUTES or '--apply' beside it");
  }
  if (line.applyFile && !line.changes.empty()) return Refusal("option '--apply' takes its changes from FILE alone");
  if (line.partial && !line.applyFile) return Refusal("option '--partial' goes with '--apply'");
  // --min and --max are known to both --list and --set, and for a change they choose among all
  // users. With changes that name their record there is nothing to choose.
  if ((line.minBalance || line.maxBalance) && !line.all) return Refusal("options '--min' and '--max' of a change go with '--all'");
  return std::nullopt;
}

// The shared form "journal" keeps only --journal and --no-journal apart. --history belongs to no
// form, so its clash with --no-journal has to be caught here.
std::optional<std::string> CheckHistory(const CommandLine& line) {
  if (!line.noJournal) return std::nullopt;
  return std::string("option '--no-journal' leaves '--history' no journal to show; see 'taltuchk --help'");
}

// Tests the journal option alone, so a --dry-run of a revert is refused too: the bytes to put back
// come from the journal entry.
std::optional<std::string> CheckRevert(const CommandLine& line) {
  if (!line.noJournal) return std::nullopt;
  return std::string("option '--no-journal' leaves '--revert' no journal to revert from; see 'taltuchk --help'");
}

// The lambdas capture nothing and so convert to the plain function pointer in OptionEntry. They
// exist to hand StoreNumber the option's name, which a store function is not given.
constexpr OptionEntry kListOptions[] = {
    {"--csv", "", "", StoreFormat<ListFormat::Csv>,
     "comma-separated values (RFC 4180) with a header row;\n"
     "a text cell that begins with = + - @ TAB or CR gets\n"
     "a leading ' (spreadsheets read it as text);\n"
     "not with --json",
     "format"},
    {"--json", "", "", StoreFormat<ListFormat::Json>, "one JSON object per line; not with --csv", "format"},
    {"--min", "", "N",
     [](CommandLine& line, const std::string& text) {
       return StoreNumber<&CommandLine::minBalance>("--min", line, text);
     },
     "only users whose balance is N minutes or more"},
    {"--max", "", "N",
     [](CommandLine& line, const std::string& text) {
       return StoreNumber<&CommandLine::maxBalance>("--max", line, text);
     },
     "only users whose balance is N minutes or less"},
    {"--notes", "", "", StoreFlag<&CommandLine::notesOnly>, "only users with a note"},
};

// One row placed in the options of both --set and --revert, so that its help and its field cannot
// drift apart.
constexpr OptionEntry kDryRun = {"--dry-run", "", "", StoreFlag<&CommandLine::dryRun>,
                                 "the same checks and lines, each ending \"would be\n"
                                 "written\"; nothing written, nothing journalled"};

// --min and --max repeat names from kListOptions for the sake of their own help text. FindOption
// meets the --list rows first and returns those, so a change to how one pair stores its value must
// be made to the other.
constexpr OptionEntry kSetOptions[] = {
    {"--expect", "", "OLD",
     [](CommandLine& line, const std::string& text) {
       return StoreNumber<&CommandLine::expect>("--expect", line, text);
     },
     "change only when the balance is OLD now (with a\n"
     "single --set)"},
    {"--partial", "", "", StoreFlag<&CommandLine::partial>,
     "with --apply: write the lines that pass their checks\n"
     "even when others are refused"},
    {"--min", "", "N",
     [](CommandLine& line, const std::string& text) {
       return StoreNumber<&CommandLine::minBalance>("--min", line, text);
     },
     "with --all: only users whose balance is N or more"},
    {"--max", "", "N",
     [](CommandLine& line, const std::string& text) {
       return StoreNumber<&CommandLine::maxBalance>("--max", line, text);
     },
     "with --all: only users whose balance is N or less"},
    kDryRun,
};

// These rows sit in alsoAskedBy rather than among the options, so FindOption reports Command::Set
// for them: "--add 3=+10" asks for the command without any --set.
constexpr OptionEntry kSetAskedBy[] = {
    {"--add", "", "N=+-MINUTES", StoreAdd,
     "add to the balance of USERS record N (or take off),\n"
     "worked out from the balance on disk and kept within\n"
     "-32768..32767 (repeatable, also beside --set)"},
    {"--apply", "", "FILE", StoreText<&CommandLine::applyFile>,
     "the changes of a CSV file (- for standard input):\n"
     "lines USER,MINUTES or USER,+MINUTES or USER,-MINUTES,\n"
     "USER a record number or a name as Find User takes it;\n"
     "every line checked first, one refused line refuses\n"
     "the file"},
    {"--all", "", "", StoreFlag<&CommandLine::all>,
     "every user, with --set MINUTES or --add +-MINUTES"},
};

constexpr OptionEntry kRevertOptions[] = {kDryRun};

// The same --json as --list's (the parser finds that one; it stores the same).
constexpr OptionEntry kStatsOptions[] = {
    {"--json", "", "", StoreFormat<ListFormat::Json>, "one JSON object"},
};

// A new command adds its row here and its own files beside the others.
constexpr CommandEntry kCommands[] = {
    {Command::List,
     {"--list", "", "", nullptr,
      "list every user: record, name, city, last visit,\n"
      "balance, USERS.INF record and notes"},
     RunListCommand, BoardAccess::Report, kListOptions, nullptr},
    {Command::Check,
     {"--check", "", "", nullptr,
      "report everything on the board that would trip the\n"
      "program up; exit 1 when anything was found"},
     RunCheckCommand, BoardAccess::Inspect, {}, nullptr},
    {Command::Stats,
     {"--stats", "", "", nullptr,
      "the balances at a glance: users, total, mean,\n"
      "median, lowest and highest, negative balances,\n"
      "visits over a year old and a histogram (today is\n"
      "TALTUCHK_TODAY=YYYY-MM-DD when that is set)"},
     RunStatsCommand, BoardAccess::Report, kStatsOptions, CheckStatsOptions},
    {Command::Set,
     {"--set", "", "N=MINUTES", StoreSet,
      "set the balance of USERS record N with the checks,\n"
      "lock and journal of a change on the screen\n"
      "(repeatable; one line per change; a run of several\n"
      "changes journals them all before writing any)"},
     RunSetCommand, BoardAccess::Change, kSetOptions, CheckSet, kSetAskedBy},
    {Command::History,
     {"--history", "", "", nullptr,
      "show the journal: each change, and whether the\n"
      "balance on disk is still the one it wrote"},
     RunHistoryCommand, BoardAccess::Report, {}, CheckHistory},
    {Command::Revert,
     {"--revert", "", "ENTRY", StoreRevert,
      "put back the bytes that journal entry ENTRY\n"
      "replaced, only while the balance on disk is still\n"
      "the one it wrote; ENTRY may be a batch name (as\n"
      "--history shows it): each change of that run"},
     RunRevertCommand, BoardAccess::Change, kRevertOptions, CheckRevert},
    {Command::Help, {"--help", "-h", "", nullptr, "show this help and exit"}, nullptr, BoardAccess::None, {}, nullptr},
    {Command::Version, {"--version", "", "", nullptr, "show the version and exit"}, nullptr, BoardAccess::None, {},
     nullptr},
};

// Each of these leaves its field empty when it is not given, so later code can tell a chosen place
// from none.
constexpr OptionEntry kPlaceOptions[] = {
    {"--inf", "", "FILE", StoreText<&CommandLine::infFile>, "the USERS.INF file"},
    {"--index", "", "DIR", StoreText<&CommandLine::indexDir>, "the directory of the name index files"},
    {"--config", "", "FILE", StoreText<&CommandLine::configFile>, "the board's configuration file"},
    {"--drive", "", "L=DIR", StoreDrive,
     "drive letter L of the board's paths is directory DIR\n"
     "(repeatable)"},
};

constexpr OptionEntry kChangeOptions[] = {
    {"--read-only", "-r", "", StoreFlag<&CommandLine::readOnly>,
     "open USERS.INF for reading only; changes are refused\n"
     "(the record screen says so on every record)"},
    {"--journal", "", "FILE", StoreText<&CommandLine::journalFile>,
     "the journal of changes is FILE (default:\n"
     "TALTUCHK.LOG beside USERS.INF), also for\n"
     "--history and --revert",
     "journal"},
    {"--no-journal", "", "", StoreFlag<&CommandLine::noJournal>,
     "keep no journal (not with --journal, --history or\n"
     "--revert)",
     "journal"},
};

constexpr OptionSection kSections[] = {
    {"Where the board's files are", kPlaceOptions, ""},
    {"Changes", kChangeOptions,
     "A change is journalled first, then made under locks on the user's USERS\n"
     "record and balance and a lock of this program's own, so that another\n"
     "taltuchk, or a door that locks the balance, waits or is waited for. A writer\n"
     "that takes no lock cannot be kept out: its bytes, found right after the\n"
     "write, are left alone and reported (exit 1).\n"},
};

// The test for an empty short name matters: without it an empty word would match the first option
// that has no short form.
bool Named(const OptionEntry& option, std::string_view name) {
  return option.name == name || (!option.shortName.empty() && option.shortName == name);
}

}  // namespace

std::span<const CommandEntry> CommandTable() { return kCommands; }

std::span<const OptionSection> OptionSections() { return kSections; }

// Command::Screen has no row, so it runs through the loop to nullptr; callers must test for that.
// The pointer refers to a constant table and stays valid for the whole run.
const CommandEntry* FindCommand(Command command) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.command == command) return &entry;
  }
  return nullptr;
}

// Searches command by command, then the shared sections. For an option that belongs to a command
// without asking for it, command stays Command::Screen: "--min" yields its row but does not select
// --list.
const OptionEntry* FindOption(std::string_view name, Command& command) {
  command = Command::Screen;
  for (const CommandEntry& entry : kCommands) {
    if (Named(entry.option, name)) {
      command = entry.command;
      return &entry.option;
    }
    for (const OptionEntry& option : entry.alsoAskedBy) {
      if (Named(option, name)) {
        command = entry.command;
        return &option;
      }
    }
    for (const OptionEntry& option : entry.options) {
      if (Named(option, name)) return &option;
    }
  }
  for (const OptionSection& section : kSections) {
    for (const OptionEntry& option : section.options) {
      if (Named(option, name)) return &option;
    }
  }
  return nullptr;
}

}  // namespace taltu
