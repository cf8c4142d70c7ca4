#include "app/entry.h"

#include "app/board_places.h"
#include "app/command_line.h"
#include "app/command_loop.h"
#include "app/session.h"
#include "app/shell_commands.h"
#include "app/startup.h"
#include "app/users_file_reason.h"
#include "screen/windows.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/files.h"
#include "platform/path_report.h"
#include "platform/process.h"
#include "platform/shell_backend.h"

namespace taltu {

const std::string_view BuildDateText = __DATE__;

namespace {

constexpr std::size_t kDirPartLength = 67;
constexpr std::size_t kNamePartLength = 8;

bool EndsWithBackslash(const BoundedString& text) {
  return !text.Empty() && text[text.Length() - 1] == '\\';
}

// Both not-found cases end here with the same output, and a line on standard error
// that names the path tried and the reason.
[[noreturn]] void RefuseNoUsersFile(const std::string& reason) {
  ConWriteLine();
  ConWriteLine("I can't find your USERS file!");
  ConWriteLine();
  ShowUsage();
  throw ProgramExit{127, "", reason};
}

[[noreturn]] void RefuseTooLongDirectory() {
  ConWriteLine();
  ConWriteLine("The directory of your USERS file has a path of more than 67 characters!");
  ConWriteLine();
  ShowUsage();
  TerminateProgram(127);
}

void WriteLinuxHelp() {
  const std::string text = LinuxHelpText();
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    ConWriteLine(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
}

void WriteVersionText() {
  ConWriteLine(VersionText);
  ConWriteLine("Compiled on " + std::string(BuildDateText));
}

// The report after the terminal is back to normal; stdout first, as the PC showed it.
// The commands without a screen keep standard output for their results: the whole
// report goes to standard error.
void PrintReport(const ProgramExit& exit, bool allToStderr) {
  if (!exit.stdoutReport.empty()) {
    FILE* stream = allToStderr ? stderr : stdout;
    std::fwrite(exit.stdoutReport.data(), 1, exit.stdoutReport.size(), stream);
    std::fflush(stream);
  }
  if (!exit.stderrReport.empty()) {
    std::fwrite(exit.stderrReport.data(), 1, exit.stderrReport.size(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace

void ErrorTone() {
  ConToneOn(220);
  ConPause(100);
  ConToneOff();
  ConDropTypeAhead();
}

void WriteUsageText() {
  ConWriteLine();
  ConWriteLine(CentreIn(VersionText, UsageWidth));
  ConWriteLine(TitleLine);
  ConWriteLine(CentreIn("Compiled on " + std::string(BuildDateText), UsageWidth));
  ConWriteLine();
  ConWriteLine(RepeatChar('-', static_cast<std::uint8_t>(UsageWidth)));
  ConWriteLine();
  ConWriteLine("   Syntax:  TALTUCHK [d:][\\path\\]filename");
  ConWriteLine();
  ConWriteLine("      where \"path\" indicates the location of your USERS file");
  ConWriteLine("      and \"filename\" is the name of your USERS file");
  ConWriteLine();
  ConWriteLine("      e.g.   TALTUCHK C:\\PCB\\MAIN\\USERS");
  ConWriteLine();
  ConWriteLine();
}

void ShowUsage() {
  ErrorTone();
  WriteUsageText();
}

BoundedString SlashToBackslash(std::string_view path) {
  BoundedString result(255, path);
  std::string text = result.Str();
  for (auto slash = text.find('/'); slash != std::string::npos; slash = text.find('/')) {
    text[slash] = '\\';
  }
  result = text;
  return result;
}

BoundedString DirPart(std::string_view path) {
  const BoundedString text = SlashToBackslash(path);
  const auto last = text.View().find_last_of("\\:");
  if (last == std::string_view::npos) return BoundedString(255);
  return BoundedString(255, text.View().substr(0, std::min(last + 1, kDirPartLength)));
}

BoundedString NamePart(std::string_view path) {
  const BoundedString text = SlashToBackslash(path);
  std::string_view rest = text.View();
  if (const auto last = rest.find_last_of("\\:"); last != std::string_view::npos) {
    rest.remove_prefix(last + 1);
  }
  rest = rest.substr(0, rest.find('.'));
  return BoundedString(255, rest.substr(0, std::min(rest.size(), kNamePartLength)));
}

BoardPaths ResolveUserFiles(const CommandLine& options) {
  const BoardPlaces places = PlacesFromOptions(options, ArgCount() >= 1);
  BoardPaths paths;
  BoundedString& users = paths.users;
  if (ArgCount() < 1 && !places.users) {
    ShowUsage();
    TerminateProgram(255);
  }
  const std::string argument = places.users ? places.users->path : ArgText(1);
  users = argument;
  CheckPlacedUsers(places);
  if (EndsWithBackslash(users)) users += "USERS";

  const PathState entry = InspectPath(users.View());
  if (entry.error != 0) RefuseNoUsersFile(UsersFileReason(argument, users.View(), false));
  if (entry.directory) {
    if (!EndsWithBackslash(users)) users += "\\";
    BoundedString probe(kMaxPathLength, users);
    probe += "USERS";
    if (!IsFileAt(probe.View())) RefuseNoUsersFile(UsersFileReason(argument, probe.View(), true));
    users += "USERS";
  }

  // The directory part keeps at most 67 characters; a longer one would lose its last
  // separator and name some other USERS.INF, so such a place is refused whole, unless
  // both derived names are given in its place.
  const BoundedString whole = SlashToBackslash(users);
  if (const auto last = whole.View().find_last_of("\\:");
      last != std::string_view::npos && last + 1 > kDirPartLength &&
      !(places.inf && places.indexDir)) {
    RefuseTooLongDirectory();
  }
  const BoundedString directory = DirPart(users);
  paths.inf = directory.Str() + NamePart(users).Str() + ".INF";
  paths.indexPrefix = directory.Str() + "PCBNDX.";
  ApplyPlaces(places, paths);
  return paths;
}

int RunProgram(std::vector<std::string> args, ConsoleBackend& backend) {
  Session session;
  return RunProgram(std::move(args), backend, session);
}

int RunProgram(std::vector<std::string> args, ConsoleBackend& backend, Session& session) {
  std::optional<CommandLineError> commandLineError;
  session.options = ParseCommandLine(args, commandLineError);
  const CommandLine& options = session.options;
  SetProgramArgs(options.positional);
  const bool shell = !commandLineError && IsShellCommand(options.command);
  ShellBackend shellBackend;
  try {
    ConInit(shell ? static_cast<ConsoleBackend&>(shellBackend) : backend);
    ScreenToolkitInit();

    if (commandLineError) {
      RefuseToRun(255, commandLineError->message);
    }
    if (options.command == Command::Help) {
      WriteLinuxHelp();
      TerminateProgram(0);
    }
    if (options.command == Command::Version) {
      WriteVersionText();
      TerminateProgram(0);
    }

    if (shell) TerminateProgram(RunShellCommand(session));

    session.board.paths = ResolveUserFiles(options);
    StartUp(session);
    CommandLoop(session);
    ShutDown(session);
    TerminateProgram(0);
  } catch (const ProgramExit& exit) {
    ConFinish();
    PrintReport(exit, shell);
    return exit.code;
  } catch (const std::bad_alloc&) {
    // Memory ran out somewhere other than a window: the same run-time error. The unwind
    // has given back what the failed work held, so the terminal can be restored.
    try {
      ConFinish();
    } catch (const std::bad_alloc&) {
      // Still none: the backend's own destructor makes the last attempt.
    }
    PrintRunErrorReport(kErrOutOfMemory, "out of memory");
    return kErrOutOfMemory;
  } catch (...) {
    // Never leave the terminal raw, whatever escapes.
    ConFinish();
    throw;
  }
}

}  // namespace taltu
