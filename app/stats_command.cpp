/*
 * Reads every user of the open board, feeds each one to a statistics builder and writes the result
 * as text or JSON. The output is left unflushed, as RunShellCommand flushes it after the run.
 */
#include "app/stats_command.h"

#include <vector>

#include "app/command_line.h"
#include "app/command_table.h"
#include "app/exit_codes.h"
#include "app/session.h"
#include "app/stats_report.h"
#include "platform/clock.h"
#include "platform/output_kind.h"
#include "platform/output_stream.h"
#include "platform/process.h"
#include "userbase/balance_stats.h"
#include "userbase/board_scan.h"
#include "userbase/day_number.h"

namespace taltu {

std::optional<std::string> CheckStatsOptions(const CommandLine&) {
  // The options of other commands are refused by the parser, from the table.
  std::string problem;
  // Called only for its failure; RunStatsCommand asks for the date again.
  if (!Today(problem)) return problem;
  return std::nullopt;
}

int RunStatsCommand(CommandContext& context) {
  std::string problem;
  const std::optional<CalendarDate> today = Today(problem);
  if (!today) RefuseToRun(kExitUsage, problem);
  const StatsDay day{*today, YearBefore(*today)};

  BalanceStatsBuilder builder(DayNumberOfCalendar(day.visitBefore));
  {
    const Board& board = context.session.board;
    BoardScan scan = ReadAllUsers(board);
    ReadInfRecords(board, scan, true);
    // The loop index counts from 0 and record numbers from 1, hence i + 1. A user whose USERS.INF
    // record was not read is still added, with an empty bank instead of a balance of zero.
    for (std::uint32_t i = 0; i < scan.size(); ++i) {
      const ScannedUser& user = scan.users[i];
      std::optional<BankedTime> bank;
      if (user.infRead) bank = BankedTime{user.balance, user.lastVisitDay};
      builder.Add(i + 1, scan.names[i], bank);
    }
  }
  const BalanceStats stats = builder.Finish();
  if (context.options.listFormat == ListFormat::Json) {
    context.out.Write(StatsJson(stats, day));
  } else {
    context.out.Write(StatsText(stats, day, OutputColumns(1), LocaleIsUtf8()));
  }
  return 0;
}

}  // namespace taltu
