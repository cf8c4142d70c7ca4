// The commands that run without a terminal (--list, --check, --set, --history,
// --revert): their dispatch from the command table (app/command_table.h) and the one way
// they write a message. They use no console: results go to standard output, messages,
// the usage text and refusals to standard error.
#pragma once

#include <string_view>

#include "app/command_line.h"

namespace taltu {

class OutputStream;
struct CommandEntry;
struct Session;

// The command's row when it runs without a terminal; nullptr for the screen, --help and
// --version.
const CommandEntry* ShellCommandFor(Command command);

// Checks the command's options, opens the session's board as its row says, runs it and
// flushes its output; returns its exit code. A refusal ends the program (ProgramExit).
int RunShellCommand(const CommandEntry& command, Session& session);

// "taltuchk: text" on standard error at once (a Ctrl-C taken first, as the console
// took it where it wrote). The text is UTF-8, board text already given as its glyphs
// (BoardTextUtf8); host text in it is made printable (PrintableHostText).
void WriteCommandMessage(OutputStream& err, std::string_view text);

}  // namespace taltu
