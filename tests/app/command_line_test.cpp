/*
 * Checks how arguments become a CommandLine, and that the parser, the help text and the man page
 * agree on the options. Parsing cases go through Parse and compare single fields or the whole
 * error message. For the documents, option rows are cut out of the help by a regular expression
 * and out of the man page by ManPageRows, which uses TagText to undo the markup. Both are sorted
 * and compared with rows collected from CommandTable and OptionSections, so an option added in one
 * place alone fails a test.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <tuple>

#include "tests/support/file_bytes.h"

#include "app/command_table.h"

namespace taltu {
namespace {

// Turns the optional failure into a string, empty when the arguments were accepted. A caller that
// passes no error pointer is not told of a refusal, so the cases that depend on acceptance pass
// one.
CommandLine Parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::optional<CommandLineError> failure;
  CommandLine result = ParseCommandLine(args, failure);
  if (error != nullptr) *error = failure ? failure->message : "";
  return result;
}

TEST(CommandLine, OptionsStandBeforeAndAfterThePath) {
  // Mixes the two ways to give a value, joined by = and as the next argument. The drive letter is
  // given in lower case and expected back as C.
  const CommandLine line = Parse({"--inf=/b/USERS.INF", "--index", "/b/NDX", "/b/USERS", "-r",
                                  "--drive", "c=/srv/bbs", "--list", "--csv"});
  EXPECT_EQ(line.command, Command::List);
  EXPECT_EQ(line.listFormat, ListFormat::Csv);
  EXPECT_TRUE(line.readOnly) << "an -r after PATH is taken, not ignored";
  EXPECT_EQ(line.infFile, "/b/USERS.INF");
  EXPECT_EQ(line.indexDir, "/b/NDX");
  ASSERT_EQ(line.drives.size(), 1u);
  EXPECT_EQ(line.drives[0].first, 'C');
  EXPECT_EQ(line.drives[0].second, "/srv/bbs");
  EXPECT_EQ(line.positional, std::vector<std::string>{"/b/USERS"});

  // "--" ends the options: what follows is the PATH, whatever it begins with.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> path;
    bool readOnly;
  } cases[] = {
      {{"--", "-odd-name"}, {"-odd-name"}, false},
      {{"-r", "--", "--help"}, {"--help"}, true},
      {{"--", "-r"}, {"-r"}, false},
      {{"-"}, {"-"}, false},
      {{"B", "--"}, {"B"}, false},
  };
  // Besides the "--" cases, a lone "-" is a PATH, and a "--" with nothing after it adds none.
  // Screen is the command when no command option is given, so "--help" after "--" must leave it in
  // place.
  for (const auto& c : cases) {
    std::string error;
    const CommandLine parsed = Parse(c.args, &error);
    EXPECT_EQ(error, "") << c.args.back();
    EXPECT_EQ(parsed.command, Command::Screen) << c.args.back();
    EXPECT_EQ(parsed.positional, c.path) << c.args.back();
    EXPECT_EQ(parsed.readOnly, c.readOnly) << c.args.back();
  }
  // An option after PATH is an option: --help there asks for the help.
  EXPECT_EQ(Parse({"B", "--help"}).command, Command::Help);
}

TEST(CommandLine, CommandsAndTheirValues) {
  // In "--set=7=-5" the first = ends the option's name and the second splits record 7 from -5
  // minutes. Repeated --set options add up in the order given.
  const CommandLine set = Parse({"--set", "3=120", "--set=7=-5", "--expect", "10", "B"});
  EXPECT_EQ(set.command, Command::Set);
  ASSERT_EQ(set.changes.size(), 2u);
  EXPECT_EQ(set.changes[1].record, 7u);
  EXPECT_EQ(set.changes[1].minutes, -5);
  EXPECT_EQ(set.expect, 10);
  // "-3" is taken as the value of --min although it begins like an option, and the plus sign of
  // "+9" is accepted.
  const CommandLine list = Parse({"--list", "--csv", "--min", "-3", "--max", "+9", "--notes"});
  EXPECT_EQ(list.command, Command::List);
  EXPECT_EQ(list.listFormat, ListFormat::Csv);
  EXPECT_EQ(list.minBalance, -3);
  EXPECT_EQ(list.maxBalance, 9);
  EXPECT_TRUE(list.notesOnly);
  EXPECT_EQ(Parse({"--revert", "4"}).revertEntry, 4u);
}

TEST(CommandLine, RefusalsNameTheOption) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'; see 'taltuchk --help'"},
      {{"-x", "B"}, "unknown option '-x'; see 'taltuchk --help'"},
      {{"--inf"}, "option '--inf' needs a value; see 'taltuchk --help'"},
      {{"--min", "ten"}, "option '--min' needs a whole number, not 'ten'; see 'taltuchk --help'"},
      {{"--set", "x"}, "option '--set' needs RECORD=MINUTES (or MINUTES with '--all'), not 'x'; see 'taltuchk --help'"},
      {{"--set", "0=5"},
       "option '--set' needs RECORD=MINUTES (or MINUTES with '--all'), not '0=5'; see 'taltuchk --help'"},
      {{"--add", "3=+-5"},
       "option '--add' needs RECORD=+-MINUTES (or +-MINUTES with '--all'), not '3=+-5'; see 'taltuchk --help'"},
      {{"--all", "--set", "5", "--add", "+1"}, "option '--add' for every user is given twice; see 'taltuchk --help'"},
      {{"--drive", "C:/x"}, "option '--drive' needs LETTER=DIRECTORY, not 'C:/x'; see 'taltuchk --help'"},
      {{"--list", "--check"}, "option '--check' cannot be combined with another command; see 'taltuchk --help'"},
      {{"--csv=1"}, "option '--csv' takes no value; see 'taltuchk --help'"},
      {{"--revert", "0"}, "option '--revert' needs a journal entry number of 1 or more; see 'taltuchk --help'"},
      {{"/b/USERS", "x"}, "a second PATH 'x' after '/b/USERS'; see 'taltuchk --help'"},
      {{"-r", "A", "--list", "--", "-B"}, "a second PATH '-B' after 'A'; see 'taltuchk --help'"},
      {{"A", "--frobnicate", "B"}, "unknown option '--frobnicate'; see 'taltuchk --help'"},
  };
  // Whole messages are compared, so each case also fixes which argument gets the blame. With
  // --all, a --set and an --add count as the same change given twice, and the later one is named.
  // In "A --frobnicate B" the unknown option is reported, not the second PATH.
  for (const auto& c : cases) {
    std::string error;
    Parse(c.args, &error);
    EXPECT_EQ(error, c.message) << c.args[0];
  }
}

// The command a command's own option goes with, as arguments (with a sample value);
// none for an option of every command.
std::vector<std::string> OwnerArgs(const OptionEntry* option, const std::map<std::string, std::string>& sample) {
  for (const CommandEntry& entry : CommandTable()) {
    for (const OptionEntry& own : entry.options) {
      // Compares addresses, not names, so option must point into the table itself, as a result of
      // FindOption is expected to. Options under alsoAskedBy are not searched and give an empty
      // list. A value name absent from sample makes at() throw, which fails the test.
      if (&own != option) continue;
      std::vector<std::string> args = {std::string(entry.option.name)};
      if (entry.option.TakesValue()) args.push_back(sample.at(std::string(entry.option.valueName)));
      return args;
    }
  }
  return {};
}

// Every option the parser takes is in the help, with its value's name where it has one.
TEST(CommandLine, HelpListsEveryOptionItTakes) {
  const struct {
    std::vector<std::string> args;
    // The two leading spaces and the trailing one are part of the search: they keep "--journal
    // FILE" from being found inside the text of a longer option name.
    const char* helpText;
  } options[] = {
      {{"--help"}, "  -h, --help "},         {{"--version"}, "  --version "},
      {{"--list"}, "  --list "},             {{"--check"}, "  --check "},
      {{"--history"}, "  --history "},       {{"--revert", "2"}, "  --revert ENTRY "},
      {{"--set", "1=2"}, "  --set N=MINUTES "}, {{"--set", "1=2", "--expect", "3"}, "  --expect OLD "},
      {{"--list", "--csv"}, "  --csv "},     {{"--list", "--json"}, "  --json "},
      {{"--list", "--min", "1"}, "  --min N "}, {{"--list", "--max", "1"}, "  --max N "},
      {{"--list", "--notes"}, "  --notes "}, {{"-r"}, "  -r, --read-only "},
      {{"--read-only"}, "  -r, --read-only "}, {{"--journal", "J"}, "  --journal FILE "},
      {{"--no-journal"}, "  --no-journal "}, {{"--inf", "F"}, "  --inf FILE "},
      {{"--index", "D"}, "  --index DIR "},  {{"--config", "F"}, "  --config FILE "},
      {{"--drive", "C=/x"}, "  --drive L=DIR "},
      {{"--add", "1=-2"}, "  --add N=+-MINUTES "}, {{"--apply", "F"}, "  --apply FILE "},
      {{"--all"}, "  --all "},               {{"--apply", "F", "--partial"}, "  --partial "},
      {{"--revert", "2", "--dry-run"}, "  --dry-run "},
  };
  const std::string help = LinuxHelpText();
  for (const auto& option : options) {
    std::string error;
    Parse(option.args, &error);
    EXPECT_EQ(error, "") << option.args[0];
    EXPECT_NE(help.find(option.helpText), std::string::npos) << option.helpText;
  }
  // The usual form: a usage line first, no line wider than a terminal.
  EXPECT_EQ(help.rfind("Usage: taltuchk [OPTION]... PATH\n", 0), 0u);
  // Visits each line that ends in a newline; end - start leaves the newline itself out of the
  // width.
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

// The help's option rows and the table agree both ways: each row names an option of the
// table with the same value and short name, and it parses; each option of the table has
// its row.
TEST(CommandLine, HelpRowsAndTheTableAgree) {
  const std::map<std::string, std::string> sample = {{"N=MINUTES", "2=5"}, {"N=+-MINUTES", "2=+5"}, {"ENTRY", "1"}, {"OLD", "3"}, {"N", "1"},
                                                     {"FILE", "F"},        {"DIR", "D"},   {"L=DIR", "C=/x"}};
  const std::string help = LinuxHelpText();
  // Group 1 is the short name, 2 the long name, 3 the value name. Without a short name, four
  // spaces stand in its place. At least two spaces and then a description must follow on the same
  // line; a row laid out otherwise is skipped here and shows up as missing in the final
  // comparison.
  const std::regex row("^  (?:(-[a-z]), |    )(--[a-z-]+)(?: ([A-Z=+-]+))?  +\\S");
  std::vector<std::string> rows;
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    // Kept in a named variable because the matches in m point into it and are read until the end
    // of the iteration.
    const std::string line = help.substr(start, end - start);
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    rows.push_back(m[2]);
    SCOPED_TRACE(line);
    // Stays Screen unless FindOption changes it, and is then what the option alone should parse
    // to.
    Command command = Command::Screen;
    const OptionEntry* option = FindOption(m[2].str(), command);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->shortName, m[1].str());
    EXPECT_EQ(option->valueName, m[3].str());
    std::vector<std::string> names = {m[2].str()};
    if (m[1].matched) names.push_back(m[1].str());
    for (const std::string& name : names) {
      // A command's own option is given with its command.
      std::vector<std::string> args = OwnerArgs(option, sample);
      // An option owned by a command leaves that command in force: if the owner arguments are
      // "--list", adding the option must still parse as List.
      const Command expected = args.empty() ? command : Parse(args).command;
      args.push_back(name);
      if (option->TakesValue()) {
        ASSERT_EQ(sample.count(m[3].str()), 1u) << "a sample value for " << m[3];
        args.push_back(sample.at(m[3].str()));
      }
      std::string error;
      const CommandLine parsed = Parse(args, &error);
      EXPECT_EQ(error, "") << name;
      EXPECT_EQ(parsed.command, expected) << name;
    }
  }
  std::vector<std::string> table;
  for (const CommandEntry& entry : CommandTable()) {
    table.push_back(std::string(entry.option.name));
    for (const OptionEntry& option : entry.options) table.push_back(std::string(option.name));
    for (const OptionEntry& option : entry.alsoAskedBy) table.push_back(std::string(option.name));
  }
  for (const OptionSection& section : OptionSections()) {
    for (const OptionEntry& option : section.options) table.push_back(std::string(option.name));
  }
  // Sorting removes the order but keeps duplicates, so an option that stands under two commands in
  // the table needs two rows in the help.
  std::sort(rows.begin(), rows.end());
  std::sort(table.begin(), table.end());
  EXPECT_EQ(rows, table);
}

// An option as its documents write it: name, short name, value name.
using OptionRow = std::tuple<std::string, std::string, std::string>;

std::vector<OptionRow> TableRows() {
  std::vector<OptionRow> rows;
  auto add = [&](const OptionEntry& option) {
    rows.emplace_back(std::string(option.name), std::string(option.shortName), std::string(option.valueName));
  };
  for (const CommandEntry& entry : CommandTable()) {
    add(entry.option);
    for (const OptionEntry& option : entry.options) add(option);
    for (const OptionEntry& option : entry.alsoAskedBy) add(option);
  }
  for (const OptionSection& section : OptionSections()) {
    for (const OptionEntry& option : section.options) add(option);
  }
  // An option of two commands (--json) is one option to its reader.
  std::sort(rows.begin(), rows.end());
  // unique drops only neighbours that are equal, hence the sort before it. Rows merge when all
  // three fields agree; the same name with another value name stays a separate row.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// The tag of a .TP paragraph as the reader sees it: the font macro's words run
// together, the escapes the page uses read.
std::string TagText(const std::string& line) {
  std::string text;
  std::size_t i = line.find(' ');
  bool quoted = false;
  // Starts after the macro's name; a line without a space gives an empty text. Spaces outside
  // quotes separate words and are dropped, those inside are kept: \-r ", " \-\-read\-only becomes
  // "-r, --read-only".
  for (i = i == std::string::npos ? line.size() : i + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      continue;
    } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
      text += '-';
      ++i;
    } else if (c == '\\' && i + 2 < line.size() && line[i + 1] == 'f') {
      // Together with the loop's own step this passes three characters, as in \fR, so the page
      // must use one-letter font names.
      i += 2;  // a font change
    } else {
      text += c;
    }
  }
  return text;
}

// The options the man page's COMMANDS and OPTIONS sections describe, one .TP tag
// each ("-r, --read-only", "--min N, --max N").
std::vector<OptionRow> ManPageRows(const std::string& page) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<OptionRow> rows;
  std::string section;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind(".SH ", 0) == 0) section = lines[i].substr(4);
    if (lines[i] != ".TP" || (section != "COMMANDS" && section != "OPTIONS")) continue;
    std::string shortName;
    std::string tag = TagText(lines[i + 1]);
    // The last item sets end to tag.size(), so start becomes one more than that and the loop ends.
    // An empty tag gets one round and adds no row.
    for (std::size_t start = 0; start <= tag.size();) {
      std::size_t end = tag.find(',', start);
      if (end == std::string::npos) end = tag.size();
      std::string item = tag.substr(start, end - start);
      start = end + 1;
      item.erase(0, item.find_first_not_of(' '));
      const std::size_t space = item.find(' ');
      const std::string name = item.substr(0, space);
      const std::string value = space == std::string::npos ? "" : item.substr(space + 1);
      // For "-r, --read-only" the first item is only remembered and the second makes the row. A
      // tag with no long name, such as a plain word, leaves no row, as shortName is local to the
      // tag.
      if (name.rfind("--", 0) != 0) {
        shortName = name;  // it goes with the long name after it
        continue;
      }
      rows.emplace_back(name, shortName, value);
      shortName.clear();
    }
  }
  // Duplicates are kept here while TableRows drops them, so an option described twice on the page
  // fails the comparison.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The man page describes every option of the table, under the same short name and
// value name as --help shows, and no other.
TEST(CommandLine, TheManPageAndTheTableAgree) {
  const std::string page = testing::ReadAllText(std::string(TALTU_SOURCE_DIR) + "/man/taltuchk.1");
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(ManPageRows(page), TableRows());
  // Its synopsis names every command.
  for (const CommandEntry& entry : CommandTable()) {
    std::string escaped;
    // The raw page is searched, where a hyphen is written with a backslash, so "--list" is looked
    // for as \-\-list.
    for (char c : entry.option.name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.substr(0, page.find(".SH DESCRIPTION")).find(escaped), std::string::npos)
        << entry.option.name << " is not in the synopsis";
  }
}

TEST(CommandLine, ManPageTagsAreReadAsTheReaderSeesThem) {
  EXPECT_EQ(TagText(R"(.BR \-r ", " \-\-read\-only)"), "-r, --read-only");
  EXPECT_EQ(TagText(R"(.BI \-\-min " N\fR, " \-\-max " N")"), "--min N, --max N");
  EXPECT_EQ(TagText(R"(.BI \-\-set " N" = MINUTES)"), "--set N=MINUTES");
  // The rows come back sorted, so --journal precedes --read-only although the page has them the
  // other way round.
  EXPECT_EQ(ManPageRows(".SH OPTIONS\n.TP\n.BR \\-r \", \" \\-\\-read\\-only\n.TP\n.BI \\-\\-journal \" FILE\"\n"),
            (std::vector<OptionRow>{{"--journal", "", "FILE"}, {"--read-only", "-r", ""}}));
}

}  // namespace
}  // namespace taltu
