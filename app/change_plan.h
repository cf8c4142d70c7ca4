// A run of balance changes without a screen (--set, --add, --apply, --all): each
// change planned from its user's bytes on disk, checked, then saved: one change as the
// screen saves it, several together with their journal lines written ahead
// (userbase/batch_save), or with --dry-run only reported. One line per change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace taltu {

struct CommandContext;

struct ChangeTarget {
  std::string where;           // put before the line: "line 3: " for --apply, else ""
  std::uint32_t record = 0;    // USERS record number
  std::int64_t minutes = 0;
  bool relative = false;       // added to the balance, kept within -32768..32767
  std::string via;             // for the journal: "set", "add", "apply", "all"
  // --all: a user without a balance, or whose balance lies outside these, is passed
  // over without a line.
  bool everyone = false;
  std::optional<std::int64_t> minBalance;
  std::optional<std::int64_t> maxBalance;
};

// The lines refused before any planning (a file's lines that name no user, say), in
// the order they are to be reported among the others: each after the targets before it.
struct TargetProblem {
  std::size_t before = 0;  // the index of the first target after it
  std::string text;        // the whole line, "refused: ...; nothing written" included
};

// --all: every USERS record from 1 to count, each as target with its record number.
struct EveryUserTargets {
  std::uint32_t count = 0;
  ChangeTarget target;
};

struct ChangeRun {
  std::vector<ChangeTarget> targets;
  std::optional<EveryUserTargets> everyUser;  // in place of targets, none held as one each
  std::vector<TargetProblem> problems;
  // --apply without --partial: one refused line refuses them all, before any write.
  bool allOrNothing = false;
  std::string allOrNothingName;  // the file, for the line that says so
};

// Plans, checks and saves (or with --dry-run reports) the run's changes; the exit code.
int RunChanges(CommandContext& context, const ChangeRun& run);

}  // namespace taltu
