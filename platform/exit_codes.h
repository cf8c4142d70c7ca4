// The exit codes this layer ends the program with itself. Every documented code, with
// the ones the layers above add, is listed in app/exit_codes.h.
#pragma once

namespace taltu {

inline constexpr int kExitSuccess = 0;
// A refusal that names no other code: no terminal to show the screen on, a command
// that found or refused something.
inline constexpr int kExitFailure = 1;
// Ctrl-C, a hang-up or a termination signal (a wrong command line ends with it too).
inline constexpr int kExitInterrupted = 255;

}  // namespace taltu
