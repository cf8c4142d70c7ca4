// What is at a path, for messages that say why a file was not found.
#pragma once

#include <string>
#include <string_view>

namespace taltu {

struct PathState {
  std::string hostPath;  // the path as looked up on this system
  int error = 0;         // errno of the lookup; 0 when something is there
  bool directory = false;
};

// The DOS-style path cut at kMaxPathLength and resolved as the file functions do.
PathState InspectPath(std::string_view dosPath);

// Something is at the path and it is no directory: what a lookup of a board file that
// may be missing asks before it opens it.
bool IsFileAt(std::string_view dosPath);

// The system's reason for an errno value in plain words, lower case ("no such file or
// directory").
std::string ErrorWords(int error);

}  // namespace taltu
