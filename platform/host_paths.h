// DOS-style paths on this system: a backslash counts as "/", and a component that does
// not exist under its exact name is matched case-insensitively in its directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace taltu {

// Paths are cut at this many characters before use.
inline constexpr std::size_t kMaxPathLength = 79;
std::string CutPath(std::string_view path);

// The host path for a DOS-style path: backslashes as "/", each missing component
// matched case-insensitively (an exact match always wins). Components that match
// nothing are kept as given.
std::string ResolveHostPath(std::string_view dosPath);

// The DOS number for a refused open or probe of hostPath: a missing file inside a
// missing directory is "path not found".
int DosErrorForPath(int err, const std::string& hostPath);

}  // namespace taltu
