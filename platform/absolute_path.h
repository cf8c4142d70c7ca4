// Absolute host paths, for records that must still name the file when read elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace taltu {

// The host path of a DOS-style path (ResolveHostPath), made absolute against the
// current directory and with "." and ".." steps taken out; links are not followed.
std::string AbsoluteHostPath(std::string_view dosPath);

}  // namespace taltu
