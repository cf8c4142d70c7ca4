#include "app/set_command.h"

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
  ChangeRun run;
  const BalanceChange& change = *options.everyone;
  const auto users = static_cast<std::uint32_t>(RecordCount(session.board.users));
  run.targets.reserve(users);
  for (std::uint32_t n = 1; n <= users && n <= 0xFFFF; ++n) {
    ChangeTarget target;
    target.record = n;
    target.minutes = change.minutes;
    target.relative = change.relative;
    target.via = "all";
    target.everyone = true;
    target.minBalance = options.minBalance;
    target.maxBalance = options.maxBalance;
    run.targets.push_back(std::move(target));
  }
  return run;
}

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
  if (options.all) return RunChanges(context, EveryUserRun(context.session));
  if (options.applyFile) {
    const auto run = ApplyFileRun(context.session, context.err);
    return run ? RunChanges(context, *run) : kExitFailure;
  }
  return RunChanges(context, CommandLineRun(options));
}

}  // namespace taltu
