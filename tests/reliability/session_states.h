// The states of a session on a pseudo-terminal that the reliability tests bring the
// real program to, and the checks that the terminal was left as it was found.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "tests/reliability/pty_program.h"

namespace taltu::testing {

enum class State { Banner, Record, Dialog, Confirm };

inline const char* StateName(State s) {
  switch (s) {
    case State::Banner: return "banner";
    case State::Record: return "record screen";
    case State::Dialog: return "Find User dialog";
    case State::Confirm: return "Confirm window";
  }
  return "?";
}

// Brings the program to the state; false (with the output so far) when it does not get there.
inline bool Reach(PtyProgram& p, State state) {
  if (!p.WaitForOutput("press any key")) return false;
  if (state == State::Banner) return true;
  std::size_t mark = p.Output().size();
  p.Send(" ");
  if (!p.WaitForOutput("Last Date in Taltu", mark)) return false;
  // Keys sent from here on wait in the terminal until the balance field reads them.
  mark = p.Output().size();
  switch (state) {
    case State::Dialog:
      p.Send("\x1b" "f");
      return p.WaitForOutput("Enter user name", mark);
    case State::Confirm:
      p.Send("150\r");
      return p.WaitForOutput("Write new record", mark);
    default:
      return true;
  }
}

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// The output ends with the terminal's own look back: the cursor shown after it was last
// hidden, and attributes reset after the last colour.
inline void ExpectLookRestored(const std::string& out) {
  const auto hidden = out.rfind("\x1b[?25l");
  const auto shown = out.rfind("\x1b[?25h");
  ASSERT_NE(shown, std::string::npos) << "the cursor was never shown again";
  if (hidden != std::string::npos) {
    EXPECT_GT(shown, hidden) << "the cursor is left hidden";
  }
  const auto reset = out.rfind("\x1b[0m");
  ASSERT_NE(reset, std::string::npos);
  for (auto sgr = out.find("\x1b[", reset + 4); sgr != std::string::npos; sgr = out.find("\x1b[", sgr + 2)) {
    auto end = sgr + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    if (end < out.size() && out[end] == 'm') {
      ADD_FAILURE() << "attributes set after the final reset";
      break;
    }
  }
}

}  // namespace taltu::testing
