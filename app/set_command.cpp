/*
 * Turns the options that change balances into a ChangeRun and hands it to RunChanges, which gives
 * the exit code. The three sources, all users, a file or the command line, differ only in how the
 * run is built.
 */
#include "app/set_command.h"

#include <algorithm>

#include "app/apply_file.h"
#include "app/change_plan.h"
#include "app/command_line.h"
#include "app/command_table.h"
#include "app/exit_codes.h"
#include "platform/files.h"
#include "app/session.h"
#include "userbase/board.h"

namespace taltu {

namespace {

// Every USERS record, each passed over when it has no balance or one outside the range.
ChangeRun EveryUserRun(const Session& session) {
  const CommandLine& options = session.options;
  // Read without a check, so options.everyone has to be set whenever options.all is.
  const BalanceChange& change = *options.everyone;
  EveryUserTargets every;
  // Record numbers are held in 16 bits, so the count stops at 65535: 70000 records would give
  // 65535.
  every.count = std::min<std::uint32_t>(static_cast<std::uint32_t>(RecordCount(session.board.users)), 0xFFFF);
  every.target.minutes = change.minutes;
  every.target.relative = change.relative;
  every.target.via = "all";
  every.target.everyone = true;
  every.target.minBalance = options.minBalance;
  every.target.maxBalance = options.maxBalance;
  ChangeRun run;
  run.everyUser = std::move(every);
  return run;
}

// The targets keep the order of the command line.
ChangeRun CommandLineRun(const CommandLine& options) {
  ChangeRun run;
  for (const BalanceChange& change : options.changes) {
    ChangeTarget target;
    target.record = change.record;
    target.minutes = change.minutes;
    target.relative = change.relative;
    target.via = change.relative ? "add" : "set";
    run.targets.push_back(std::move(target));
  }
  return run;
}

}  // namespace

int RunSetCommand(CommandContext& context) {
  const CommandLine& options = context.options;
  // Tested in this order, so --all wins over a file, and a file over single changes.
  if (options.all) return RunChanges(context, EveryUserRun(context.session));
  if (options.applyFile) {
    const auto run = ApplyFileRun(context.session, context.err);
    // A file that gives no run ends in failure before RunChanges is called.
    return run ? RunChanges(context, *run) : kExitFailure;
  }
  return RunChanges(context, CommandLineRun(options));
}

}  // namespace taltu
