/*
 * Keeps the command-line arguments and ends the program by exception: the terminating functions
 * throw a ProgramExit and differ in which reports they put into it. SetProgramArgs has to come
 * before ArgCount and ArgText, which see an empty list until then. PrintRunErrorReport writes the
 * same two lines as RunError but returns to its caller instead of throwing.
 */
#include "platform/process.h"

#include <cstdio>
#include <utility>

namespace taltu {

namespace {
std::vector<std::string> g_args;
constexpr std::string_view kMessagePrefix = "taltuchk: ";
}  // namespace

void SetProgramArgs(std::vector<std::string> args) { g_args = std::move(args); }

std::uint16_t ArgCount() { return static_cast<std::uint16_t>(g_args.size()); }

std::string ArgText(std::uint16_t index) {
  // Index 0 is refused too, as index - 1 would fall outside the list.
  if (index < 1 || index > g_args.size()) return {};
  return g_args[index - 1];
}

void TerminateProgram(int code) { throw ProgramExit{code, {}, {}}; }

std::string MessageLine(std::string_view text) {
  std::string line;
  line.reserve(kMessagePrefix.size() + text.size() + 1);
  line.append(kMessagePrefix).append(text).push_back('\n');
  return line;
}

void RefuseToRun(int code, std::string_view message) { throw ProgramExit{code, "", MessageLine(message)}; }

void RefuseToRun(int code) { throw ProgramExit{code, {}, {}}; }

std::string CheckSiteText(const std::source_location& site) {
  // The segment half names the source file, the offset half its line: stable for a
  // site across runs, different between sites.
  std::string_view file = site.file_name();
  // Only the name after the last slash is hashed, so the directory of the build does not change
  // the text.
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : file) {
    hash = (hash ^ c) * 16777619u;
  }
  // Folds the upper half into the lower, so that all 32 bits of the hash affect the four digits.
  const unsigned segment = (hash ^ (hash >> 16)) & 0xFFFFu;
  const unsigned offset = site.line() & 0xFFFFu;
  // Nine characters and the terminating zero.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

void PrintRunErrorReport(int number, std::string_view detail, const std::source_location& site) {
  // The site text fits the short-string buffer: no allocation.
  const std::string where = CheckSiteText(site);
  std::fprintf(stdout, "Runtime error %03d at %s.\n", number, where.c_str());
  std::fflush(stdout);
  // MessageLine's form, without its allocation.
  std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(kMessagePrefix.size()), kMessagePrefix.data(),
               static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
}

void RunError(int number, std::string_view detail, const std::source_location& site) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.\n", number,
                CheckSiteText(site).c_str());
  // The exception holds its own copies of both texts, as line is gone once the stack unwinds.
  ProgramExit exit{number, line, MessageLine(detail)};
  throw exit;
}

}  // namespace taltu
