/*
 * Sends line-mode text as UTF-8 straight to descriptor 2, and answers a request for a screen with
 * RefuseToRun.
 */
#include "platform/shell_backend.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cp437_utf8.h"
#include "platform/exit_codes.h"
#include "platform/process.h"

namespace taltu {

bool ShellBackend::WriteLineModeText(std::string_view text) {
  // Glyphs in UTF-8, whatever the locale.
  const std::string out = LineModeText(text, true);
  std::size_t done = 0;
  // A write may take only part: if 4 of 10 bytes go out, the next starts at byte 4.
  while (done < out.size()) {
    const ssize_t n = ::write(2, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void ShellBackend::EnterScreenMode() {
  RefuseToRun(kExitFailure, "this command shows no screen");
}

}  // namespace taltu
