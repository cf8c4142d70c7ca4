#include "app/shell_commands.h"

#include "app/board_location.h"
#include "app/change_board.h"
#include "app/command_table.h"
#include "app/exit_codes.h"
#include "app/shell_text.h"
#include "app/session.h"
#include "app/shell_board.h"
#include "app/usage.h"
#include "platform/console.h"
#include "platform/output_stream.h"
#include "platform/process.h"
#include "userbase/board.h"

namespace taltu {

const CommandEntry* ShellCommandFor(Command command) {
  const CommandEntry* entry = FindCommand(command);
  return entry != nullptr && entry->run != nullptr ? entry : nullptr;
}

int RunShellCommand(const CommandEntry& command, Session& session) {
  OutputStream out(1, "standard output");
  OutputStream err(2, "standard error");
  if (command.check != nullptr) {
    if (auto why = command.check(session.options)) RefuseToRun(kExitUsage, *why);
  }
  CommandContext context{session, session.options, out, err, std::nullopt};
  if (command.access != BoardAccess::None) session.board.paths = ResolveUserFiles(session.options, StreamUsage(err));
  switch (command.access) {
    case BoardAccess::None: break;
    case BoardAccess::Report: OpenBoardForReport(session, true); break;
    case BoardAccess::Inspect: context.boardProblem = OpenBoardForReport(session, false); break;
    case BoardAccess::Change: OpenBoardForChanges(session); break;
  }
  const int code = command.run(context);
  // Board files that are one another are given to --check with nothing opened.
  if (session.board.users.IsOpen()) CloseBoardForReport(session.board);
  out.Flush();
  return code;
}

void WriteCommandMessage(OutputStream& err, std::string_view text) {
  ConCheckBreak();
  // The text is UTF-8 already (board text turned into its glyphs where the message was
  // made): written as it is, but that no control or stray byte of the host text it
  // quotes reaches the terminal.
  err.Write(MessageLine(PrintableHostText(text)));
  err.Flush();
}

}  // namespace taltu
