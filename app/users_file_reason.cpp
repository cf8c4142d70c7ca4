#include "app/users_file_reason.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/path_report.h"

namespace taltu {

namespace {

bool EndsWithBackslash(std::string_view path) { return !path.empty() && path.back() == '\\'; }

// The length of the USERS path the program makes from a directory: a backslash unless
// it ends with one (a '/' at its end is kept and a backslash added), then the name.
std::size_t UsersPathLength(std::string_view directory) {
  return directory.size() + (EndsWithBackslash(directory) ? 0 : 1) + std::string_view("USERS").size();
}

}  // namespace

std::string UsersFileReason(std::string_view argument, std::string_view tried, bool inDirectory) {
  // Paths are cut at 79 characters, so a longer one names some other place.
  if (argument.size() > kMaxPathLength) {
    return std::string(argument) + ": the path is longer than " + std::to_string(kMaxPathLength) +
           " characters; start the program from the board's directory with a shorter path";
  }
  // A directory's USERS path is cut at 79 characters too: say so rather than that the
  // directory holds no USERS file.
  if (const std::size_t length = UsersPathLength(argument); length > kMaxPathLength) {
    if (inDirectory || EndsWithBackslash(argument)) {
      return InspectPath(argument).hostPath + ": the USERS path would be " + std::to_string(length) +
             " characters; at most " + std::to_string(kMaxPathLength) + " fit";
    }
  }
  const PathState state = InspectPath(tried);
  if (inDirectory && state.error == ENOENT) {
    return InspectPath(argument).hostPath + ": a directory without a USERS file";
  }
  if (state.error != 0) return state.hostPath + ": " + ErrorWords(state.error);
  if (state.directory) return state.hostPath + ": a directory, not a USERS file";
  return state.hostPath + ": cannot be used as the USERS file";
}

}  // namespace taltu
