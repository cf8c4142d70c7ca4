#include "app/program.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "app/board_location.h"
#include "app/command_line.h"
#include "app/command_loop.h"
#include "app/command_table.h"
#include "app/exit_codes.h"
#include "app/session.h"
#include "app/shell_commands.h"
#include "app/startup.h"
#include "app/usage.h"
#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/dos_errors.h"
#include "platform/process.h"
#include "screen/windows.h"

namespace taltu {

namespace {

// The report after the terminal is back to normal; stdout first, as the PC showed it.
// The commands without a screen keep standard output for their results: the whole
// report goes to standard error.
void PrintReport(const ProgramExit& exit, bool allToStderr) {
  if (!exit.stdoutReport.empty()) {
    FILE* stream = allToStderr ? stderr : stdout;
    std::fwrite(exit.stdoutReport.data(), 1, exit.stdoutReport.size(), stream);
    std::fflush(stream);
  }
  if (!exit.stderrReport.empty()) {
    std::fwrite(exit.stderrReport.data(), 1, exit.stderrReport.size(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace

int RunProgram(std::vector<std::string> args, ConsoleBackend& backend) {
  Session session;
  return RunProgram(std::move(args), backend, session);
}

int RunProgram(std::vector<std::string> args, ConsoleBackend& backend, Session& session) {
  std::optional<CommandLineError> commandLineError;
  session.options = ParseCommandLine(args, commandLineError);
  const CommandLine& options = session.options;
  SetProgramArgs(options.positional);
  const CommandEntry* shellCommand = commandLineError ? nullptr : ShellCommandFor(options.command);
  const bool shell = shellCommand != nullptr;
  try {
    if (shell) {
      // The commands without a screen write to their own streams, never the console.
      ConDetach();
    } else {
      ConInit(backend);
      ScreenToolkitInit();
    }

    if (commandLineError) {
      RefuseToRun(kExitUsage, commandLineError->message);
    }
    if (options.command == Command::Help) {
      WriteHelpText();
      TerminateProgram(kExitSuccess);
    }
    if (options.command == Command::Version) {
      WriteVersionText();
      TerminateProgram(kExitSuccess);
    }

    if (shell) TerminateProgram(RunShellCommand(*shellCommand, session));

    session.board.paths = ResolveUserFiles(options);
    StartUp(session);
    CommandLoop(session);
    ShutDown(session);
    TerminateProgram(kExitSuccess);
  } catch (const ProgramExit& exit) {
    ConFinish();
    PrintReport(exit, shell);
    return exit.code;
  } catch (const std::bad_alloc&) {
    // Memory ran out somewhere other than a window: the same run-time error. The unwind
    // has given back what the failed work held, so the terminal can be restored.
    try {
      ConFinish();
    } catch (const std::bad_alloc&) {
      // Still none: the backend's own destructor makes the last attempt.
    }
    PrintRunErrorReport(kErrOutOfMemory, "out of memory");
    return kErrOutOfMemory;
  } catch (...) {
    // Never leave the terminal raw, whatever escapes.
    ConFinish();
    throw;
  }
}

}  // namespace taltu
