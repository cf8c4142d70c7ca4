// The progress line's text: the bar filled in proportion, the users done of all, and
// the rate; and no line at all on a descriptor that is no terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/progress_line.h"

namespace taltu {
namespace {

TEST(ProgressLine, TheBarTheCountAndTheRate) {
  using std::chrono::milliseconds;
  const struct {
    std::size_t done, total;
    milliseconds elapsed;
    const char* text;
  } cases[] = {
      {0, 65535, milliseconds(2500), "[..........] 0/65535 users, 0/s"},
      {32768, 65535, milliseconds(4000), "[#####.....] 32768/65535 users, 8192/s"},
      {65535, 65535, milliseconds(5000), "[##########] 65535/65535 users, 13107/s"},
      {0, 0, milliseconds(0), "[##########] 0/0 users"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressText(c.done, c.total, c.elapsed, 10), c.text);
}

// Shown at once here (no quiet time): on a pseudo-terminal the line and, at the end,
// its erasure; on a pipe nothing.
TEST(ProgressLine, OnATerminalOnly) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK), 0);
  {
    ProgressLine onTerminal(4, terminal, std::chrono::milliseconds(0));
    ProgressLine onPipe(4, pipeFds[1], std::chrono::milliseconds(0));
    onTerminal.Update(1);
    onPipe.Update(1);
  }
  // The terminal may hand the bytes over in more than one read: read until the erasure
  // has come, or nothing more comes for a long while.
  std::string shown;
  while (shown.find("\r\033[K") == std::string::npos) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 5000) <= 0) break;
    char text[256];
    const ssize_t n = ::read(master, text, sizeof text);
    if (n <= 0) break;
    shown.append(text, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(shown.rfind("\r[", 0), 0u) << shown;
  EXPECT_NE(shown.find("] 1/4 users"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\033[K"), std::string::npos) << "erased at the end: " << shown;
  char byte = 0;
  EXPECT_EQ(::read(pipeFds[0], &byte, 1), -1) << "nothing on a pipe";
  for (int fd : {master, terminal, pipeFds[0], pipeFds[1]}) ::close(fd);
}

}  // namespace
}  // namespace taltu
