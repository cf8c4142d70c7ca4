/*
 * Looks a path up with one stat call and keeps the outcome as data, so callers can test it or put
 * the reason into words.
 */
#include "platform/path_report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace taltu {

PathState InspectPath(std::string_view dosPath) {
  PathState state;
  state.hostPath = ResolveHostPath(dosPath.substr(0, kMaxPathLength));
  // stat follows symbolic links: a link to a directory counts as a directory, a dangling one as an
  // error.
  struct stat st;
  if (::stat(state.hostPath.c_str(), &st) != 0) {
    state.error = errno;
  } else {
    state.directory = S_ISDIR(st.st_mode);
  }
  return state;
}

bool IsFileAt(std::string_view dosPath) {
  const PathState state = InspectPath(dosPath);
  return state.error == 0 && !state.directory;
}

std::string ErrorWords(int error) {
  std::string words = std::strerror(error);
  if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
  return words;
}

}  // namespace taltu
