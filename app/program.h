// The program's run: the start and stop sequence over a console backend, the screen
// or one of the commands without it, and the report after the terminal is restored.
#pragma once

#include <string>
#include <vector>

namespace taltu {

class ConsoleBackend;

// Every program-wide value of the application as it is when the program starts: both
// paths empty, no command line parsed, no user on screen. RunProgram calls it (with
// ResetBoardState) first, so that a second run in one process starts as the first.
void ResetAppState();

// The whole program over a console backend; args[0] is the first argument. Returns
// the exit code, after the terminal is restored and any report printed. Starts from
// the reset state, whatever an earlier run left behind.
int RunProgram(std::vector<std::string> args, ConsoleBackend& backend);

}  // namespace taltu
