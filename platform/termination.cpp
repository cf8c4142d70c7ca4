/*
 * Keeps one flag that a signal handler sets and ordinary code polls before ending the program.
 */
#include "platform/termination.h"

#include <csignal>

#include "platform/console.h"
#include "platform/exit_codes.h"
#include "platform/process.h"

namespace taltu {
namespace {

volatile std::sig_atomic_t g_termination = 0;

}  // namespace

void NoteTerminationSignal() { g_termination = 1; }
void ClearTerminationSignal() { g_termination = 0; }
bool TerminationSignalled() { return g_termination != 0; }

void EndIfTerminationSignalled(const std::function<void()>& before) {
  if (!TerminationSignalled() && !ConBreakRequested()) return;
  if (before) before();
  // With both pending, the break is handled before the exit with kExitInterrupted.
  ConCheckBreak();
  TerminateProgram(kExitInterrupted);
}

}  // namespace taltu
