// Command line, the end of the program and the run-time error report.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace taltu {

// Thrown to end the program: unwinds to the entry, which restores the terminal, prints
// the report (when there is one) and returns the code. Nothing may catch it on the way.
struct ProgramExit {
  int code = 0;
  std::string stdoutReport;  // e.g. "Runtime error 002 at 4F3A:0057.\n"
  std::string stderrReport;  // one plain line naming file, operation and reason
};

void SetProgramArgs(std::vector<std::string> args);  // args[0] is the first argument
std::uint16_t ArgCount();
std::string ArgText(std::uint16_t index);  // 1-based; "" when absent

// Ends the program with the exit code (throws ProgramExit).
[[noreturn]] void TerminateProgram(int code);

// "taltuchk: text" and the line's end: every line the program writes in its own name
// (refusals, messages of the commands, the detail of a run-time error) begins so.
std::string MessageLine(std::string_view text);

// The one way a refusal ends the program (throws ProgramExit): with the exit code and
// MessageLine(message) as the one line on standard error; not a run-time error.
[[noreturn]] void RefuseToRun(int code, std::string_view message);
// The same for a refusal already shown, as the PC showed it, on the console: no line
// on standard error.
[[noreturn]] void RefuseToRun(int code);

// The location text "XXXX:XXXX" of a check site: stable for a given site and distinct
// between sites (a hash of the source file's name, then the line).
std::string CheckSiteText(const std::source_location& site);

// Ends the program with "Runtime error NNN at XXXX:XXXX." on standard output, the
// detail line on standard error and NNN as exit code.
[[noreturn]] void RunError(int number, std::string_view detail,
                           const std::source_location& site = std::source_location::current());

// The report of RunError, for the entry's own last-resort catch (out of memory), written
// straight to the standard streams from fixed buffers: it allocates nothing.
void PrintRunErrorReport(int number, std::string_view detail,
                         const std::source_location& site = std::source_location::current());

}  // namespace taltu
