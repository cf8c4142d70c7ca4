// What a terminal that has become smaller than the PC screen shows instead of it.
#pragma once

#include <string>

namespace taltu {

// The size of the terminal on fd, or {0, 0} when it reports none.
struct TerminalSize {
  int columns = 0;
  int rows = 0;
  bool Known() const { return columns > 0 && rows > 0; }
  bool TooSmall() const;  // known and smaller than 80 x 25 either way
};
TerminalSize QueryTerminalSize(int outFd, int inFd);

// The notice, alone at the top left of a cleared terminal.
std::string SmallTerminalNotice(TerminalSize size);

}  // namespace taltu
