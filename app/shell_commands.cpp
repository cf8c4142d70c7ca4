#include "app/shell_commands.h"

#include "app/check_command.h"
#include "app/history_command.h"
#include "app/list_command.h"
#include "app/revert_command.h"
#include "app/set_command.h"
#include "platform/console.h"
#include "platform/output_stream.h"

namespace taltu {

namespace {

// A new command adds its row here and its own files beside these.
constexpr ShellCommandEntry kShellCommands[] = {
    {Command::List, RunListCommand},
    {Command::Check, RunCheckCommand},
    {Command::Set, RunSetCommand},
    {Command::History, RunHistoryCommand},
    {Command::Revert, RunRevertCommand},
};

const char* OptionName(Command command) {
  switch (command) {
    case Command::List: return "--list";
    case Command::Check: return "--check";
    case Command::Set: return "--set";
    case Command::History: return "--history";
    case Command::Revert: return "--revert";
    default: return "";
  }
}

}  // namespace

bool IsShellCommand(Command command) { return *OptionName(command) != '\0'; }

int RunShellCommand(Session& session) {
  const Command command = session.options.command;
  for (const ShellCommandEntry& entry : kShellCommands) {
    if (entry.command == command) {
      OutputStream out(1, "standard output");
      const int code = entry.run(session, out);
      out.Flush();
      return code;
    }
  }
  ConWriteLine("taltuchk: option '" + std::string(OptionName(command)) +
               "' is not available in this version");
  return 1;
}

}  // namespace taltu
