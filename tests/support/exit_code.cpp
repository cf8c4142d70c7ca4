/*
 * Turns a thrown ProgramExit into its exit code; other exceptions pass through to the caller.
 */
#include "tests/support/exit_code.h"

#include "platform/process.h"

namespace taltu {

int ExitCodeOf(const std::function<void()>& body, ProgramExit* report) {
  try {
    body();
  } catch (const ProgramExit& e) {
    if (report) *report = e;
    return e.code;
  }
  return -1;
}

}  // namespace taltu
