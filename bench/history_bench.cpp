// --history over a long journal, as the real program in a child process: 10,000 and
// 100,000 lines, most of them changes of one slice that were never written (each of which
// looks for a later change of its slice), over two paths of USERS.INF. Each length in
// rounds beside grep -c -F of a text no line has over the same journal; the time must
// grow with the journal's length, not with its square.
//
//   bench_history TALTUCHK DIR [--runs N]     (DIR: a board the benchmark may change)
//   bench_history TALTUCHK DIR --write N      (only writes an N-line journal and keeps it,
//                                              for a profiler)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "bench/bench_common.h"
#include "userbase/journal_line.h"
#include "userbase/journal_reader.h"

namespace {

using namespace taltu;
using namespace taltu::bench;

// lines journal lines made from one real change: a third of the slice's changes
// written in a chain, the rest not written; every tenth for a USERS.INF elsewhere.
std::string JournalOf(const JournalEntry& real, std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    JournalEntry e = real;
    e.newBytes[3] = static_cast<std::uint8_t>(i);
    e.newBytes[4] = static_cast<std::uint8_t>(i >> 8);
    if (i % 10 == 9) e.infPath = "/elsewhere/USERS.INF";
    text += FormatJournalLine(e);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_history TALTUCHK DIR [--runs N]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string dir = argv[2];
  int runs = 7;
  std::size_t writeOnly = 0;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    if (std::string(argv[i]) == "--write" && i + 1 < argc) writeOnly = std::strtoul(argv[++i], nullptr, 10);
  }
  const std::string journal = dir + "/TALTUCHK.LOG";
  std::remove(journal.c_str());
  if (RunChild({program, "--set", "1=7", dir}).exitCode != 0 || RunChild({program, "--set", "1=5", dir}).exitCode != 0) {
    std::fprintf(stderr, "bench_history: --set failed on %s\n", dir.c_str());
    return 1;
  }
  std::ifstream in(journal);
  std::string line;
  std::getline(in, line);  // the first change: its old bytes are not on disk now, its new neither
  std::getline(in, line);  // the second: its new bytes are on disk
  const auto parsed = ParseJournalLine(line);
  if (!std::holds_alternative<JournalEntry>(parsed)) {
    std::fprintf(stderr, "bench_history: the journal's line is no entry\n");
    return 1;
  }
  JournalEntry real = std::get<JournalEntry>(parsed);
  // Not written: the old bytes are those on disk.
  real.oldBytes = real.newBytes;

  if (writeOnly != 0) {
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << JournalOf(real, writeOnly);
    return 0;
  }

  const std::vector<std::string> history = {program, "--history", dir};
  const std::vector<std::string> grep = {"grep", "-c", "-F", "QZXJV", journal};
  std::vector<double> ms, vsGrep;
  for (const std::size_t lines : {10000u, 100000u}) {
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << JournalOf(real, lines);
    const ChildRun shown = RunChild(history);
    const std::size_t rows = static_cast<std::size_t>(std::count(shown.output.begin(), shown.output.end(), '\n'));
    if (shown.exitCode != 0 || rows != lines + 1) {
      std::fprintf(stderr, "bench_history: exit %d, %zu rows for %zu lines\n", shown.exitCode, rows, lines);
      return 1;
    }
    const auto times = RunRounds({{history, 0, {true, {}}}, {grep, 1, kGrepOptions}}, runs);
    ms.push_back(Median(times[0]));
    vsGrep.push_back(PairedRatio(times[0], times[1]));
  }
  std::remove(journal.c_str());
  const double growth = ms[1] / ms[0];
  Row("--history, 10,000 lines (one slice, not written)", Fixed(ms[0], 1) + " ms", Fixed(vsGrep[0], 2) + "x grep",
      "-", "-");
  Row("--history, 100,000 lines", Fixed(ms[1], 1) + " ms", Fixed(vsGrep[1], 2) + "x grep", "at most 1.0x grep",
      Verdict(vsGrep[1] <= 1.0));
  Row("  growth, 10,000 to 100,000 lines", Fixed(growth, 2) + "x", Fixed(ms[0], 1) + " ms to " + Fixed(ms[1], 1) + " ms",
      "linear: at most 11x for 10x the lines", Verdict(growth <= 11.0));
  return 0;
}
