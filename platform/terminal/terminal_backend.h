// The ConsoleBackend that shows the PC screen in a Linux terminal and reads its keys.
#pragma once

#include <memory>

#include "platform/console_backend.h"

namespace taltu {

// A backend over the given descriptors. term is the TERM value (nullptr when unset);
// utf8 says whether the locale's character set is UTF-8. It starts in line mode, so it
// works with a pipe as output until EnterScreenMode, which refuses (ProgramExit code 1)
// unless both descriptors are a terminal of at least 80 x 25.
std::unique_ptr<ConsoleBackend> MakeTerminalBackend(int inFd, int outFd, const char* term,
                                                    bool utf8);

}  // namespace taltu
