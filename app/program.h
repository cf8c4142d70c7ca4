// The program's run: the start and stop sequence over a console backend, the screen
// or one of the commands without it, and the report after the terminal is restored.
#pragma once

#include <string>
#include <vector>

namespace taltu {

class ConsoleBackend;
struct Session;

// The whole program over a console backend; args[0] is the first argument. Returns
// the exit code, after the terminal is restored and any report printed. Each run has a
// Session of its own, whatever an earlier run in this process left behind.
int RunProgram(std::vector<std::string> args, ConsoleBackend& backend);
// The same over a new session the caller keeps (the run sets its options from args), so
// that a test can look at the run's board while it runs and after.
int RunProgram(std::vector<std::string> args, ConsoleBackend& backend, Session& session);

}  // namespace taltu
