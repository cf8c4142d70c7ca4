// The termination signals seen while the screen is up (SIGTERM, SIGHUP), for the waits
// outside the key wait: a journal operation that would block asks here and ends the
// program as a hang-up does. The handler that notes them is the terminal backend's.
#pragma once

#include <functional>

namespace taltu {

// Async-signal-safe.
void NoteTerminationSignal();
void ClearTerminationSignal();
bool TerminationSignalled();

// Ends the program as a hang-up ends it (exit 255) when a termination signal was seen,
// and as Ctrl-Break does when a Ctrl-C was, after calling before; returns otherwise.
void EndIfTerminationSignalled(const std::function<void()>& before = {});

}  // namespace taltu
