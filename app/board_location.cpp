/*
 * Works out the paths of USERS, USERS.INF and the name index files from a single place for USERS,
 * and ends the program when that place cannot serve. ResolveUserFiles takes the place from the
 * options or the argument, completes a directory to the USERS file in it, and derives the other
 * paths with DirPart and NamePart. Places given for those are applied last, so that they win over
 * the derived ones.
 */
#include "app/board_location.h"

#include <algorithm>
#include <string>

#include "app/board_places.h"
#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/usage.h"
#include "app/users_file_reason.h"
#include "platform/files.h"
#include "platform/path_report.h"
#include "platform/process.h"
#include "userbase/board.h"

namespace taltu {

namespace {

// 67 for the directory, 8 for the name and 4 for ".INF" make 79, the most a user file's path may
// have.
constexpr std::size_t kDirPartLength = 67;
constexpr std::size_t kNamePartLength = 8;

bool EndsWithBackslash(const BoundedString& text) {
  return !text.Empty() && text[text.Length() - 1] == '\\';
}

// Both not-found cases end here with the same output, and a line on standard error
// that names the path tried and the reason.
[[noreturn]] void RefuseNoUsersFile(const UsageOutput& output, std::string_view reason) {
  output.Line();
  output.Line("I can't find your USERS file!");
  output.Line();
  ShowUsage(output);
  RefuseToRun(kExitNoUsersFile, reason);
}

[[noreturn]] void RefuseTooLongDirectory(const UsageOutput& output) {
  output.Line();
  output.Line("The directory of your USERS file has a path of more than 67 characters!");
  output.Line();
  ShowUsage(output);
  RefuseToRun(kExitNoUsersFile);
}

}  // namespace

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
  // A colon separates too: "C:USERS" has the directory part "C:". Without a separator the part is
  // empty, and names built on it are relative to the current directory.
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
  // With no "." find gives npos and the whole name stays: "USERS.OLD" and "USERS" both give
  // "USERS".
  rest = rest.substr(0, rest.find('.'));
  return BoundedString(255, rest.substr(0, std::min(rest.size(), kNamePartLength)));
}

BoardPaths ResolveUserFiles(const CommandLine& options, const UsageOutput& output) {
  const BoardPlaces places = PlacesFromOptions(options, ArgCount() >= 1);
  if (ArgCount() < 1 && !places.users) {
    ShowUsage(output);
    output.Line("Try 'taltuchk --help' for more.");
    RefuseToRun(kExitUsage);
  }
  BoardPaths paths;
  BoundedString& users = paths.users;
  // Kept apart from users, which is completed below, so that messages can quote the place as it
  // was given.
  const std::string argument = places.users ? places.users->path : ArgText(1);
  users = argument;
  CheckPlacedUsers(places);
  if (EndsWithBackslash(users)) users += "USERS";

  const PathState entry = InspectPath(users.View());
  if (entry.error != 0) RefuseNoUsersFile(output, UsersFileReason(argument, users.View(), false));
  if (entry.directory) {
    if (!EndsWithBackslash(users)) users += "\\";
    // The name is tried on a copy; users gets it only once the file is known to be there.
    BoundedString probe(kMaxPathLength, users);
    probe += "USERS";
    if (!IsFileAt(probe.View())) RefuseNoUsersFile(output, UsersFileReason(argument, probe.View(), true));
    users += "USERS";
  }

  // The directory part keeps at most 67 characters; a longer one would lose its last
  // separator and name some other USERS.INF, so such a place is refused whole, unless
  // both derived names are given in its place.
  const BoundedString whole = SlashToBackslash(users);
  // last counts from 0, so last + 1 is the directory's length with its separator: 67 passes, 68 is
  // refused.
  if (const auto last = whole.View().find_last_of("\\:");
      last != std::string_view::npos && last + 1 > kDirPartLength &&
      !(places.inf && places.indexDir)) {
    RefuseTooLongDirectory(output);
  }
  const BoundedString directory = DirPart(users);
  // "C:\PCB\USERS" gives "C:\PCB\USERS.INF" and the prefix "C:\PCB\PCBNDX.", to which an index
  // file's letter is added.
  paths.inf = directory.Str() + NamePart(users).Str() + ".INF";
  paths.indexPrefix = directory.Str() + "PCBNDX.";
  ApplyPlaces(places, paths);
  return paths;
}

}  // namespace taltu
