#include "app/users_file_reason.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/path_report.h"

namespace taltu {

std::string UsersFileReason(std::string_view argument, std::string_view tried, bool inDirectory) {
  const std::string prefix = "taltuchk: ";
  // Paths are cut at 79 characters, so a longer one names some other place.
  if (argument.size() > kMaxPathLength) {
    return prefix + std::string(argument) + ": the path is longer than " + std::to_string(kMaxPathLength) +
           " characters; start the program from the board's directory with a shorter path\n";
  }
  const PathState state = InspectPath(tried);
  if (inDirectory && state.error == ENOENT) {
    return prefix + InspectPath(argument).hostPath + ": a directory without a USERS file\n";
  }
  if (state.error != 0) return prefix + state.hostPath + ": " + ErrorWords(state.error) + "\n";
  if (state.directory) return prefix + state.hostPath + ": a directory, not a USERS file\n";
  return prefix + state.hostPath + ": cannot be used as the USERS file\n";
}

}  // namespace taltu
