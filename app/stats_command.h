// --stats: the board's balances at a glance (app/stats_report.h), over every user read
// at once.
#pragma once

#include <optional>
#include <string>

namespace taltu {

struct CommandContext;
struct CommandLine;

int RunStatsCommand(CommandContext& context);

// Refuses the list's own options, which --stats would leave unused, and a
// TALTUCHK_TODAY that is not a date.
std::optional<std::string> CheckStatsOptions(const CommandLine& line);

}  // namespace taltu
