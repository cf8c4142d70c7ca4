// TALTU's 5 bytes against what else every per-user record of USERS.INF holds, as the
// header and the application directory declare it: a balance is read from, and written
// into, those bytes alone, so they may belong to nothing else.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "userbase/inf_file.h"

namespace taltu {

// The application directory read from InfFile: the header's AppCount entries (at most
// 1926), as far as the file holds them. A file cut inside its directory holds no user
// records either: the entries it lacks have no bytes to clash with.
std::vector<AppEntry> ReadAppDirectory();

// Why TALTU's slice cannot be used, or nothing: its declared size is less than the 5
// bytes of the time bank, or its 5 bytes overlap the conference information or the
// slice of any other entry of the directory (taltuIndex is TALTU's own place in it).
std::optional<InfLayoutProblem> TaltuSliceProblem(const InfHeader& header, const AppEntry& taltu,
                                                  std::size_t taltuIndex,
                                                  std::span<const AppEntry> directory);

}  // namespace taltu
