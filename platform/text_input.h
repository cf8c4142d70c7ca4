// A text the operator hands the program whole (a file of changes): a host path, or
// standard input for "-". A path that names no regular file (a FIFO, a device) is
// refused before anything is read, so that its open or read never hangs the run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace taltu {

// The whole input into contents; false with why ("No such file or directory", "is not
// a regular file", "larger than N bytes") when it cannot be had.
bool ReadTextInput(std::string_view path, std::size_t maxBytes, std::string& contents, std::string& why);

}  // namespace taltu
