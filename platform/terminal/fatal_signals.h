// The signals whose default action ends the process, other than the three that end the
// key wait (SIGINT, SIGTERM, SIGHUP): while the screen is up, each puts the terminal back
// (the restore bytes, then the saved modes) with async-signal-safe calls and then takes
// its default course, so the process still ends by that signal.
#pragma once

#include <termios.h>

#include <string_view>

namespace taltu {

// Installs the handlers: restore is written to outFd and saved set on modeFd. A signal
// that was ignored stays ignored (a shell may have started the program so), except the
// faults, which the system delivers whatever their disposition.
void ArmFatalSignals(int outFd, int modeFd, const termios& saved, std::string_view restore);
// Puts back the dispositions that ArmFatalSignals found.
void DisarmFatalSignals();

}  // namespace taltu
