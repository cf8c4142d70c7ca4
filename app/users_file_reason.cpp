#include "app/users_file_reason.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/path_report.h"

namespace taltu {

std::string UsersFileReason(std::string_view argument, std::string_view tried, bool inDirectory) {
  // Paths are cut at 79 characters, so a longer one names some other place.
  if (argument.size() > kMaxPathLength) {
    return std::string(argument) + ": the path is longer than " + std::to_string(kMaxPathLength) +
           " characters; start the program from the board's directory with a shorter path";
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
