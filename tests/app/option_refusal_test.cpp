// A command's own option without that command, and two options of one form, are refused
// by the real program with exit 255 and one line naming both, before any board is looked
// for. The cases come from the command table, so a new command's options are covered.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "tests/app/binary_run.h"
#include "tests/support/temp_dir.h"

namespace taltu::testing {
namespace {

const std::map<std::string_view, std::string> kSampleValue = {
    {"N=MINUTES", "2=5"}, {"ENTRY", "1"}, {"OLD", "3"}, {"N", "1"},
    {"FILE", "F"},        {"DIR", "D"},   {"L=DIR", "C=/x"}};

// The option and, when it takes one, a sample value.
std::vector<std::string> Given(const OptionEntry& option) {
  std::vector<std::string> args = {std::string(option.name)};
  if (!option.TakesValue()) return args;
  const auto value = kSampleValue.find(option.valueName);
  if (value == kSampleValue.end()) {
    ADD_FAILURE() << "a sample value for " << option.valueName;
    return args;
  }
  args.push_back(value->second);
  return args;
}

struct Refusal {
  std::vector<std::string> args;
  std::string line;
};

ProcessRun Taltu(const std::vector<std::string>& args, const TempDir& scratch) {
  std::vector<std::string> argv = {ProgramBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, scratch.Path());
}

TEST(OptionRefusals, OwnOptionsWithoutTheirCommandAndOptionsOfOneFormAreRefused) {
  TempDir scratch{"taltu-options"};
  // A board path that exists: the refusal comes first all the same.
  const std::string board = scratch.Path();
  // Each command's own options by name, with every command that takes it.
  std::map<std::string_view, std::pair<const OptionEntry*, std::vector<const CommandEntry*>>> owned;
  for (const CommandEntry& command : CommandTable()) {
    for (const OptionEntry& option : command.options) {
      auto& entry = owned[option.name];
      entry.first = &option;
      entry.second.push_back(&command);
    }
  }
  std::vector<Refusal> cases;
  for (const auto& [name, entry] : owned) {
    const auto& [option, owners] = entry;
    // Every option that asks for an owner: its command's own and the others (--add...).
    std::vector<std::string_view> asking;
    for (const CommandEntry* owner : owners) {
      asking.push_back(owner->option.name);
      for (const OptionEntry& also : owner->alsoAskedBy) asking.push_back(also.name);
    }
    std::string names;
    for (std::size_t i = 0; i < asking.size(); ++i) {
      if (i > 0) names += i + 1 == asking.size() ? " or " : ", ";
      names += "'" + std::string(asking[i]) + "'";
    }
    // Without any command (the screen), and with every command that does not take it.
    std::vector<std::string> alone = Given(*option);
    alone.push_back(board);
    cases.push_back({alone, "taltuchk: option '" + std::string(name) + "' goes only with " + names +
                                "; see 'taltuchk --help'\n"});
    for (const CommandEntry& other : CommandTable()) {
      if (std::find(owners.begin(), owners.end(), &other) != owners.end()) continue;
      std::vector<std::string> args = Given(other.option);
      for (const std::string& word : Given(*option)) args.push_back(word);
      cases.push_back({args, "taltuchk: option '" + std::string(name) + "' does not go with '" +
                                 std::string(other.option.name) + "'; see 'taltuchk --help'\n"});
    }
  }
  // Every pair of options of one form, each given with the command it needs.
  std::vector<std::pair<const CommandEntry*, const OptionEntry*>> all;
  for (const CommandEntry& command : CommandTable()) {
    for (const OptionEntry& option : command.options) all.emplace_back(&command, &option);
  }
  for (const OptionSection& section : OptionSections()) {
    for (const OptionEntry& option : section.options) all.emplace_back(nullptr, &option);
  }
  int pairs = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      const auto [firstCommand, first] = all[i];
      const auto [secondCommand, second] = all[j];
      if (first->form.empty() || first->form != second->form) continue;
      ++pairs;
      std::vector<std::string> args;
      for (const CommandEntry* command : {firstCommand, secondCommand}) {
        if (command == nullptr || (command == secondCommand && command == firstCommand)) continue;
        for (const std::string& word : Given(command->option)) args.push_back(word);
      }
      if (firstCommand != nullptr && firstCommand == secondCommand) {
        for (const std::string& word : Given(firstCommand->option)) args.push_back(word);
      }
      for (const std::string& word : Given(*first)) args.push_back(word);
      for (const std::string& word : Given(*second)) args.push_back(word);
      args.push_back(board);
      cases.push_back({args, "taltuchk: options '" + std::string(first->name) + "' and '" +
                                 std::string(second->name) + "' cannot be combined; see 'taltuchk --help'\n"});
    }
  }
  EXPECT_GE(pairs, 2) << "--csv and --json, --journal and --no-journal";

  for (const Refusal& c : cases) {
    std::string shown;
    for (const std::string& word : c.args) shown += word + " ";
    SCOPED_TRACE(shown);
    const ProcessRun run = Taltu(c.args, scratch);
    EXPECT_EQ(run.code, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.line);
  }
}

TEST(OptionRefusals, NamedAsGivenAndInTheOrderGiven) {
  TempDir scratch{"taltu-options"};
  const Refusal cases[] = {
      {{"--expect", "5"},
       "taltuchk: option '--expect' goes only with '--set', '--add', '--apply' or '--all'; see 'taltuchk --help'\n"},
      {{"--partial"},
       "taltuchk: option '--partial' goes only with '--set', '--add', '--apply' or '--all'; see 'taltuchk --help'\n"},
      {{"--json", "--list", "--csv"}, "taltuchk: options '--json' and '--csv' cannot be combined; see 'taltuchk --help'\n"},
      {{"--notes", "--csv"}, "taltuchk: option '--notes' goes only with '--list'; see 'taltuchk --help'\n"},
      {{"--json"}, "taltuchk: option '--json' goes only with '--list' or '--stats'; see 'taltuchk --help'\n"},
      {{"--check", "--expect", "1"}, "taltuchk: option '--expect' does not go with '--check'; see 'taltuchk --help'\n"},
      {{"--no-journal", "--journal=J", "--set", "1=2"},
       "taltuchk: options '--no-journal' and '--journal' cannot be combined; see 'taltuchk --help'\n"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProcessRun run = Taltu(c.args, scratch);
    EXPECT_EQ(run.code, 255);
    EXPECT_EQ(run.err, c.line);
  }
  // The same form twice, and each option with its command, are taken.
  const ProcessRun twice = Taltu({"--list", "--csv", "--csv", "--min", "0", scratch.Path() + "/none"}, scratch);
  EXPECT_EQ(twice.code, 127) << twice.err;
}

}  // namespace
}  // namespace taltu::testing
