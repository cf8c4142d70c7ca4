// The buffered report output: lines written whole and lines formatted in place come out
// in order, byte for byte, however they fall across the flushes (and text written from
// where it is, after what is held); a failed write is run-time error 101.
#include "platform/output_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace taltu {
namespace {

TEST(OutputStream, WholeAndInPlaceLinesComeOutInOrder) {
  testing::TempDir dir;
  const std::string path = dir / "out";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    OutputStream out(fd, "standard output");
    for (int i = 0; i < 20000; ++i) {
      // Lines of several lengths, now and then one longer than the buffer holds.
      const std::string line = std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x') + "\n";
      if (i % 3 == 0) {
        out.Write(line);
      } else {
        char* to = out.Reserve(line.size() + 100);  // more room than is used
        for (char c : line) *to++ = c;
        out.Commit(to);
      }
      expected += line;
      if (i % 5000 == 0) {
        const std::string big(200 * 1024, static_cast<char>('a' + i % 26));
        out.Write(big);
        expected += big;
      }
      if (i % 1000 == 7) {
        // Written from where it is, after what is held: short, long, nothing at all.
        const auto length = static_cast<std::size_t>(i % 3 == 0 ? 0 : i * 37 % 150000);
        const std::string through(length, static_cast<char>('A' + i % 26));
        out.WriteThrough(through);
        expected += through;
      }
    }
    out.Write("");
    out.Flush();
  }
  ::close(fd);
  EXPECT_EQ(testing::ReadAllText(path), expected);
}

TEST(OutputStream, AFailedWriteIsRunTimeError101) {
  for (const bool through : {false, true}) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    OutputStream out(fd, "standard output");
    ProgramExit report;
    try {
      for (int i = 0; i < 100000; ++i) {
        char* to = out.Reserve(16);
        to[0] = 'x';
        out.Commit(to + 1);
        if (through && i == 100) out.WriteThrough(std::string(100000, 'y'));
      }
      out.Flush();
    } catch (const ProgramExit& e) {
      report = e;
    }
    ::close(fd);
    EXPECT_EQ(report.code, 101) << through;
    EXPECT_NE(report.stderrReport.find("cannot write to standard output: No space left on device"), std::string::npos)
        << report.stderrReport;
  }
}

}  // namespace
}  // namespace taltu
