// The commands that run without a terminal (--list, --check, and those to come): which
// they are, and the one place that maps each to the function that runs it. Each runs
// over the session's board, which it opens itself, and returns its exit code; its results go to the
// stream given (standard output), its messages through the console (standard error).
#pragma once

#include "app/command_line.h"
#include "app/session.h"

namespace taltu {

class OutputStream;

using ShellCommandRun = int (*)(Session& session, OutputStream& out);

struct ShellCommandEntry {
  Command command;
  ShellCommandRun run;
};

// True for every command that needs no terminal, built or not.
bool IsShellCommand(Command command);

// Runs it, its output flushed; a command not built yet is refused with exit 1.
int RunShellCommand(Session& session);

}  // namespace taltu
