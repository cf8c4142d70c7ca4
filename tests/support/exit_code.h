// The exit code that a piece of the program ends with.
#pragma once

#include <functional>

namespace taltu {

struct ProgramExit;

// Runs body and returns the exit code of the ProgramExit it throws, or -1 when it
// returns normally. The report is stored in *report when given.
int ExitCodeOf(const std::function<void()>& body, ProgramExit* report = nullptr);

}  // namespace taltu
