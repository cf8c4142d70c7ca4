// --list: one row per user, in record order, as a text table, CSV or JSON lines.
#pragma once

namespace taltu {

struct CommandContext;

int RunListCommand(CommandContext& context);

}  // namespace taltu
