// Reading a small file whole (a configuration file), with the reason on failure instead
// of the run-time error report: the caller says which of its inputs could not be used.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace taltu {

// The whole file at path (a DOS-style path as ResolveHostPath takes it) into contents.
// False when it cannot be read or holds more than maxBytes; why then says so in a few
// words ("No such file or directory", "is a directory", "larger than 65536 bytes").
bool ReadSmallFile(std::string_view path, std::size_t maxBytes, std::string& contents,
                   std::string& why);

}  // namespace taltu
